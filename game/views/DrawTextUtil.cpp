/*
 * Draws a string in one or two passes through a Font, the drop shadow first and the text over it.
 * Draw and DrawDB settle null text and the count, then share one template that fetches the default
 * font if none is set, aligns by the measured width and truncates to whole pixels. The font,
 * colours and shadow values are static and outlive a call, and the shadow's shift travels through
 * fields of the Font itself.
 */
#include "game/views/DrawTextUtil.h"

#include <cstring>

#include "game/views/Font.h"
#include "game/views/FontSys.h"

Font* DrawTextUtil::mFont = nullptr;
KedoColor DrawTextUtil::mColor = KedoColor(255, 255, 255, 255);
KedoColor DrawTextUtil::mShadowColor = KedoColor(0, 0, 0, 255);
bool DrawTextUtil::mShadowEnableFlag = true;
// Font multiplies the shift by the draw's scale: at scale 2 the shadow lies 2 pixels off.
float DrawTextUtil::mShadowOffsetX = 1.0f;
float DrawTextUtil::mShadowOffsetY = 1.0f;
float DrawTextUtil::mShadowSizeX = 0.0f;
float DrawTextUtil::mShadowSizeY = 0.0f;
DrawTextUtil::FontSource DrawTextUtil::sDefaultFontSource = nullptr;

void DrawTextUtil::SetDefaultFont() {
    mFont = sDefaultFontSource ? sDefaultFontSource() : nullptr;
}

int DrawTextUtil::GetFontHeight() {
    return mFont ? int(mFont->height) : 0;
}

void DrawTextUtil::Reset() {
    mFont = nullptr;
    mColor = KedoColor(255, 255, 255, 255);
    mShadowEnableFlag = true;
}

namespace {

void DrawWith(const Font& font, KedoCamera* camera, int x, int y, const char* text, unsigned int count,
              const KedoColor& colour, float scale) {
    font.Draw(camera, x, y, text, count, colour, false, scale);
}
void DrawWith(const Font& font, KedoCamera* camera, int x, int y, const char16_t* text, unsigned int count,
              const KedoColor& colour, float scale) {
    font.DrawDB(camera, x, y, text, count, colour, scale);
}
unsigned int WidthOf(const Font& font, const char* text, unsigned int count) {
    return font.Width(text, int(count));
}
unsigned int WidthOf(const Font& font, const char16_t* text, unsigned int count) {
    return font.WidthDB(text, int(count));
}

// The alpha times the fade, truncated, when the fade is below 1 (a negative fade is 0).
KedoColor Faded(KedoColor colour, float fade) {
    // A fade of 0.5 takes alpha 255 to 127, cut from 127.5.
    if (fade < 1.0f) colour.a = fade > 0.0f ? uint8_t(int(float(colour.a) * fade)) : 0;
    return colour;
}

} // namespace

template <class Char>
void DrawTextUtil::DrawText(KedoCamera* camera, const Char* text, unsigned int count, float x, float y,
                            char align, float fade, float scale) {
    if (!mFont) SetDefaultFont();
    if (!mFont || !text) return;
    // Measured unscaled, so the scale comes in below: width 100 at scale 2, centred on 320, starts
    // at 220.
    const float width = float(WidthOf(*mFont, text, count));
    if (align == 0) x -= scale * 0.5f * width;
    if (align == 1) x -= scale * width;
    const int penX = int(x);
    const int penY = int(y);
    if (mShadowEnableFlag && !FontSys::IsJapanese()) {
        mFont->drawOffsetX = mShadowOffsetX;
        mFont->drawOffsetY = mShadowOffsetY;
        mFont->drawGrowX = mShadowSizeX;
        mFont->drawGrowY = mShadowSizeY;
        DrawWith(*mFont, camera, penX, penY, text, count, Faded(mShadowColor, fade), scale);
        // The font is shared, so a shift left here would also move the text pass below and later
        // draws with this font.
        mFont->drawOffsetX = mFont->drawOffsetY = mFont->drawGrowX = mFont->drawGrowY = 0.0f;
    }
    DrawWith(*mFont, camera, penX, penY, text, count, Faded(mColor, fade), scale);
}

void DrawTextUtil::Draw(KedoCamera* camera, const char* text, float x, float y, char align, float fade,
                        float scale) {
    // A null text is drawn as the empty text.
    const char* shown = text ? text : "";
    DrawText(camera, shown, unsigned(std::strlen(shown)), x, y, align, fade, scale);
}

void DrawTextUtil::DrawDB(KedoCamera* camera, const char16_t* text, unsigned int count, float x, float y,
                          char align, float fade, float scale) {
    // The count must drop to 0 with a null text, or characters would be read past the empty
    // literal.
    DrawText(camera, text ? text : u"", text ? count : 0u, x, y, align, fade, scale);
}
