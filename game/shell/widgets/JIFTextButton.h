// A button showing a localised label in one colour per state; highlighted, it blinks.
#pragma once

#include "game/shell/widgets/JIFButton.h"

class Font;

class JIFTextButton : public JIFButton {
public:
    // Characters a label keeps at the most; longer ones are cut.
    static constexpr int kMaxChars = 31;

    JIFTextButton() : JIFButton(kButton | kText) {}

    // The font by name (one that does not exist is said, and the button then draws nothing); the
    // height becomes the font's; the label of the key (none for an empty key) gives the length and,
    // when there is one, the width; colours c0 to c3 belong to states 0 to 3. The shadow is on and
    // black.
    void Init(const char* font, int align, const char* key, const KedoColorValue& c0,
              const KedoColorValue& c1, const KedoColorValue& c2, const KedoColorValue& c3);
    // A new label as in Init; the initial width stays.
    void SetText(const char* key);
    void SetText(const char16_t* text);
    // 0 and 3 stop the blink and make every colour opaque; 2 starts the blink again; then the state
    // is stored.
    void SetState(int state) override;
    void Render() override;
    // The current state's alpha and colour; SetAlpha sets all four colours' alpha.
    float GetAlpha() const override;
    KedoColorValue GetColor() const override;
    void SetAlpha(float alpha) override;
    void SetColor(const KedoColorValue& colour) override;
    // As a text's: the font's shared extra glyph width and height.
    void Scale(float sx, float sy) override;

    Font* mFont = nullptr;
    KedoColorValue mColors[4] = {};
    int mAlign = 0;
    bool mShadow = false;
    float mShadowColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int mLength = 0;
    char16_t mText[kMaxChars + 1] = {};

private:
    // Length and width of the label now in the buffer.
    void Measure();
    int StateIndex() const { return mState >= 0 && mState < 4 ? mState : 0; }
};
