// Texture sizes and decoding. Every format is a row in one table: its block geometry and a tiny
// block decoder that writes one block of RGBA texels; one routine walks the blocks of a level
// (clipping the blocks that hang over the right and bottom edges) and the levels of a chain.
#include "host/gx/TexFormat.h"

#include "host/os/OS.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace host::gx {

namespace {

// One texel as the bytes R, G, B, A in memory order.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    if constexpr (std::endian::native == std::endian::little) {
        return r | (g << 8) | (b << 16) | (a << 24);
    } else {
        return (r << 24) | (g << 16) | (b << 8) | a;
    }
}

// The graphics processor widens narrow fields by repeating their top bits.
constexpr uint32_t Expand3(uint32_t v) {
    return (v << 5) | (v << 2) | (v >> 1);
}
constexpr uint32_t Expand4(uint32_t v) {
    return v * 0x11;
}
constexpr uint32_t Expand5(uint32_t v) {
    return (v << 3) | (v >> 2);
}
constexpr uint32_t Expand6(uint32_t v) {
    return (v << 2) | (v >> 4);
}

inline uint32_t Be16(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}

inline uint32_t FromRgb565(uint32_t c) {
    return Rgba(Expand5(c >> 11), Expand6((c >> 5) & 0x3F), Expand5(c & 0x1F), 255);
}

inline uint32_t FromRgb5A3(uint32_t c) {
    if (c & 0x8000) return Rgba(Expand5((c >> 10) & 0x1F), Expand5((c >> 5) & 0x1F), Expand5(c & 0x1F), 255);
    return Rgba(Expand4((c >> 8) & 0xF), Expand4((c >> 4) & 0xF), Expand4(c & 0xF), Expand3((c >> 12) & 7));
}

// ---- Block decoders: each writes its whole block at dst, rows `stride` texels apart ----------

void DecodeI4(const uint8_t* src, uint32_t* dst, std::size_t stride) {
    for (int y = 0; y < 8; ++y, dst += stride) {
        for (int x = 0; x < 8; x += 2) {
            uint32_t hi = Expand4(*src >> 4), lo = Expand4(*src & 0xF);
            ++src;
            dst[x] = Rgba(hi, hi, hi, hi);
            dst[x + 1] = Rgba(lo, lo, lo, lo);
        }
    }
}

void DecodeI8(const uint8_t* src, uint32_t* dst, std::size_t stride) {
    for (int y = 0; y < 4; ++y, dst += stride) {
        for (int x = 0; x < 8; ++x) {
            uint32_t i = *src++;
            dst[x] = Rgba(i, i, i, i);
        }
    }
}

// Alpha in the high nibble, intensity in the low one.
void DecodeIA4(const uint8_t* src, uint32_t* dst, std::size_t stride) {
    for (int y = 0; y < 4; ++y, dst += stride) {
        for (int x = 0; x < 8; ++x) {
            uint32_t a = Expand4(*src >> 4), i = Expand4(*src & 0xF);
            ++src;
            dst[x] = Rgba(i, i, i, a);
        }
    }
}

// Alpha byte first, then intensity.
void DecodeIA8(const uint8_t* src, uint32_t* dst, std::size_t stride) {
    for (int y = 0; y < 4; ++y, dst += stride) {
        for (int x = 0; x < 4; ++x, src += 2) dst[x] = Rgba(src[1], src[1], src[1], src[0]);
    }
}

void DecodeRGB565(const uint8_t* src, uint32_t* dst, std::size_t stride) {
    for (int y = 0; y < 4; ++y, dst += stride) {
        for (int x = 0; x < 4; ++x, src += 2) dst[x] = FromRgb565(Be16(src));
    }
}

void DecodeRGB5A3(const uint8_t* src, uint32_t* dst, std::size_t stride) {
    for (int y = 0; y < 4; ++y, dst += stride) {
        for (int x = 0; x < 4; ++x, src += 2) dst[x] = FromRgb5A3(Be16(src));
    }
}

// 64 bytes: the alpha-red pairs of the 16 texels, then their green-blue pairs.
void DecodeRGBA8(const uint8_t* src, uint32_t* dst, std::size_t stride) {
    const uint8_t* ar = src;
    const uint8_t* gb = src + 32;
    for (int y = 0; y < 4; ++y, dst += stride) {
        for (int x = 0; x < 4; ++x, ar += 2, gb += 2) dst[x] = Rgba(ar[1], gb[0], gb[1], ar[0]);
    }
}

