/*
 * Resolves a font and a label into a measured button, then draws it in the colour of its current
 * state. Init finds the font before it sets the text, because the width comes from the font's
 * glyphs. Both SetText overloads fill one fixed buffer and end in Measure, so length and width
 * follow the label. Render passes its shadow settings through fields of the font itself, which
 * other users of that font share.
 */
#include "game/shell/widgets/JIFTextButton.h"

#include "engine/config/UString.h"
#include "engine/core/KedoCRC.h"
#include "game/app/GameGlobals.h"
#include "game/shell/widgets/IFEffect.h"
#include "game/views/Font.h"
#include "game/views/FontSys.h"
#include "host/os/OS.h"

void JIFTextButton::Init(const char* font, int align, const char* key, const KedoColorValue& c0,
                         const KedoColorValue& c1, const KedoColorValue& c2, const KedoColorValue& c3) {
    mFont = FontSys::GetFont(CalcLowerCRC(font ? font : "", 0));
    if (!mFont)
        host::os::Report("shell: button \"%s\" names font \"%s\", which does not exist; it draws nothing\n",
                         mName, font ? font : "");
    else
        mH = float(mFont->height);
    mAlign = align;
    // Must follow the font lookup, since Measure leaves mW alone without a font. An empty key
    // returns before Measure, so mW, and with it mInitW, keeps the width set earlier.
    SetText(key);
    mInitW = mW;
    mInitH = mH;
    mColors[0] = c0;
    mColors[1] = c1;
    mColors[2] = c2;
    mColors[3] = c3;
    mShadow = true;
    mShadowColor[0] = mShadowColor[1] = mShadowColor[2] = 0.0f;
    mShadowColor[3] = 1.0f;
}

void JIFTextButton::SetText(const char* key) {
    mText[0] = 0;
    mLength = 0;
    if (!key || !key[0]) return;
    // A label longer than the buffer is cut.
    GetLocalizedString(mText, kMaxChars + 1, key);
    Measure();
}

// Takes the text as it is, with no lookup. Null gives an empty label, and the loop stops at 31
// characters, which leaves the last element for the terminator.
void JIFTextButton::SetText(const char16_t* text) {
    int n = 0;
    while (text && n < kMaxChars && text[n]) {
        mText[n] = text[n];
        ++n;
    }
    mText[n] = 0;
    Measure();
}

void JIFTextButton::Measure() {
    mLength = int(u_strlen(mText));
    if (mFont) mW = float(mFont->WidthDB(mText, mLength));
}

void JIFTextButton::SetState(int state) {
    if (state == kNormal || state == kDisabled) {
        RemoveEffect(&EFFECT_Blink);
        SetAlpha(1.0f);
    } else if (state == kHighlighted) {
        // Taking the effect off first keeps a repeated highlight from adding it twice. State 1
        // reaches neither branch and is only stored.
        RemoveEffect(&EFFECT_Blink);
        AddEffect(&EFFECT_Blink, nullptr);
    }
    mState = state;
}

float JIFTextButton::GetAlpha() const {
    return mColors[StateIndex()].a;
}

KedoColorValue JIFTextButton::GetColor() const {
    return mColors[StateIndex()];
}

void JIFTextButton::SetAlpha(float alpha) {
    for (KedoColorValue& c : mColors) c.a = alpha;
}

void JIFTextButton::SetColor(const KedoColorValue& colour) {
    mColors[StateIndex()] = colour;
}

void JIFTextButton::Scale(float sx, float sy) {
    if (!mFont) return;
    mFont->drawGrowX = sx;
    mFont->drawGrowY = sy;
}

void JIFTextButton::Render() {
    if (!mFont || mLength == 0) return;
    IFRecordCameraSync();
    // mX is the left edge, the centre for align 1 or the right edge for align 2. Centred on 230, a
    // label 61 wide starts at 199.5, cut to 199.
    int x = int(mX);
    if (mAlign == 1)
        x = int(mX - mW * 0.5f);
    else if (mAlign == 2)
        x = int(mX - mW);
    int y = int(mY);
    if (gLanguage == 5) y -= 3;
    const KedoColor colour = IFColorBytes(mColors[StateIndex()]);
    if (mShadow) {
        // The shadow takes the label's alpha, so the two fade together.
        const KedoColor shadow(IFColorByte(mShadowColor[0]), IFColorByte(mShadowColor[1]),
                               IFColorByte(mShadowColor[2]), colour.a);
        mFont->drawOffsetX = mFont->drawOffsetY = 1.0f;
        mFont->drawGrowX = mFont->drawGrowY = 0.0f;
        mFont->DrawDB(sRenderCamera, x, y, mText, unsigned(mLength), shadow, 1.0f);
        // The offset belongs to the font, so it has to be back at zero before the label is drawn,
        // or the label would land on its shadow.
        mFont->drawOffsetX = mFont->drawOffsetY = 0.0f;
        mFont->drawGrowX = mFont->drawGrowY = 0.0f;
    }
    mFont->DrawDB(sRenderCamera, x, y, mText, unsigned(mLength), colour, 1.0f);
}
