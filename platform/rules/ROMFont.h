// Text in the console's boot-ROM font, for messages shown before the interface fonts are loaded.
// Positions are held in 1/16 pixel.
#pragma once

#include <cstdint>

#include "host/os/Font.h"

class ROMFont {
public:
    // Loads the font (the Shift-JIS one when gLanguage is 5); a stop with a message when memory
    // is short or the font cannot be loaded. Does nothing when loaded.
    static void Init();
    static void Done();
    static bool IsLoaded() { return FontData != nullptr; }
    // Draws the text with y the baseline of its first line; returns the width of the last line
    // in pixels, rounded up.
    static int Puts(short x, short y, short z, const char* text);
    static int GetTextWidth(const char* text);
    static int GetTextHeight(const char* text);

private:
    static host::os::FontHeader* FontData;
    static const void* LastSheet;
    static int16_t FontSize;
    static int16_t FontSpace;
};
