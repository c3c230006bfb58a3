#include "host/gx/TexFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using host::gx::TexFormat;

// A texel as DecodeTexture writes it: the bytes R, G, B, A in memory order.
uint32_t Px(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

std::string Show(uint32_t texel) {
    uint8_t b[4];
    std::memcpy(b, &texel, 4);
    return std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(b[2]) + "," +
           std::to_string(b[3]);
}

constexpr uint32_t kUntouched = 0xDEADBEEF;

// Decodes one level into a buffer with a guard after the last texel.
std::vector<uint32_t> Decode(TexFormat format, int width, int height, const std::vector<uint8_t>& src,
                             bool* ok = nullptr) {
    std::vector<uint32_t> out(static_cast<std::size_t>(width) * height + 1, kUntouched);
    const bool decoded =
        host::gx::DecodeTexture(format, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                                src.data(), src.size(), out.data());
    if (ok) *ok = decoded;
    EXPECT_EQ(out.back(), kUntouched) << "wrote past the level";
    out.pop_back();
    return out;
}

void PutBe16(std::vector<uint8_t>& v, std::size_t at, uint16_t value) {
    v[at] = static_cast<uint8_t>(value >> 8);
    v[at + 1] = static_cast<uint8_t>(value);
}

TEST(TexFormat, DecodesEachFormatsTexels) {
    struct Texel {
        int x, y;
        uint32_t rgba;
    };
    struct Case {
        const char* name;
        TexFormat format;
        int width, height;
        std::vector<std::pair<std::size_t, uint8_t>> bytes; // (offset, value); the rest is 0
        std::vector<Texel> expected;
    };
    const Case cases[] = {
        // Two texels a byte, the left one in the high nibble; 4 bits widen by x * 0x11 and the
        // intensity is the alpha as well.
        {"I4",
         TexFormat::I4,
         8,
         8,
         {{0, 0x1F}, {31, 0xA5}},
         {{0, 0, Px(0x11, 0x11, 0x11, 0x11)},
          {1, 0, Px(255, 255, 255, 255)},
          {6, 7, Px(0xAA, 0xAA, 0xAA, 0xAA)},
          {7, 7, Px(0x55, 0x55, 0x55, 0x55)}}},
        // 8 x 4 texels, a byte each, row by row.
        {"I8",
         TexFormat::I8,
         8,
         4,
         {{19, 133}, {31, 7}},
         {{3, 2, Px(133, 133, 133, 133)}, {7, 3, Px(7, 7, 7, 7)}}},
        // Alpha in the high nibble.
        {"IA4",
         TexFormat::IA4,
         8,
         4,
         {{9, 0x3C}},
         {{1, 1, Px(0xCC, 0xCC, 0xCC, 0x33)}, {0, 0, Px(0, 0, 0, 0)}}},
        // Alpha byte, then intensity.
        {"IA8", TexFormat::IA8, 4, 4, {{30, 0x80}, {31, 0x40}}, {{3, 3, Px(0x40, 0x40, 0x40, 0x80)}}},
        // 5 and 6 bits widen by repeating their top bits: 16 -> 132, 32 -> 130.
        {"RGB565",
         TexFormat::RGB565,
         4,
         4,
         {{0, 0xF8}, {2, 0x07}, {3, 0xE0}, {4, 0x00}, {5, 0x1F}, {6, 0x84}, {7, 0x10}},
         {{0, 0, Px(255, 0, 0, 255)},
          {1, 0, Px(0, 255, 0, 255)},
          {2, 0, Px(0, 0, 255, 255)},
          {3, 0, Px(132, 130, 132, 255)}}},
        // Top bit set: 5-5-5 opaque. Clear: 3-bit alpha ((a << 5) | (a << 2) | (a >> 1)) and 4-4-4.
        {"RGB5A3",
         TexFormat::RGB5A3,
         4,
         4,
         {{0, 0xFC}, {1, 0x00}, {2, 0x7A}, {3, 0xBC}, {4, 0x12}, {5, 0x34}, {8, 0x83}, {9, 0xE0}},
         {{0, 0, Px(255, 0, 0, 255)},
          {1, 0, Px(0xAA, 0xBB, 0xCC, 255)},
          {2, 0, Px(0x22, 0x33, 0x44, 36)},
          {3, 0, Px(0, 0, 0, 0)},
          {0, 1, Px(0, 255, 0, 255)}}},
        // Alpha-red pairs of the 16 texels, then green-blue pairs: texel 5 is (1, 1).
        {"RGBA8",
         TexFormat::RGBA8,
         4,
         4,
         {{10, 0x11}, {11, 0x22}, {42, 0x33}, {43, 0x44}, {62, 0x55}, {63, 0x66}},
         {{1, 1, Px(0x22, 0x33, 0x44, 0x11)}, {3, 3, Px(0, 0x55, 0x66, 0)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> src(host::gx::TexLevelBytes(static_cast<uint16_t>(c.width),
                                                         static_cast<uint16_t>(c.height), c.format));
        for (auto [at, value] : c.bytes) src[at] = value;
        bool ok = false;
        const std::vector<uint32_t> out = Decode(c.format, c.width, c.height, src, &ok);
        ASSERT_TRUE(ok);
        for (const Texel& t : c.expected) {
            EXPECT_EQ(Show(out[t.y * c.width + t.x]), Show(t.rgba)) << "texel " << t.x << "," << t.y;
        }
    }
}

// One 8x8 CMPR tile whose top-left sub-block holds c0, c1 and one row of indices 0, 1, 2, 3.
std::vector<uint32_t> DecodeCmprRow(uint16_t c0, uint16_t c1) {
    std::vector<uint8_t> src(32);
    PutBe16(src, 0, c0);
    PutBe16(src, 2, c1);
    src[4] = 0x1B; // indices 0, 1, 2, 3, leftmost in the top bits
    const std::vector<uint32_t> out = Decode(TexFormat::CMPR, 8, 8, src);
    return {out[0], out[1], out[2], out[3]};
}

TEST(TexFormat, CmprFourColourBlockBlendsFiveEighthsAndThreeEighths) {
    // Red 0xF800 > blue 0x001F: (5 * 255 + 3 * 0) / 8 = 159, (3 * 255) / 8 = 95.
    const std::vector<uint32_t> row = DecodeCmprRow(0xF800, 0x001F);
    EXPECT_EQ(Show(row[0]), Show(Px(255, 0, 0, 255)));
    EXPECT_EQ(Show(row[1]), Show(Px(0, 0, 255, 255)));
    EXPECT_EQ(Show(row[2]), Show(Px(159, 0, 95, 255)));
    EXPECT_EQ(Show(row[3]), Show(Px(95, 0, 159, 255)));
    // Mid greys: c0 = (16, 32, 16) widens to (132, 130, 132), c1 = (8, 16, 8) to (66, 65, 66).
    // (5 * 132 + 3 * 66) / 8 = 107, (5 * 130 + 3 * 65) / 8 = 105; (3 * 132 + 5 * 66) / 8 = 90,
    // (3 * 130 + 5 * 65) / 8 = 89.
    const std::vector<uint32_t> grey = DecodeCmprRow(0x8410, 0x4208);
    EXPECT_EQ(Show(grey[2]), Show(Px(107, 105, 107, 255)));
    EXPECT_EQ(Show(grey[3]), Show(Px(90, 89, 90, 255)));
}

TEST(TexFormat, CmprThreeColourBlockWhenC0NotAboveC1) {
    // Blue 0x001F < red 0xF800: colour 2 is the truncated average, index 3 the same, transparent.
    const std::vector<uint32_t> row = DecodeCmprRow(0x001F, 0xF800);
    EXPECT_EQ(Show(row[0]), Show(Px(0, 0, 255, 255)));
    EXPECT_EQ(Show(row[1]), Show(Px(255, 0, 0, 255)));
    EXPECT_EQ(Show(row[2]), Show(Px(127, 0, 127, 255)));
    EXPECT_EQ(Show(row[3]), Show(Px(127, 0, 127, 0)));
    // Equal colours are the three-colour mode too.
    const std::vector<uint32_t> same = DecodeCmprRow(0x07E0, 0x07E0);
    EXPECT_EQ(Show(same[2]), Show(Px(0, 255, 0, 255)));
    EXPECT_EQ(Show(same[3]), Show(Px(0, 255, 0, 0)));
}

// A CMPR image whose every 4x4 sub-block is one solid colour (c0 = colour + 1, c1 = colour, all
// indices 0), the colour numbering the sub-blocks in storage order.
std::vector<uint8_t> SolidCmprImage(int width, int height) {
    std::vector<uint8_t> src(host::gx::TexLevelBytes(static_cast<uint16_t>(width),
                                                     static_cast<uint16_t>(height), TexFormat::CMPR));
    for (std::size_t sub = 0; sub < src.size() / 8; ++sub) {
        PutBe16(src, sub * 8, static_cast<uint16_t>(sub + 1));
        PutBe16(src, sub * 8 + 2, static_cast<uint16_t>(sub));
    }
    return src;
}

// The colour c0 = n + 1 stands for, widened from 5-6-5 (only the blue and green fields are used).
uint32_t SolidCmprColour(uint32_t n) {
    const uint32_t c = n + 1;
    const uint32_t g = (c >> 5) & 0x3F, b = c & 0x1F;
    return Px(0, static_cast<uint8_t>((g << 2) | (g >> 4)), static_cast<uint8_t>((b << 3) | (b >> 2)), 255);
}

TEST(TexFormat, CmprTilesHoldFourSubBlocksInReadingOrderAtAnySize) {
    const std::pair<int, int> sizes[] = {{1, 1}, {4, 4}, {5, 3}, {8, 8}, {12, 4}, {13, 9}, {16, 16}};
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const int tilesX = (width + 7) / 8;
        bool ok = false;
        const std::vector<uint32_t> out =
            Decode(TexFormat::CMPR, width, height, SolidCmprImage(width, height), &ok);
        ASSERT_TRUE(ok);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int tile = (y / 8) * tilesX + x / 8;
                const int sub = ((y % 8) / 4) * 2 + (x % 8) / 4; // top-left, top-right, bottom-left, ...
                ASSERT_EQ(Show(out[y * width + x]), Show(SolidCmprColour(tile * 4 + sub))) << x << "," << y;
            }
        }
    }
}

// Byte k of the image is k & 0xFF, so every texel names the bytes it came from.
std::vector<uint8_t> CountingImage(TexFormat format, int width, int height) {
    std::vector<uint8_t> src(
        host::gx::TexLevelBytes(static_cast<uint16_t>(width), static_cast<uint16_t>(height), format));
    for (std::size_t k = 0; k < src.size(); ++k) src[k] = static_cast<uint8_t>(k);
    return src;
}

TEST(TexFormat, WalksBlocksRowMajorAndClipsPartialBlocks) {
    const std::pair<int, int> sizes[] = {{1, 1}, {5, 3}, {8, 4}, {9, 5}, {3, 9}, {17, 13}};
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        // I8: 8x4 blocks of 32 bytes, texels row by row within a block.
        {
            const std::vector<uint8_t> src = CountingImage(TexFormat::I8, width, height);
            const std::vector<uint32_t> out = Decode(TexFormat::I8, width, height, src);
            const int blocksX = (width + 7) / 8;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const uint8_t i = src[((y / 4) * blocksX + x / 8) * 32 + (y % 4) * 8 + x % 8];
                    ASSERT_EQ(Show(out[y * width + x]), Show(Px(i, i, i, i))) << x << "," << y;
                }
            }
        }
        // RGBA8: 4x4 blocks of 64 bytes, alpha-red pairs then green-blue pairs.
        {
            const std::vector<uint8_t> src = CountingImage(TexFormat::RGBA8, width, height);
            const std::vector<uint32_t> out = Decode(TexFormat::RGBA8, width, height, src);
            const int blocksX = (width + 3) / 4;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const uint8_t* block = &src[((y / 4) * blocksX + x / 4) * 64];
                    const int i = (y % 4) * 4 + x % 4;
                    ASSERT_EQ(Show(out[y * width + x]),
                              Show(Px(block[2 * i + 1], block[32 + 2 * i], block[33 + 2 * i], block[2 * i])))
                        << x << "," << y;
                }
            }
        }
        // I4: 8x8 blocks of 32 bytes, two texels a byte.
        {
            const std::vector<uint8_t> src = CountingImage(TexFormat::I4, width, height);
            const std::vector<uint32_t> out = Decode(TexFormat::I4, width, height, src);
            const int blocksX = (width + 7) / 8;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const uint8_t byte = src[((y / 8) * blocksX + x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2];
                    const uint8_t i = static_cast<uint8_t>(((x % 2) ? (byte & 0xF) : (byte >> 4)) * 0x11);
                    ASSERT_EQ(Show(out[y * width + x]), Show(Px(i, i, i, i))) << x << "," << y;
                }
            }
        }
    }
}

