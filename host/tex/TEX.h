// Texture palette files (".tpl"): several textures, each an image with its own header and, for the
// colour-indexed formats, a colour table, in one file read from the disc. The file's layout,
// big-endian throughout:
//
//   0   magic 0x0020AF30, texture count (u32), offset of the texture table (u32; 12)
//   table   per texture: image header offset, palette header offset (u32 each; 0 for none)
//   image header (36 bytes): height (u16), width (u16), format (u32), data offset (u32), wrap s,
//           wrap t, minifying filter, magnifying filter (u32 each), LOD bias (f32), edge LOD,
//           minimum LOD, maximum LOD, a spare byte (u8 each)
//   palette header (12 bytes): entry count (u16), two spare bytes, entry format (u32), data
//           offset (u32)
//   data    images and palettes, each at an offset that is a multiple of 32
//
// The loader keeps the file's bytes and hands out their image and palette data where they lie, so
// the data a caller copies are the file's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::tex {

constexpr uint32_t kTplMagic = 0x0020AF30;
constexpr uint32_t kTplHeaderBytes = 12;
constexpr uint32_t kTplTableEntryBytes = 8;
constexpr uint32_t kTplImageHeaderBytes = 36;
constexpr uint32_t kTplPaletteHeaderBytes = 12;
constexpr uint32_t kTplDataAlign = 32;
// Palette entry formats; the loader takes RGB5A3, the one the graphics stand-in decodes.
constexpr uint32_t kTplPaletteRgb5A3 = 2;

// One texture's image: its header fields, and its data inside the loaded file.
struct TEXHeader {
    uint16_t height = 0;
    uint16_t width = 0;
    uint32_t format = 0; // host::gx::TexFormat's codes
    const uint8_t* data = nullptr;
    uint32_t dataBytes = 0; // every level the header gives (minimum to maximum LOD)
    uint32_t wrapS = 0;
    uint32_t wrapT = 0;
    uint32_t minFilter = 0;
    uint32_t magFilter = 0;
    float lodBias = 0;
    uint8_t edgeLodEnable = 0;
    uint8_t minLod = 0;
    uint8_t maxLod = 0;
};

// A colour table: numEntries big-endian entries of `format` inside the loaded file.
struct CLUTHeader {
    uint16_t numEntries = 0;
    uint32_t format = 0;
    const uint8_t* data = nullptr;
};

// Texture i of a file: its image, and its colour table (null for a texture without one). Textures
// whose table entries name one palette header share one CLUTHeader.
struct TEXDescriptor {
    const TEXHeader* textureHeader = nullptr;
    const CLUTHeader* clutHeader = nullptr;
};

struct TEXPalette; // a loaded file

// Loads the file at `path` on the disc. Every offset, count and size is checked against the file's
// length before it is used: a missing file, or one that is not a texture palette file this loader
// can read, gives null with one message naming the file and the fault.
TEXPalette* TEXGetPalette(const char* path);
// Texture i; null for a null palette or an index outside the count. Valid until the palette is
// released.
const TEXDescriptor* TEXGet(const TEXPalette* palette, uint32_t i);
// Frees the loaded file and sets *palette to null; does nothing for null or a null *palette.
void TEXReleasePalette(TEXPalette** palette);

} // namespace host::tex
