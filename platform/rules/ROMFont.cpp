// Drawing text with the boot-ROM font through GX.
#include "platform/rules/ROMFont.h"

#include <algorithm>

#include "engine/core/KedoAllocator.h"
#include "engine/render/gc/gcOverlay2D.h"
#include "host/os/OS.h"
#include "platform/rules/Language.h"

// Owned block from KedoMalloc; being non-null is also what marks the font as loaded.
host::os::FontHeader* ROMFont::FontData = nullptr;
// The glyph sheet now in texture 0, remembered so that neighbouring glyphs on one sheet load it
// once.
const void* ROMFont::LastSheet = nullptr;
// Cell width in 1/16 pixel. Dividing it by the font's cellWidth gives back the scale of 16 used
// for all other measures.
int16_t ROMFont::FontSize = 0;
// Added to each glyph's advance; the -16 set by Init draws the letters one pixel closer together.
int16_t ROMFont::FontSpace = 0;

namespace {

// 1/16 pixel to whole pixels, rounded up.
int Pixels(int sixteenths) {
    return (sixteenths + 15) / 16;
}

} // namespace

void ROMFont::Init() {
    // While a font is loaded a change of gLanguage has no effect; Done must run first.
    if (FontData) return;
    const bool japanese = gLanguage == kLanguageJapanese;
    // The encoding and the buffer size must come from the same choice, and the encoding is set
    // before InitFont loads the font.
    host::os::SetFontEncode(japanese ? host::os::kFontEncodeSjis : host::os::kFontEncodeAnsi);
    const uint32_t size = japanese ? host::os::kFontSizeSjis : host::os::kFontSizeAnsi;
    void* buffer = KedoMalloc(size);
    if (!buffer) host::os::Panic(__FILE__, __LINE__, "Ins. memory to load ROM font.");
    if (!host::os::InitFont(static_cast<host::os::FontHeader*>(buffer), size)) {
        KedoFree(buffer);
        host::os::Panic(__FILE__, __LINE__, "ROM font is available in boot ROM ver 0.8 or later.");
    }
    FontData = static_cast<host::os::FontHeader*>(buffer);
    FontSize = static_cast<int16_t>(FontData->cellWidth * 16);
    FontSpace = -16;
    LastSheet = nullptr;
}

void ROMFont::Done() {
    KedoFree(FontData);
    FontData = nullptr;
    LastSheet = nullptr;
}

int ROMFont::Puts(short x, short y, short z, const char* text) {
    if (!FontData || !text) return 0;
    const host::os::FontHeader& font = *FontData;
    gcOverlay2D::Vertices(gcOverlay2D::Layout::kFixedTexture);
    gcOverlay2D::Shade(gcOverlay2D::Shading::kTexelsTimesWhite);
    // Whatever was drawn since the last call may have replaced texture 0.
    LastSheet = nullptr;

    const int scale = FontSize / font.cellWidth; // 16: positions in 1/16 pixel
    const int left = x * 16;
    int penX = left;
    int baseline = y * 16;
    for (const char* p = text; *p;) {
        if (*p == '\n') {
            penX = left;
            baseline += font.leading * scale;
            ++p;
            continue;
        }
        const void* sheet = nullptr;
        int32_t sx = 0, sy = 0, width = 0;
        // Returns the start of the next character, which may be two bytes on in Shift-JIS, so the
        // loop must not step through glyphs byte by byte.
        p = host::os::GetFontTexture(p, &sheet, &sx, &sy, &width);
        if (sheet != LastSheet) {
            gcOverlayTexture texture;
            gcOverlay2D::InitTexture(texture, sheet, font.sheetWidth, font.sheetHeight,
                                     gcOverlay2D::Format::kI4, true);
            gcOverlay2D::LoadTexture(texture, 0);
            gcOverlay2D::ScaleTexels(font.sheetWidth, font.sheetHeight);
            LastSheet = sheet;
        }
        const int top = baseline - font.ascent * scale;
        const int bottom = baseline + font.descent * scale;
        // The quad spans a whole cell, but the pen moves by the glyph's own width less one pixel:
        // a width of 10 advances 160 - 16 = 144 sixteenths, or 9 pixels.
        const int right = penX + FontSize;
        const auto s0 = static_cast<uint16_t>(sx);
        const auto t0 = static_cast<uint16_t>(sy);
        const auto s1 = static_cast<uint16_t>(sx + font.cellWidth);
        const auto t1 = static_cast<uint16_t>(sy + font.cellHeight);
        // Vertices hold 16-bit sixteenths, about -2048 to 2047 pixels. Text further out is pinned
        // to that edge instead of wrapping round onto the screen.
        auto at = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
        const gcOverlay2D::FixedVertex quad[4] = {
            {at(penX), at(top), s0, t0},
            {at(right), at(top), s1, t0},
            {at(right), at(bottom), s1, t1},
            {at(penX), at(bottom), s0, t1},
        };
        gcOverlay2D::Draw(gcOverlay2D::Primitive::kQuads, quad, 4, z);
        penX += width * scale + FontSpace;
    }
    // penX went back to left at each line feed, so this covers the last line only; text ending in
    // a line feed gives 0.
    return Pixels(penX - left);
}

// Sums the same advances as Puts, so a measured line matches a drawn one.
int ROMFont::GetTextWidth(const char* text) {
    if (!FontData || !text) return 0;
    const int scale = FontSize / FontData->cellWidth;
    int widest = 0;
    int line = 0;
    for (const char* p = text; *p;) {
        if (*p == '\n') {
            widest = std::max(widest, line);
            line = 0;
            ++p;
            continue;
        }
        int32_t width = 0;
        p = host::os::GetFontWidth(p, &width);
        line += width * scale + FontSpace;
    }
    // The last line has no line feed to close it, so it is compared here.
    return Pixels(std::max(widest, line));
}

// Line feeds plus one, times the leading: an empty string still counts as one line, and a trailing
// line feed adds another.
int ROMFont::GetTextHeight(const char* text) {
    if (!FontData || !text) return 0;
    int lines = 1;
    for (const char* p = text; *p; ++p)
        if (*p == '\n') ++lines;
    return Pixels(lines * FontData->leading * (FontSize / FontData->cellWidth));
}
