// A bitmap font read from a ".fff" file: a table of glyphs, each with its advance, its box relative
// to the pen and its place on one of the font's 128 x 128 texture pages. The pages are packed when
// the font is read; the file carries no layout of its own. A font draws 8-bit and 16-bit strings as
// one textured quad per glyph, measures them and breaks 16-bit text into lines.
//
// The file, little-endian throughout. "FONT": magic "FONT" (4 bytes), glyph count (u8), line height,
// two further header bytes (u8 each), then 6-byte records code, advance, left, top, right, bottom
// (u8 each). "BORK": magic "BORK", glyph count (u16), the three header bytes, then 7-byte records
// with a u16 code. After the records, one bitmap per record in the same order: width (u8), height
// (u8), then width x height coverage bytes, row by row from the top. A width of 0 is a glyph without
// image (a space).
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"

class KedoCamera;
class KedoMaterial;
class KedoSurface;
class KedoVideo;
struct KedoRenderState;
struct KedoSurfaceStage;

class Font {
public:
    static constexpr uint32_t kMagicFont = 0x544E4F46u; // "FONT"
    static constexpr uint32_t kMagicBork = 0x4B524F42u; // "BORK"
    static constexpr int kPageSize = 128;
    static constexpr int kMaxPages = 256;
    // A glyph keeps a free column and row beside it and the page's first row and column stay
    // empty, so no glyph wider or taller than this fits a page.
    static constexpr int kMaxGlyphSide = 125;
    // Glyph quads handed to the renderer together at the most.
    static constexpr int kQuadBatch = 128;

    struct CharData {
        uint32_t advance;
        uint16_t page;
        uint16_t code;
        uint32_t left, top, right, bottom;
        float uLeft, vTop, uRight, vBottom; // in page units (pixels / 128)
    };
    // The glyphs whose codes share their low 8 bits, in file order.
    struct Bucket {
        uint16_t count;
        CharData* chars;
    };

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads the file and builds the glyphs and their pages (made by the video device; without one
    // the glyphs are measured but have no pages). False, with a message, when the file cannot be
    // opened, is of neither kind, or its counts run past its end; a glyph that cannot be placed
    // (wider or taller than kMaxGlyphSide, or beyond the last page) is kept without image, with a
    // message. The last argument is not used. A font is read once.
    bool Read(const char* fileName, KedoVideo* video, const char*);
    // The same over bytes already in memory; `fileName` names the font in messages.
    bool ReadBytes(const char* fileName, const uint8_t* data, int size, KedoVideo* video);

    // Draws `count` 8-bit characters with the pen starting at (x, y); bytes of 0x80 and above are
    // the codes 128 to 255. With `localised`, `text` is instead a key of the localised strings,
    // drawn whole ("<<NULL>>" when the key is missing). A null camera or text draws nothing. Each
    // glyph with an image is one textured quad; the quads of one page go to the renderer together,
    // as one indexed triangle list of up to kQuadBatch quads.
    void Draw(KedoCamera* camera, int x, int y, const char* text, unsigned int count, const KedoColor& colour,
              bool localised, float scale) const;
    void DrawDB(KedoCamera* camera, int x, int y, const char16_t* text, unsigned int count,
                const KedoColor& colour, float scale) const;
    // The sum of the advances of the first `count` characters, unscaled; 0 for a count below 1.
    unsigned int Width(const char* text, int count) const;
    unsigned int WidthDB(const char16_t* text, int count) const;
    // Cuts one line off the text in place and returns where the next line starts, or null when the
    // rest fits (or cannot be broken: a word wider than the limit stays whole).
    char16_t* SplitStringDB(char16_t* text, int maxWidth) const;

    // The first glyph of that code in file order, or null.
    const CharData* FindChar(unsigned int code) const;
    const Bucket& GetBucket(int lowByte) const { return buckets[lowByte & 0xFF]; }
    int GetPageCount() const;

    uint32_t height = 0;
    uint32_t headerValue2 = 0;
    uint32_t headerValue3 = 0;
    Bucket buckets[256];
    char name[256];
    KedoMaterial* pages[kMaxPages];
    // Non-zero only while a caller draws a drop shadow; the space never takes them.
    float drawOffsetX = 0.0f;
    float drawOffsetY = 0.0f;
    float drawGrowX = 0.0f;
    float drawGrowY = 0.0f;

    static KedoRenderState renderStates[9];
    static KedoSurfaceStage surfaceStages[12];

private:
    template <class Char>
    void DrawChars(KedoCamera* camera, int x, int y, const Char* text, unsigned int count,
                   const KedoColor& colour, float scale) const;
    template <class Char>
    unsigned int Widths(const Char* text, int count) const;
    // One glyph's box on the screen.
    struct Quad {
        const CharData* glyph;
        float x0, y0, x1, y1;
    };
    // Draws the quads, one renderer draw per page in the order the pages first appear, each page's
    // glyphs in text order.
    void DrawQuads(KedoCamera* camera, const Quad* quads, int count, const KedoColor& colour) const;
    void Clear();
};
