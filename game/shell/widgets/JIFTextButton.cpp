#include "game/shell/widgets/JIFTextButton.h"

#include "engine/config/UString.h"
#include "game/views/Font.h"
#include "game/views/FontSys.h"

void JIFTextButton::Init(const char* font, int align, const char* key, const KedoColorValue& c0,
                         const KedoColorValue& c1, const KedoColorValue& c2, const KedoColorValue& c3) {
    mFont = font ? FontSys::GetFont(font) : nullptr;
    if (mFont) mH = mInitH = float(mFont->height);
    mAlign = align;
    mColors[0] = c0, mColors[1] = c1, mColors[2] = c2, mColors[3] = c3;
    SetText(key);
}

void JIFTextButton::SetText(const char* key) {
    if (!key || !key[0]) {
        mText[0] = 0;
        mLength = 0;
        return;
    }
    char16_t text[kLocalizedWorkUnits];
    GetLocalizedString(text, kLocalizedWorkUnits, key);
    SetText(text);
}

void JIFTextButton::SetText(const char16_t* text) {
    int n = 0;
    for (; text && text[n] && n < kTextChars - 1; ++n) mText[n] = text[n];
    mText[n] = 0;
    mLength = n;
    if (mFont) mW = float(mFont->WidthDB(mText, mLength));
}

void JIFTextButton::Render() {}