// One 4x4 sub-block of CMPR: two big-endian 5-6-5 colours, then a byte per row holding four
// 2-bit indices, the leftmost texel in the top bits. The graphics processor does not blend in
// thirds as the PC's compressed formats do: measurements of the hardware show the two middle
// colours as (5 * a + 3 * b) / 8 of the widened 8-bit components, truncated. With c0 <= c1 the
// block has three colours: the third is the truncated average and index 3 is that same average
// with alpha 0 (so filtering at a cut-out edge does not pull in black).
void DecodeCmprSubBlock(const uint8_t* src, uint32_t* dst, std::size_t stride) {
    const uint32_t c0 = Be16(src), c1 = Be16(src + 2);
    const uint32_t r0 = Expand5(c0 >> 11), g0 = Expand6((c0 >> 5) & 0x3F), b0 = Expand5(c0 & 0x1F);
    const uint32_t r1 = Expand5(c1 >> 11), g1 = Expand6((c1 >> 5) & 0x3F), b1 = Expand5(c1 & 0x1F);
    uint32_t palette[4];
    palette[0] = Rgba(r0, g0, b0, 255);
    palette[1] = Rgba(r1, g1, b1, 255);
    if (c0 > c1) {
        palette[2] = Rgba((5 * r0 + 3 * r1) >> 3, (5 * g0 + 3 * g1) >> 3, (5 * b0 + 3 * b1) >> 3, 255);
        palette[3] = Rgba((3 * r0 + 5 * r1) >> 3, (3 * g0 + 5 * g1) >> 3, (3 * b0 + 5 * b1) >> 3, 255);
    } else {
        const uint32_t r = (r0 + r1) >> 1, g = (g0 + g1) >> 1, b = (b0 + b1) >> 1;
        palette[2] = Rgba(r, g, b, 255);
        palette[3] = Rgba(r, g, b, 0);
    }
    for (int y = 0; y < 4; ++y, dst += stride) {
        const uint32_t row = src[4 + y];
        dst[0] = palette[row >> 6];
        dst[1] = palette[(row >> 4) & 3];
        dst[2] = palette[(row >> 2) & 3];
        dst[3] = palette[row & 3];
    }
}

// 32 bytes: the top-left, top-right, bottom-left and bottom-right 4x4 sub-blocks.
void DecodeCMPR(const uint8_t* src, uint32_t* dst, std::size_t stride) {
    DecodeCmprSubBlock(src, dst, stride);
    DecodeCmprSubBlock(src + 8, dst + 4, stride);
    DecodeCmprSubBlock(src + 16, dst + 4 * stride, stride);
    DecodeCmprSubBlock(src + 24, dst + 4 * stride + 4, stride);
}

// 8-bit indices into the palette, already widened to RGBA.
struct C8Block {
    const uint32_t* colors; // 256 entries

    void operator()(const uint8_t* src, uint32_t* dst, std::size_t stride) const {
        for (int y = 0; y < 4; ++y, dst += stride) {
            for (int x = 0; x < 8; ++x) dst[x] = colors[*src++];
        }
    }
};

using BlockDecoder = void (*)(const uint8_t* src, uint32_t* dst, std::size_t stride);

struct FormatEntry {
    TexFormat format;
    TexFormatInfo info;
    BlockDecoder decode; // null for copy-only formats
};

constexpr FormatEntry kFormats[] = {
    {TexFormat::I4, {8, 8, 32, true, false}, DecodeI4},
    {TexFormat::I8, {8, 4, 32, true, false}, DecodeI8},
    {TexFormat::IA4, {8, 4, 32, true, false}, DecodeIA4},
    {TexFormat::IA8, {4, 4, 32, true, false}, DecodeIA8},
    {TexFormat::RGB565, {4, 4, 32, true, false}, DecodeRGB565},
    {TexFormat::RGB5A3, {4, 4, 32, true, false}, DecodeRGB5A3},
    {TexFormat::RGBA8, {4, 4, 64, true, false}, DecodeRGBA8},
    {TexFormat::CMPR, {8, 8, 32, true, false}, DecodeCMPR},
    {TexFormat::C8, {8, 4, 32, false, true}, nullptr},
    {TexFormat::Z8, {8, 4, 32, false, false}, nullptr},
    {TexFormat::Z16, {4, 4, 32, false, false}, nullptr},
    {TexFormat::Z24X8, {4, 4, 64, false, false}, nullptr},
    {TexFormat::CopyR4, {8, 8, 32, false, false}, nullptr},
    {TexFormat::CopyRA4, {8, 4, 32, false, false}, nullptr},
    {TexFormat::CopyRA8, {4, 4, 32, false, false}, nullptr},
    {TexFormat::CopyA8, {8, 4, 32, false, false}, nullptr},
    {TexFormat::CopyR8, {8, 4, 32, false, false}, nullptr},
    {TexFormat::CopyG8, {8, 4, 32, false, false}, nullptr},
    {TexFormat::CopyB8, {8, 4, 32, false, false}, nullptr},
    {TexFormat::CopyRG8, {4, 4, 32, false, false}, nullptr},
    {TexFormat::CopyGB8, {4, 4, 32, false, false}, nullptr},
    {TexFormat::CopyZ4, {8, 8, 32, false, false}, nullptr},
    {TexFormat::CopyZ8M, {8, 4, 32, false, false}, nullptr},
    {TexFormat::CopyZ8L, {8, 4, 32, false, false}, nullptr},
    {TexFormat::CopyZ16L, {4, 4, 32, false, false}, nullptr},
};