TEST(TexFormat, BufferSizesAreWholeBlocksSummedDownTheChain) {
    struct Case {
        int width, height;
        TexFormat format;
        bool mipmap;
        int maxLod;
        uint32_t bytes;
    };
    const Case cases[] = {
        // Mip-mapped CMPR colour maps as the texture pager sizes them.
        {256, 256, TexFormat::CMPR, true, 10, 43776},
        {128, 128, TexFormat::CMPR, true, 10, 11008},
        {64, 64, TexFormat::CMPR, true, 10, 2816},
        {512, 512, TexFormat::CMPR, true, 100, 174848},
        {256, 256, TexFormat::CMPR, false, 0, 32768},
        // One level: whole blocks of 32 bytes (64 for RGBA8 and Z24X8).
        {1, 1, TexFormat::I4, false, 0, 32},
        {1, 1, TexFormat::RGBA8, false, 0, 64},
        {5, 3, TexFormat::RGB565, false, 0, 64},
        {9, 5, TexFormat::I8, false, 0, 128},
        {9, 5, TexFormat::IA4, false, 0, 128},
        {9, 5, TexFormat::IA8, false, 0, 3 * 2 * 32},
        {9, 9, TexFormat::CMPR, false, 0, 128},
        {640, 480, TexFormat::RGB5A3, false, 0, 640 * 480 * 2},
        {640, 480, TexFormat::RGBA8, false, 0, 640 * 480 * 4},
        // Chains: 8x8, 4x4, 2x2, 1x1 RGBA8 blocks; cut short by maxLod.
        {8, 8, TexFormat::RGBA8, true, 10, 256 + 64 + 64 + 64},
        {8, 8, TexFormat::RGBA8, true, 2, 256 + 64},
        {8, 8, TexFormat::RGBA8, true, 1, 256},
        // A narrow chain keeps the short side at 1: 16x2, 8x1, 4x1, 2x1, 1x1.
        {16, 2, TexFormat::I8, true, 10, 64 + 32 + 32 + 32 + 32},
        // Copy destinations.
        {320, 240, TexFormat::CopyG8, false, 0, 320 * 240},
        {64, 64, TexFormat::Z24X8, false, 0, 64 * 64 * 4},
        {10, 10, TexFormat::CopyR4, false, 0, 4 * 32},
        // Not a format; a size beyond 32 bits is not wrapped to a small one.
        {16, 16, static_cast<TexFormat>(0x7), false, 0, 0},
        {65535, 65535, TexFormat::RGBA8, false, 0, UINT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::gx::TexBufferSize(static_cast<uint16_t>(c.width), static_cast<uint16_t>(c.height),
                                          c.format, c.mipmap, static_cast<uint8_t>(c.maxLod)),
                  c.bytes)
            << c.width << "x" << c.height << " format " << static_cast<uint32_t>(c.format) << " mip "
            << c.mipmap << " maxLod " << c.maxLod;
    }
}

