// The ".gct" console texture file: its header, where its images lie, and the ".gct" row of the
// surface-loader table.
//
// Layout (every word a 32-bit big-endian integer, read as it lies):
//   4 bytes at 0x00: width in texels
//   4 bytes at 0x04: height in texels
//   4 bytes at 0x08: mip level count; the texture is mip-mapped when it is greater than 1
//   4 bytes at 0x0C: colour texture format code
//   4 bytes at 0x10: alpha texture format code, or 0xFFFFFFFF when there is no alpha image
//  12 bytes at 0x14: unused (written as zero)
//  from 0x20:        the colour image in the tiled layout of its format, top level first, then
//                    every lower level (half width and height, integer division) down to the
//                    level where both reach 0; then the alpha image, laid out the same way in the
//                    alpha format, when there is one.
// A file whose name begins with "nm_" holds exactly the levels it uses: when it is not
// mip-mapped, its images are the top levels only, the alpha image right after the colour one.
//
// Level sizes: a CMPR level is width x height / 2 bytes but at least 32; every other format's
// level is its whole tiles (TexLevelBytes), its chain the console's buffer size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct KedoPixelFormat;

// The header's fields as read.
struct GCT_HEADER {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levelCount = 0;
    uint32_t colorFormat = 0;
    uint32_t alphaFormat = 0;

    bool HasAlpha() const;
    bool MipMapped() const { return levelCount > 1; }
};

// Where a loader finds the images: byte offsets from the start of the file and byte counts.
struct GCT_LAYOUT {
    bool mipMapped = false; // the images read are whole mip chains
    uint32_t colorOffset = 0;
    uint32_t colorBytes = 0;
    uint32_t alphaOffset = 0;
    uint32_t alphaBytes = 0; // 0 without an alpha image
};

struct GCT_BITMAP {
    static constexpr int kHeaderBytes = 32;
    static constexpr uint32_t kNoAlpha = 0xFFFFFFFFu;
    // The largest texture the graphics processor samples.
    static constexpr uint32_t kMaxSize = 1024;

    // Width and height from the header, true; 0, 0 and false when the file cannot be opened or is
    // shorter than its header.
    static bool GetDimension(const char* name, int& width, int& height);
    // Copies everything after the header, as it lies, into buffer, which holds pitch x height
    // bytes; a longer body is cut to fit, with a message. True, or false when the file cannot be
    // opened or there is an image but no buffer room at all. Sets none of its other outputs.
    static bool Load(const char* name, unsigned char* buffer, int pitch, int& width, int& height,
                     KedoPixelFormat& format, bool& mipMapped);

    // Reads and checks the header: both sizes from 1 to kMaxSize, a colour format the console
    // samples, and an alpha format that is one too or kNoAlpha. False with a message in `error`.
    static bool ReadHeader(const uint8_t* bytes, std::size_t size, GCT_HEADER& header, std::string& error);
    // Writes the 32-byte header (unused bytes zero).
    static void WriteHeader(const GCT_HEADER& header, uint8_t* out);

    // True when the file name (after any folders) begins with "nm_".
    static bool IsExactLevelsName(const char* name);

    // Bytes of one level in the file's rule (see the top of the file); 0 for a format that is not
    // sampled.
    static uint32_t LevelBytes(uint32_t width, uint32_t height, uint32_t format);
    // Bytes of an image: the top level alone, or the whole chain when mipMapped.
    static uint32_t ImageBytes(uint32_t width, uint32_t height, uint32_t format, bool mipMapped);
    // Number of levels of a whole chain: down to the level where width and height both reach 0.
    static uint32_t ChainLevels(uint32_t width, uint32_t height);

    // Where the images lie for a loader that uses mip maps when `useMips` and the header asks for
    // them. A loader that does not use them reads the top levels and steps over the lower colour
    // levels the file holds (none in an "nm_" file that is not mip-mapped). Checks every offset
    // and count against fileSize; false with a message when the file is too short for them.
    static bool GetLayout(const GCT_HEADER& header, bool exactLevels, bool useMips, std::size_t fileSize,
                          GCT_LAYOUT& layout, std::string& error);

    // The whole check of a file held in memory: header, and every image that any loader may read
    // (the colour and alpha images with all the levels the file holds) inside the bytes. Also
    // refuses CMPR images whose levels under the file's rule are smaller than their tiles (sizes
    // whose levels are more than twice as wide as high or the reverse, below 8 texels), which no
    // loader could decode. `name` decides the "nm_" rule.
    static bool Validate(const uint8_t* bytes, std::size_t size, const char* name, GCT_HEADER& header,
                         std::string& error);

    // Offset and size of level `level` of an image of that top size and format, relative to the
    // start of the image (the sum of the levels above it, in the file's rule).
    static void LevelSpan(uint32_t width, uint32_t height, uint32_t format, uint32_t level, uint32_t& offset,
                          uint32_t& bytes);
};