const FormatEntry* Find(TexFormat format) {
    for (const FormatEntry& e : kFormats) {
        if (e.format == format) return &e;
    }
    return nullptr;
}

// In 64 bits: the largest sizes a 16-bit width and height allow do not fit in 32.
uint64_t LevelBytes(const TexFormatInfo& info, uint32_t width, uint32_t height) {
    const uint64_t blocksX = (width + info.blockWidth - 1) / info.blockWidth;
    const uint64_t blocksY = (height + info.blockHeight - 1) / info.blockHeight;
    return blocksX * blocksY * info.blockBytes;
}

// Sizes past what the console can address are reported as the largest 32-bit value, never
// wrapped to a small one.
uint32_t Saturate(uint64_t bytes) {
    return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}

// A refused texture is usually asked for again every frame; say so once, not every time.
void Refuse(TexFormat format, uint32_t width, uint32_t height, std::size_t srcBytes, const char* why) {
    struct Last {
        TexFormat format;
        uint32_t width, height;
        std::size_t srcBytes;
    };
    thread_local Last last{static_cast<TexFormat>(0xFFFFFFFF), 0, 0, 0};
    if (last.format == format && last.width == width && last.height == height && last.srcBytes == srcBytes)
        return;
    last = {format, width, height, srcBytes};
    os::Report("GX: texture (format 0x%X, %ux%u, %zu bytes) refused: %s\n", static_cast<uint32_t>(format),
               width, height, srcBytes, why);
}

} // namespace

const TexFormatInfo* GetTexFormatInfo(TexFormat format) {
    const FormatEntry* e = Find(format);
    return e ? &e->info : nullptr;
}

uint32_t TexLevelBytes(uint16_t width, uint16_t height, TexFormat format) {
    const FormatEntry* e = Find(format);
    return e ? Saturate(LevelBytes(e->info, width, height)) : 0;
}

uint32_t TexBufferSize(uint16_t width, uint16_t height, TexFormat format, bool mipmap, uint8_t maxLod) {
    const FormatEntry* e = Find(format);
    if (!e) return 0;
    if (!mipmap) return Saturate(LevelBytes(e->info, width, height));
    uint64_t total = 0;
    uint32_t w = width, h = height;
    for (uint32_t level = 0; level < maxLod; ++level) {
        total += LevelBytes(e->info, w, h);
        if (w <= 1 && h <= 1) break;
        w = w > 1 ? w >> 1 : 1;
        h = h > 1 ? h >> 1 : 1;
    }
    return Saturate(total);
}

TexMipLevel GetTexMipLevel(uint16_t width, uint16_t height, TexFormat format, uint32_t level) {
    const FormatEntry* e = Find(format);
    uint32_t w = width, h = height, i = 0;
    uint64_t offset = 0;
    for (; i < level && !(w == 1 && h == 1); ++i) {
        if (e) offset += LevelBytes(e->info, w, h);
        w = w > 1 ? w >> 1 : 1;
        h = h > 1 ? h >> 1 : 1;
    }
    // Every level past the 1x1 one is 1x1 again; count them without walking them.
    if (i < level) {
        if (e) offset += static_cast<uint64_t>(level - i) * LevelBytes(e->info, w, h);
    }
    if (!e) return {static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, 0};
    return {static_cast<uint16_t>(w), static_cast<uint16_t>(h), Saturate(offset),
            Saturate(LevelBytes(e->info, w, h))};
}