TEST(TexFormat, MipLevelsLieOneAfterAnother) {
    const struct {
        uint32_t level;
        host::gx::TexMipLevel expected;
    } cases[] = {
        {0, {8, 8, 0, 256}},
        {1, {4, 4, 256, 64}},
        {3, {1, 1, 384, 64}},
        {5, {1, 1, 512, 64}},
        {1000000, {1, 1, 384 + (1000000 - 3) * 64u, 64}},
    };
    for (const auto& c : cases) {
        const host::gx::TexMipLevel m = host::gx::GetTexMipLevel(8, 8, TexFormat::RGBA8, c.level);
        EXPECT_EQ(m.width, c.expected.width) << c.level;
        EXPECT_EQ(m.height, c.expected.height) << c.level;
        EXPECT_EQ(m.offset, c.expected.offset) << c.level;
        EXPECT_EQ(m.bytes, c.expected.bytes) << c.level;
    }
}

TEST(TexFormat, DecodesEachLevelOfAChain) {
    // RGB565 8x8 chain, each level one colour: red, green, blue, white.
    const uint16_t colours[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    const uint32_t expected[] = {Px(255, 0, 0, 255), Px(0, 255, 0, 255), Px(0, 0, 255, 255),
                                 Px(255, 255, 255, 255)};
    std::vector<uint8_t> chain(host::gx::TexBufferSize(8, 8, TexFormat::RGB565, true, 10));
    ASSERT_EQ(chain.size(), 128u + 32 + 32 + 32);
    for (uint32_t level = 0; level < 4; ++level) {
        const host::gx::TexMipLevel m = host::gx::GetTexMipLevel(8, 8, TexFormat::RGB565, level);
        for (uint32_t at = m.offset; at < m.offset + m.bytes; at += 2) PutBe16(chain, at, colours[level]);
    }
    for (uint32_t level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        const int size = 8 >> level;
        std::vector<uint32_t> out(static_cast<std::size_t>(size) * size + 1, kUntouched);
        ASSERT_TRUE(host::gx::DecodeTextureMip(TexFormat::RGB565, 8, 8, level, chain.data(), chain.size(),
                                               out.data()));
        EXPECT_EQ(out.back(), kUntouched);
        for (int i = 0; i < size * size; ++i) ASSERT_EQ(Show(out[i]), Show(expected[level]));
    }
    // The last level one byte short of the chain is refused; the levels above still decode.
    uint32_t one = kUntouched;
    EXPECT_FALSE(
        host::gx::DecodeTextureMip(TexFormat::RGB565, 8, 8, 3, chain.data(), chain.size() - 1, &one));
    EXPECT_EQ(one, kUntouched);
    uint32_t four[4];
    EXPECT_TRUE(host::gx::DecodeTextureMip(TexFormat::RGB565, 8, 8, 2, chain.data(), chain.size() - 1, four));
    // A level far past the chain's end is refused, not walked or wrapped.
    EXPECT_FALSE(
        host::gx::DecodeTextureMip(TexFormat::RGB565, 8, 8, 0xFFFFFFFF, chain.data(), chain.size(), &one));
}

TEST(TexFormat, RefusesImagesThatRunPastTheBufferWithOneMessage) {
    const TexFormat formats[] = {TexFormat::I4,     TexFormat::I8,     TexFormat::IA4,   TexFormat::IA8,
                                 TexFormat::RGB565, TexFormat::RGB5A3, TexFormat::RGBA8, TexFormat::CMPR};
    for (TexFormat format : formats) {
        for (auto [width, height] : {std::pair{1, 1}, std::pair{13, 7}, std::pair{64, 32}}) {
            SCOPED_TRACE(std::to_string(static_cast<uint32_t>(format)) + " " + std::to_string(width) + "x" +
                         std::to_string(height));
            const uint32_t need =
                host::gx::TexLevelBytes(static_cast<uint16_t>(width), static_cast<uint16_t>(height), format);
            // Exactly the level's bytes on the heap: the sanitizer catches any read past them.
            std::vector<uint8_t> src(need, 0x5A);
            bool ok = false;
            Decode(format, width, height, src, &ok);
            EXPECT_TRUE(ok);
            src.pop_back();
            testing::internal::CaptureStderr();
            const std::vector<uint32_t> out = Decode(format, width, height, src, &ok);
            Decode(format, width, height, src, &ok); // asked again (every frame): not repeated
            const std::string messages = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(ok);
            EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint32_t t) { return t == kUntouched; }));
        }
    }
}

