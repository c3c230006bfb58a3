// The boot-ROM font: a small bitmap font of our own, handed out in the console's font-sheet form.
//
// The font lives in a caller buffer: a FontHeader, then the glyph advance table (one byte per
// character from firstChar to lastChar), then the sheets. A sheet is a sheetWidth x sheetHeight
// texture of format I4 (4-bit intensity, the console's tiled layout: 8x8-texel tiles in rows,
// 32 bytes a tile, two texels a byte with the left texel in the high nibble). Sheets hold
// cellsPerRow x cellsPerColumn cells of cellWidth x cellHeight texels, character c at cell
// c - firstChar, row by row. A glyph stands on its cell's left edge; its baseline lies ascent
// texels below the cell's top.
//
// The ANSI font covers 0x20..0xFF (Latin-1: accented letters are drawn from their base letter and
// a mark). The Shift-JIS font has the same single-byte characters; every double-byte character
// shows the invalid-character box, as no kana or kanji are drawn.
#pragma once

#include <cstdint>

namespace host::os {

constexpr uint16_t kFontEncodeAnsi = 0;
constexpr uint16_t kFontEncodeSjis = 1;
// Buffer sizes the game allocates for the two fonts.
constexpr uint32_t kFontSizeAnsi = 131360;
constexpr uint32_t kFontSizeSjis = 1183488;

struct FontHeader {
    uint16_t encoding;
    uint16_t firstChar;
    uint16_t lastChar;
    uint16_t invalidChar;
    uint16_t ascent;
    uint16_t descent;
    uint16_t maxWidth;
    uint16_t leading;
    uint16_t cellWidth;
    uint16_t cellHeight;
    uint16_t sheetFormat; // 0: I4
    uint16_t cellsPerRow;
    uint16_t cellsPerColumn;
    uint16_t sheetWidth;
    uint16_t sheetHeight;
    uint16_t sheetCount;
    uint32_t sheetBytes;  // one sheet
    uint32_t widthOffset; // from the header's start
    uint32_t sheetOffset; // from the header's start; 32-byte aligned
    uint32_t totalBytes;
};

// The encoding of the console's font for its region setting (SetFontEncode picks it; ANSI at
// start).
uint16_t GetFontEncode();
uint16_t SetFontEncode(uint16_t encoding);

// Loads the font of the current encoding into buffer, which must hold size bytes: at least
// kFontSizeAnsi or kFontSizeSjis. False when the buffer is null or too small. The loaded font is
// the one the other calls use.
bool InitFont(FontHeader* buffer, uint32_t size);

// The glyph of the first character of text: its sheet (*image), the texel position of its cell
// in the sheet and its advance in texels. Returns the text after the character (one byte, or two
// for a Shift-JIS double-byte character). Needs a loaded font; unknown characters give the
// invalid-character glyph.
const char* GetFontTexture(const char* text, const void** image, int32_t* x, int32_t* y, int32_t* width);
// The advance of the first character of text, and the text after it.
const char* GetFontWidth(const char* text, int32_t* width);

// Tests: forget the loaded font and go back to ANSI.
void ResetFontForTests();

} // namespace host::os
