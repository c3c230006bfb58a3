// Pictures for the texture and terrain writers: RGBA images read from and written to PNG, grey
// samples of height maps, and the box filter that makes each mip level from the one above.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gctpack {

// width x height texels, row by row, 4 bytes each: red, green, blue, alpha.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
    uint8_t* At(uint32_t x, uint32_t y) { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

// The most pixels a picture the writers read may have (a 1024 x 1024 texture, an AI grid of
// 1,048,576 cells). The readers refuse a larger one from the size its header gives, before
// decoding: a small file may claim a picture of gigabytes.
constexpr uint64_t kMaxPicturePixels = 1048576;

// Any PNG as 8-bit RGBA. False with a message when it cannot be read or is too large.
bool ReadPng(const std::string& path, Image& image, std::string& error);
// A grey PNG (8 or 16 bits, with or without alpha) as 16-bit samples, 8-bit ones widened to
// v * 257. False with a message for any other kind, or one too large.
bool ReadGreyPng(const std::string& path, uint32_t& width, uint32_t& height, std::vector<uint16_t>& samples,
                 std::string& error);
// The writers put the file in place whole or not at all.
bool WritePng(const std::string& path, const Image& image, std::string& error);
// A grey PNG of 16 bits, or of 8 bits holding each sample's high byte.
bool WriteGreyPng(const std::string& path, uint32_t width, uint32_t height,
                  const std::vector<uint16_t>& samples, int bits, std::string& error);

// The next mip level: half the width and height (never below 1), each texel the rounded mean of
// the 2 x 2 texels above it (clamped at the edges).
Image HalveBox(const Image& image);

} // namespace gctpack