namespace {

// Walks the blocks of one level (the image already checked to hold them), decoding each with
// `decode`; the blocks that hang over the right and bottom edges are decoded aside and clipped.
template <typename Decode>
void DecodeBlocks(const TexFormatInfo& info, uint16_t width, uint16_t height, const uint8_t* src,
                  uint32_t* rgbaOut, const Decode& decode) {
    const uint32_t bw = info.blockWidth, bh = info.blockHeight;
    uint32_t edge[8 * 8]; // the largest block, for blocks cut by the right or bottom edge
    for (uint32_t y0 = 0; y0 < height; y0 += bh) {
        for (uint32_t x0 = 0; x0 < width; x0 += bw, src += info.blockBytes) {
            uint32_t* dst = rgbaOut + static_cast<std::size_t>(y0) * width + x0;
            if (x0 + bw <= width && y0 + bh <= height) {
                decode(src, dst, width);
                continue;
            }
            decode(src, edge, bw);
            const uint32_t cols = std::min(bw, width - x0), rows = std::min(bh, height - y0);
            for (uint32_t y = 0; y < rows; ++y)
                std::memcpy(dst + y * width, edge + y * bw, cols * sizeof(uint32_t));
        }
    }
}

// The checks every level passes before it is decoded; false after refusing it.
bool CheckLevel(const FormatEntry& e, uint16_t width, uint16_t height, const uint8_t* src,
                std::size_t srcBytes, uint32_t* rgbaOut) {
    if (width == 0 || height == 0 || !src || !rgbaOut) {
        Refuse(e.format, width, height, srcBytes, "empty texture");
        return false;
    }
    if (srcBytes < LevelBytes(e.info, width, height)) {
        Refuse(e.format, width, height, srcBytes, "its image runs past the buffer");
        return false;
    }
    return true;
}

} // namespace

uint32_t Rgb5A3Color(uint16_t value) {
    return FromRgb5A3(value);
}

bool DecodeTexture(TexFormat format, uint16_t width, uint16_t height, const uint8_t* src,
                   std::size_t srcBytes, uint32_t* rgbaOut) {
    const FormatEntry* e = Find(format);
    if (!e || !e->decode) {
        Refuse(format, width, height, srcBytes,
               !e                ? "unknown format"
               : e->info.indexed ? "a colour-indexed format is decoded with its palette"
                                 : "a copy-only format cannot be sampled");
        return false;
    }
    if (!CheckLevel(*e, width, height, src, srcBytes, rgbaOut)) return false;
    DecodeBlocks(e->info, width, height, src, rgbaOut, e->decode);
    return true;
}

bool DecodeTextureC8(uint16_t width, uint16_t height, const uint8_t* src, std::size_t srcBytes,
                     const uint8_t* palette, std::size_t paletteEntries, uint32_t* rgbaOut) {
    const FormatEntry& e = *Find(TexFormat::C8);
    if (!palette && paletteEntries > 0) {
        Refuse(e.format, width, height, srcBytes, "its palette is missing");
        return false;
    }
    if (!CheckLevel(e, width, height, src, srcBytes, rgbaOut)) return false;
    // Every index an 8-bit texel holds has a colour: the palette's, or transparent black past it.
    uint32_t colors[kC8PaletteEntries] = {};
    const std::size_t entries = std::min<std::size_t>(paletteEntries, kC8PaletteEntries);
    for (std::size_t i = 0; i < entries; ++i) colors[i] = FromRgb5A3(Be16(palette + 2 * i));
    DecodeBlocks(e.info, width, height, src, rgbaOut, C8Block{colors});
    return true;
}

bool DecodeTextureMip(TexFormat format, uint16_t width, uint16_t height, uint32_t level, const uint8_t* src,
                      std::size_t srcBytes, uint32_t* rgbaOut) {
    if (width == 0 || height == 0) {
        Refuse(format, width, height, srcBytes, "empty texture");
        return false;
    }
    const TexMipLevel mip = GetTexMipLevel(width, height, format, level);
    if (mip.offset > srcBytes || (mip.bytes > 0 && srcBytes - mip.offset < mip.bytes)) {
        Refuse(format, width, height, srcBytes, "the mip chain runs past the buffer");
        return false;
    }
    return DecodeTexture(format, mip.width, mip.height, src ? src + mip.offset : nullptr,
                         srcBytes - mip.offset, rgbaOut);
}

} // namespace host::gx
