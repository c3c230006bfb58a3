// Tests only: font files made in memory, in either kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/views/Font.h"

namespace fontfile_test {

struct Glyph {
    uint16_t code;
    uint8_t advance;
    int width = 0; // bitmap size; the box is (0, 0) to (width, height)
    int height = 0;
    uint8_t fill = 255;
};

// The bytes of a font file: "FONT" when `wide` is false, "BORK" otherwise.
inline std::string Bytes(const std::vector<Glyph>& glyphs, bool wide = false, uint8_t height = 12) {
    std::string out = wide ? "BORK" : "FONT";
    const size_t n = glyphs.size();
    out += char(n & 0xFF);
    if (wide) out += char((n >> 8) & 0xFF);
    out += char(height);
    out += char(7);
    out += char(9);
    for (const Glyph& g : glyphs) {
        out += char(g.code & 0xFF);
        if (wide) out += char(g.code >> 8);
        out += char(g.advance);
        out += char(0);
        out += char(0);
        out += char(g.width);
        out += char(g.height);
    }
    for (const Glyph& g : glyphs) {
        out += char(g.width);
        out += char(g.height);
        out.append(size_t(g.width) * size_t(g.height), char(g.fill));
    }
    return out;
}

inline bool Read(Font& font, const std::string& bytes, KedoVideo* video) {
    return font.ReadBytes("test.fff", reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()),
                          video);
}

} // namespace fontfile_test
