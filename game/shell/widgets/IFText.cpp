/*
 * Lays out and draws text held in a fixed buffer. Both SetText overloads fill mText and hand it to
 * Lay, which has the font break it in place, leaving the lines as consecutive 0-ended strings
 * counted by mLines. GetLine and Render walk the buffer from terminator to terminator, so mText,
 * mLines and mLength must stay in step. The font has to be set before the text, since Lay breaks
 * and measures with it.
 */
#include "game/shell/widgets/IFText.h"

#include "engine/config/UString.h"
#include "engine/core/KedoCRC.h"
#include "game/app/GameGlobals.h"
#include "game/views/Font.h"
#include "game/views/FontSys.h"
#include "host/os/OS.h"

namespace {

Font* FontNamed(const char* name) {
    return FontSys::GetFont(CalcLowerCRC(name ? name : "", 0));
}

} // namespace

void IFText::Init(const char* font, const KedoColorValue& colour, int align, int valign, const char* key) {
    mFont = FontNamed(font);
    if (!mFont)
        host::os::Report("shell: text \"%s\" names font \"%s\", which does not exist; it draws nothing\n",
                         mName, font ? font : "");
    mColor = colour;
    mAlign = align;
    mVAlign = valign;
    mScale = 1.0f;
    mText[0] = 0;
    SetText(key, 1.0f);
    mShadow = true;
    mShadowColor[0] = mShadowColor[1] = mShadowColor[2] = 0.0f;
    mShadowColor[3] = 1.0f;
}

// Swaps the font only: the line breaks and mH stay as the previous font gave them until SetText
// runs again.
void IFText::SetFont(const char* font) {
    mFont = FontNamed(font);
    if (!mFont)
        host::os::Report("shell: text \"%s\" names font \"%s\", which does not exist; it draws nothing\n",
                         mName, font ? font : "");
}

void IFText::SetText(const char* key, float scale) {
    mScale = scale;
    mText[0] = 0;
    if (!key || !key[0]) {
        mLength = 0;
        Lay(scale);
        return;
    }
    // Longer localised texts are cut to the buffer.
    GetLocalizedString(mText, kMaxChars + 1, key);
    mLines = 1;
    Lay(scale);
}

// The buffer is emptied before text is read, so text must not point into mText.
void IFText::SetText(const char16_t* text, float scale) {
    mScale = scale;
    mText[0] = 0;
    if (!text || !text[0]) {
        mLength = 0;
        Lay(scale);
        return;
    }
    int n = 0;
    while (n < kMaxChars && text[n]) {
        mText[n] = text[n];
        ++n;
    }
    mText[n] = 0;
    mLines = 1;
    Lay(scale);
}

void IFText::Lay(float scale) {
    if (mText[0]) {
        // Taken before the split, so it counts the whole text; afterwards u_strlen would stop at
        // the end of the first line.
        mLength = int(u_strlen(mText));
        mLines = 1;
        if (mW != -1.0f && mFont) {
            for (char16_t* line = mText; (line = mFont->SplitStringDB(line, int(mW))) != nullptr;) ++mLines;
        }
    }
    const float fontHeight = mFont ? float(mFont->height) : 0.0f;
    mH = float(mLines) * scale * fontHeight;
    mInitW = mW;
    mInitH = mH;
}

const char16_t* IFText::GetLine(int i) const {
    if (mLength == 0 || i < 0 || i >= mLines) return nullptr;
    const char16_t* line = mText;
    for (; i > 0; --i) {
        while (*line) ++line;
        ++line;
    }
    return line;
}

void IFText::Scale(float sx, float sy) {
    if (!mFont) return;
    mFont->drawGrowX = sx;
    mFont->drawGrowY = sy;
}

int IFText::LineStep() const {
    const float fontHeight = mFont ? float(mFont->height) : 0.0f;
    // At font height 20 and scale 1 this gives 15, against 22 in the other languages.
    if (gLanguage == 5) return int(mScale * fontHeight) - 5;
    return int(1.1f * mScale * fontHeight);
}

void IFText::Render() {
    if (!mFont || mLength == 0) return;
    IFRecordCameraSync();
    const int fontHeight = int(mFont->height);
    const int step = LineStep();
    // With three lines, height 20 and step 22, bottom alignment moves up 44, putting the last
    // line's top on mY, and middle alignment moves up 23, from (20 - 66) / 2.
    int y = int(mY);
    if (mVAlign == 2)
        y -= step * (mLines - 1);
    else if (mVAlign == 1)
        y += (fontHeight - step * mLines) / 2;
    if (gLanguage == 5) y -= 3;
    const KedoColor colour = IFColorBytes(mColor);
    // The alpha is the text's own, not mShadowColor[3], so a fading text takes its shadow with it.
    const KedoColor shadow(IFColorByte(mShadowColor[0]), IFColorByte(mShadowColor[1]),
                           IFColorByte(mShadowColor[2]), colour.a);
    const char16_t* line = mText;
    for (int i = 0; i < mLines; ++i) {
        const int length = int(u_strlen(line));
        // The width is unscaled, hence the mScale below: 100 wide at scale 0.5 and mX 320 starts
        // at 295 centred and 270 right-aligned.
        const float width = float(mFont->WidthDB(line, length));
        int x = int(mX);
        if (mAlign == 1)
            x = int(mX - 0.5f * mScale * width);
        else if (mAlign == 2)
            x = int(mX - mScale * width);
        if (mShadow) {
            mFont->drawOffsetX = mFont->drawOffsetY = 1.0f;
            mFont->drawGrowX = mFont->drawGrowY = 0.0f;
            mFont->DrawDB(sRenderCamera, x, y, line, unsigned(length), shadow, mScale);
            mFont->drawOffsetX = mFont->drawOffsetY = 0.0f;
            mFont->drawGrowX = mFont->drawGrowY = 0.0f;
        }
        mFont->DrawDB(sRenderCamera, x, y, line, unsigned(length), colour, mScale);
        y += step;
        line += length + 1;
    }
}
