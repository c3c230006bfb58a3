// The console's texture formats: their codes, the byte sizes of their tiled images and mip
// chains, and decoding of a tiled image into plain RGBA for the back end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::gx {

// Format codes as the graphics processor numbers them. The first group can be sampled and
// decoded; the copy-only group names destinations of frame-buffer copies into textures (their
// images stay with the back end, but their sizes are the console's).
enum class TexFormat : uint32_t {
    I4 = 0x0,
    I8 = 0x1,
    IA4 = 0x2,
    IA8 = 0x3,
    RGB565 = 0x4,
    RGB5A3 = 0x5,
    RGBA8 = 0x6,
    C8 = 0x9, // colour-indexed: 8-bit indices into a palette (DecodeTextureC8)
    CMPR = 0xE,

    // Copy-only formats.
    Z8 = 0x11,
    Z16 = 0x13,
    Z24X8 = 0x16,
    CopyR4 = 0x20,
    CopyRA4 = 0x22,
    CopyRA8 = 0x23,
    CopyA8 = 0x27,
    CopyR8 = 0x28,
    CopyG8 = 0x29,
    CopyB8 = 0x2A,
    CopyRG8 = 0x2B,
    CopyGB8 = 0x2C,
    CopyZ4 = 0x30,
    CopyZ8M = 0x39,
    CopyZ8L = 0x3A,
    CopyZ16L = 0x3C,
};

// Block geometry of a format: images are stored as whole blocks of blockWidth x blockHeight
// texels, blockBytes each (32, or 64 for the two 32-bit formats), blocks in row-major order.
struct TexFormatInfo {
    uint8_t blockWidth;
    uint8_t blockHeight;
    uint8_t blockBytes;
    bool decodable; // a sampled format DecodeTexture understands
    bool indexed;   // a colour-indexed format, decoded with its palette by DecodeTextureC8
};

// Null for a code that is not a texture or copy format.
const TexFormatInfo* GetTexFormatInfo(TexFormat format);

// Bytes of one level of width x height texels: whole blocks. 0 for an unknown format.
uint32_t TexLevelBytes(uint16_t width, uint16_t height, TexFormat format);

// The console's buffer size for a texture: one level when mipmap is false; otherwise the levels
// summed from the top, each half the size of the one before (never below 1), until maxLod
// levels are counted or the 1x1 level is included. 0 for an unknown format.
uint32_t TexBufferSize(uint16_t width, uint16_t height, TexFormat format, bool mipmap, uint8_t maxLod);

// Where level `level` of a mip chain lies in the image and how big it is.
struct TexMipLevel {
    uint16_t width;
    uint16_t height;
    uint32_t offset; // bytes from the start of the image (the sum of the levels above)
    uint32_t bytes;  // TexLevelBytes of this level
};
// Level 0 is the top. Levels past the 1x1 one keep being 1x1, as the halving rule gives.
TexMipLevel GetTexMipLevel(uint16_t width, uint16_t height, TexFormat format, uint32_t level);

// Decodes one level of width x height texels from its tiled image into rgbaOut (width x height
// texels, row by row, each uint32_t holding the bytes R, G, B, A in memory order). The image
// must hold the level's whole blocks (TexLevelBytes); a shorter buffer, an empty size, a
// copy-only or unknown format is refused with one message and nothing is written.
bool DecodeTexture(TexFormat format, uint16_t width, uint16_t height, const uint8_t* src,
                   std::size_t srcBytes, uint32_t* rgbaOut);

// Palette entries are big-endian 16-bit RGB5A3 colours, as the colour-indexed formats use them.
constexpr uint32_t kC8PaletteEntries = 256; // every index an 8-bit texel can hold

// The colour of one RGB5A3 value, as the decoders write it.
uint32_t Rgb5A3Color(uint16_t value);

// Decodes one level of a C8 image (8 x 4 tiles of 8-bit indices) with its palette of
// paletteEntries RGB5A3 entries, as DecodeTexture does other formats. An index at or past the
// palette's entries decodes as transparent black: the palette is never read past its end (a null
// palette with entries is refused, with the refusals of DecodeTexture).
bool DecodeTextureC8(uint16_t width, uint16_t height, const uint8_t* src, std::size_t srcBytes,
                     const uint8_t* palette, std::size_t paletteEntries, uint32_t* rgbaOut);

// Decodes level `level` of a mip chain whose top level is width x height; src is the start of
// the chain and srcBytes its size. rgbaOut receives the level's texels (GetTexMipLevel gives
// its size). Refused as DecodeTexture when the chain down to that level does not fit.
bool DecodeTextureMip(TexFormat format, uint16_t width, uint16_t height, uint32_t level, const uint8_t* src,
                      std::size_t srcBytes, uint32_t* rgbaOut);

} // namespace host::gx
