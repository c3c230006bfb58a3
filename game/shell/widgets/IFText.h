// A text: the localised text of a key (or a 16-bit text) in a font, colour and alignment, broken
// into lines at the object's width. x is the anchor of the alignment, y the top of the first line
// moved by the vertical alignment; the height is the lines' height.
#pragma once

#include "game/shell/widgets/IFObject.h"

class Font;

class IFText : public IFObject {
public:
    // Characters kept at the most; longer texts are cut.
    static constexpr int kMaxChars = 320;

    IFText() : IFObject(kText) {}

    // align: 0 x is the left edge, 1 the centre, 2 the right edge; valign: 0 top, 1 middle, 2
    // bottom. A font that does not exist is said once and the text then draws nothing. The shadow
    // is on and black.
    void Init(const char* font, const KedoColorValue& colour, int align, int valign, const char* key);
    // The key's localised text at the scale. An empty key empties the text and keeps the line
    // count. A width other than -1 breaks it into lines; the height becomes the lines' height, and
    // the initial size the current one.
    void SetText(const char* key, float scale);
    void SetText(const char16_t* text, float scale);
    void SetFont(const char* font);
    // The text keeps its size: the font's extra glyph width and height become sx and sy. The font
    // is shared by every text in it, and the next shadowed text drawn in it sets them back to 0.
    void Scale(float sx, float sy) override;
    void Render() override;
    float GetAlpha() const override { return mColor.a; }
    KedoColorValue GetColor() const override { return mColor; }
    void SetAlpha(float alpha) override { mColor.a = alpha; }
    void SetColor(const KedoColorValue& colour) override { mColor = colour; }

    int GetLineCount() const { return mLines; }
    // Line i (0 to the line count - 1), ended by its 0 unit.
    const char16_t* GetLine(int i) const;
    float GetScale() const { return mScale; }
    Font* GetFont() const { return mFont; }
    const char16_t* GetText() const { return mText; }
    // The distance between two lines' tops in pixels, as Render steps.
    int LineStep() const;

    Font* mFont = nullptr;
    KedoColorValue mColor{1.0f, 1.0f, 1.0f, 1.0f};
    int mAlign = 0;
    int mVAlign = 0;
    bool mShadow = false;
    float mShadowColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int mLength = 0;
    float mScale = 1.0f;
    // The lines one after another, each ended by a 0 unit.
    char16_t mText[kMaxChars + 1] = {};
    int mLines = 0;

private:
    // Breaks the text now in the buffer into lines and sizes the object.
    void Lay(float scale);
};