TEST(TexFormat, RefusesWhatCannotBeDecoded) {
    std::vector<uint8_t> src(4096);
    uint32_t out[16];
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host::gx::DecodeTexture(static_cast<TexFormat>(0x7), 4, 4, src.data(), src.size(), out));
    EXPECT_FALSE(host::gx::DecodeTexture(TexFormat::CopyG8, 4, 4, src.data(), src.size(), out));
    EXPECT_FALSE(host::gx::DecodeTexture(TexFormat::I8, 0, 4, src.data(), src.size(), out));
    EXPECT_FALSE(host::gx::DecodeTexture(TexFormat::I8, 4, 4, nullptr, src.size(), out));
    EXPECT_FALSE(host::gx::DecodeTextureMip(TexFormat::I8, 4, 0, 1, src.data(), src.size(), out));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 5) << messages;
}

TEST(TexFormat, FormatTableGivesBlockGeometry) {
    const struct {
        TexFormat format;
        int w, h, bytes;
        bool decodable;
    } cases[] = {
        {TexFormat::I4, 8, 8, 32, true},      {TexFormat::I8, 8, 4, 32, true},
        {TexFormat::IA4, 8, 4, 32, true},     {TexFormat::IA8, 4, 4, 32, true},
        {TexFormat::RGB565, 4, 4, 32, true},  {TexFormat::RGB5A3, 4, 4, 32, true},
        {TexFormat::RGBA8, 4, 4, 64, true},   {TexFormat::CMPR, 8, 8, 32, true},
        {TexFormat::CopyG8, 8, 4, 32, false}, {TexFormat::Z24X8, 4, 4, 64, false},
        {TexFormat::C8, 8, 4, 32, false},
    };
    for (const auto& c : cases) {
        const host::gx::TexFormatInfo* info = host::gx::GetTexFormatInfo(c.format);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->blockWidth, c.w);
        EXPECT_EQ(info->blockHeight, c.h);
        EXPECT_EQ(info->blockBytes, c.bytes);
        EXPECT_EQ(info->decodable, c.decodable);
        EXPECT_EQ(info->indexed, c.format == TexFormat::C8);
    }
    EXPECT_EQ(host::gx::GetTexFormatInfo(static_cast<TexFormat>(0x8)), nullptr);
}

