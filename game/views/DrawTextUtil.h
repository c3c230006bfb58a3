// The HUD's text drawer: one 8-bit or 16-bit string at a screen position with a chosen font, colour,
// alignment, fade and scale, over a dark drop shadow. Its font, colour and shadow switch are one
// global state shared by every caller and persist until changed.
#pragma once

#include "engine/core/KedoColor.h"

class Font;
class KedoCamera;

class DrawTextUtil {
public:
    static void EnabledShadow(bool on) { mShadowEnableFlag = on; }
    static void SetFont(Font* font) { mFont = font; }
    // The visual world's default font.
    static void SetDefaultFont();
    // The line height of the font set, or 0 while none is set (no default is taken here).
    static int GetFontHeight();
    static void SetColor(const KedoColor& colour) { mColor = colour; }

    // `align` 0 centres the text on x, 1 ends it at x, any other value starts it at x. A fade below
    // 1 multiplies the alpha of the text and of its shadow; `scale` multiplies glyph boxes and
    // advances. Without a font set, the first draw takes the visual world's default font for good.
    // A null text draws nothing.
    static void Draw(KedoCamera* camera, const char* text, float x, float y, char align, float fade,
                     float scale);
    static void DrawDB(KedoCamera* camera, const char16_t* text, unsigned int count, float x, float y,
                       char align, float fade, float scale);

    // Where the visual world's default font comes from; set by the owner of the visual world.
    using FontSource = Font* (*)();
    static void SetDefaultFontSource(FontSource source) { sDefaultFontSource = source; }

    static Font* GetFont() { return mFont; }
    static const KedoColor& GetColor() { return mColor; }
    // Back to the start values (tests).
    static void Reset();

private:
    template <class Char>
    static void DrawText(KedoCamera* camera, const Char* text, unsigned int count, float x, float y,
                         char align, float fade, float scale);

    static Font* mFont;
    static KedoColor mColor;
    static KedoColor mShadowColor;
    static bool mShadowEnableFlag;
    static float mShadowOffsetX;
    static float mShadowOffsetY;
    static float mShadowSizeX;
    static float mShadowSizeY;
    static FontSource sDefaultFontSource;
};
