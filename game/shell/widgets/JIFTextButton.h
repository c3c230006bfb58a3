// A button that shows a localised label in a font: one colour per state.
#pragma once

#include "game/shell/widgets/JIFButton.h"

class Font;

class JIFTextButton : public JIFButton {
public:
    static constexpr int kTextChars = 32; // at most 31 shown

    JIFTextButton() : JIFButton(kButton | kText) {}
    // align: 0 x is the left edge, 1 centred on x, 2 x is the right edge.
    void Init(const char* font, int align, const char* key, const KedoColorValue& c0,
              const KedoColorValue& c1, const KedoColorValue& c2, const KedoColorValue& c3);
    void SetText(const char* key);
    void SetText(const char16_t* text);
    void Render() override;
    float GetAlpha() const override { return mColors[mState & 3].a; }
    KedoColorValue GetColor() const override { return mColors[mState & 3]; }
    void SetAlpha(float alpha) override {
        for (KedoColorValue& c : mColors) c.a = alpha;
    }
    void SetColor(const KedoColorValue& c) override { mColors[mState & 3] = c; }

    Font* mFont = nullptr;
    KedoColorValue mColors[4] = {};
    int mAlign = 0;
    int mLength = 0;
    char16_t mText[kTextChars] = {};
};