// C8: 8 x 4 tiles of indices into a palette of big-endian RGB5A3 entries. A 10 x 5 image has
// 2 x 2 tiles, the right and bottom ones cut by the edges.
TEST(TexFormat, DecodesColourIndexedTexelsThroughTheirPalette) {
    std::vector<uint8_t> palette(4 * 2);
    PutBe16(palette, 0, 0xFC00); // opaque red
    PutBe16(palette, 2, 0x7ABC); // 3-bit alpha 7 with 4-4-4 colour
    PutBe16(palette, 4, 0x3123); // translucent
    PutBe16(palette, 6, 0x83E0); // opaque green
    std::vector<uint8_t> src(host::gx::TexLevelBytes(10, 5, TexFormat::C8));
    ASSERT_EQ(src.size(), 4u * 32);
    src[0] = 1;          // (0, 0)
    src[7] = 2;          // (7, 0)
    src[8] = 3;          // (0, 1)
    src[32 + 1] = 3;     // (9, 0): second tile, second texel
    src[64] = 200;       // (0, 4): an index past the palette
    src[96 + 8 + 1] = 2; // (9, 5) lies past the bottom edge: not decoded
    std::vector<uint32_t> out(10 * 5 + 1, kUntouched);
    ASSERT_TRUE(host::gx::DecodeTextureC8(10, 5, src.data(), src.size(), palette.data(), 4, out.data()));
    EXPECT_EQ(out.back(), kUntouched) << "wrote past the level";
    const struct {
        int x, y;
        uint32_t rgba;
    } expected[] = {
        {0, 0, Px(0xAA, 0xBB, 0xCC, 255)}, {7, 0, Px(0x11, 0x22, 0x33, 109)}, {0, 1, Px(0, 255, 0, 255)},
        {9, 0, Px(0, 255, 0, 255)},        {1, 0, Px(255, 0, 0, 255)},        {0, 4, Px(0, 0, 0, 0)},
        {9, 4, Px(255, 0, 0, 255)},
    };
    for (const auto& t : expected)
        EXPECT_EQ(Show(out[t.y * 10 + t.x]), Show(t.rgba)) << "texel " << t.x << "," << t.y;
}

TEST(TexFormat, RefusesColourIndexedImagesItCannotDecodeWithOneMessageEach) {
    const std::vector<uint8_t> palette(512, 0x80);
    const std::vector<uint8_t> src(host::gx::TexLevelBytes(16, 8, TexFormat::C8));
    std::vector<uint32_t> out(16 * 8, kUntouched);
    testing::internal::CaptureStderr();
    // Without its palette DecodeTexture cannot decode it; nor a short image, an empty one, or
    // one whose palette is missing.
    EXPECT_FALSE(host::gx::DecodeTexture(TexFormat::C8, 16, 8, src.data(), src.size(), out.data()));
    EXPECT_FALSE(
        host::gx::DecodeTextureC8(16, 8, src.data(), src.size() - 1, palette.data(), 256, out.data()));
    EXPECT_FALSE(host::gx::DecodeTextureC8(16, 0, src.data(), src.size(), palette.data(), 256, out.data()));
    // (A repeated refusal is said once: this one differs in size from the first.)
    EXPECT_FALSE(host::gx::DecodeTextureC8(16, 4, src.data(), src.size(), nullptr, 256, out.data()));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 4) << messages;
    EXPECT_NE(messages.find("palette"), std::string::npos) << messages;
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint32_t t) { return t == kUntouched; }));
}

} // namespace
