// The texture writer: each format's encoder against the graphics stand-in's decoder, mip chains and
// alpha images laid out where the file's reader finds them, and the tool's refusals.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/texfile/GCT_BITMAP.h"
#include "host/gx/TexFormat.h"
#include "host/os/Endian.h"
#include "tools/RunTool_test.h"
#include "tools/gctpack_encode.h"

namespace {

using host::gx::TexFormat;

gctpack::Image Make(uint32_t w, uint32_t h, uint8_t (*texel)(uint32_t x, uint32_t y, int c)) {
    gctpack::Image image;
    image.width = w;
    image.height = h;
    image.rgba.resize(std::size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) image.At(x, y)[c] = texel(x, y, c);
    return image;
}

std::vector<uint8_t> Decode(TexFormat format, uint32_t w, uint32_t h, const uint8_t* bytes,
                            std::size_t size) {
    std::vector<uint32_t> texels(std::size_t(w) * h);
    EXPECT_TRUE(host::gx::DecodeTexture(format, uint16_t(w), uint16_t(h), bytes, size, texels.data()));
    std::vector<uint8_t> out(texels.size() * 4);
    std::memcpy(out.data(), texels.data(), out.size());
    return out;
}

// Largest difference per channel (red, green, blue, alpha) between a picture and its decoding.
std::array<int, 4> MaxError(const gctpack::Image& image, const std::vector<uint8_t>& decoded) {
    std::array<int, 4> worst{};
    for (std::size_t i = 0; i < image.rgba.size(); ++i)
        worst[i % 4] = std::max(worst[i % 4], std::abs(int(image.rgba[i]) - int(decoded[i])));
    return worst;
}

uint8_t Colourful(uint32_t x, uint32_t y, int c) {
    const uint8_t v[4] = {uint8_t(x * 13 + y * 3), uint8_t(y * 17 + 40), uint8_t((x ^ y) * 9),
                          uint8_t(x * 7 + y * 11)};
    return v[c];
}
uint8_t Grey(uint32_t x, uint32_t y, int c) {
    return c == 3 ? uint8_t(255 - x * 5) : uint8_t(x * 8 + y * 4);
}

TEST(GctEncode, EachFormatDecodesWithinItsError) {
    // Error bounds from the formats' precision: RGBA8 exact; RGB565 half a step of 5 or 6 bits;
    // I8 and IA8 exact for grey pictures; alpha dropped by the formats without it.
    struct Case {
        TexFormat format;
        uint8_t (*texel)(uint32_t, uint32_t, int);
        std::array<int, 4> bound;
        bool checkAlpha;
    } cases[] = {
        {TexFormat::RGBA8, Colourful, {0, 0, 0, 0}, true},
        {TexFormat::RGB565, Colourful, {4, 2, 4, 0}, false},
        // Translucent texels keep 4 bits of colour and 3 of alpha.
        {TexFormat::RGB5A3, Colourful, {8, 8, 8, 18}, true},
        {TexFormat::I8, Grey, {0, 0, 0, 0}, false},
        {TexFormat::IA8, Grey, {0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        for (const auto& size : {std::array<uint32_t, 2>{16, 8}, {8, 8}, {13, 7}, {1, 1}}) {
            SCOPED_TRACE(testing::Message()
                         << "format " << uint32_t(c.format) << " " << size[0] << " x " << size[1]);
            const gctpack::Image image = Make(size[0], size[1], c.texel);
            const std::vector<uint8_t> bytes = gctpack::EncodeLevel(image, c.format);
            ASSERT_EQ(bytes.size(), host::gx::TexLevelBytes(uint16_t(size[0]), uint16_t(size[1]), c.format));
            std::array<int, 4> error =
                MaxError(image, Decode(c.format, size[0], size[1], bytes.data(), bytes.size()));
            if (!c.checkAlpha) error[3] = 0;
            for (int ch = 0; ch < 4; ++ch) EXPECT_LE(error[ch], c.bound[ch]) << "channel " << ch;
        }
    }
}

// More colours than a C8 palette holds: one shared palette of 256 entries, every texel close to
// its colour.
TEST(GctEncode, C8QuantisesManyColoursToOnePalette) {
    const gctpack::Image a = Make(32, 32, [](uint32_t x, uint32_t y, int c) -> uint8_t {
        const uint8_t v[4] = {uint8_t(x * 8), uint8_t(y * 8), uint8_t(255 - x * 4 - y * 3), 255};
        return v[c];
    });
    const gctpack::Image b = Make(16, 8, [](uint32_t x, uint32_t y, int c) -> uint8_t {
        const uint8_t v[4] = {uint8_t(x * 16), 40, uint8_t(y * 30), uint8_t(x * 16 + 15)};
        return v[c];
    });
    const std::vector<uint16_t> palette = gctpack::MakeC8Palette({&a, &b});
    // Boxes whose means round to one RGB5A3 value share an entry.
    EXPECT_LE(palette.size(), 256u);
    EXPECT_GT(palette.size(), 200u);
    std::vector<uint8_t> table(palette.size() * 2);
    for (std::size_t i = 0; i < palette.size(); ++i) host::os::StoreBE16(&table[2 * i], palette[i]);
    for (const gctpack::Image* image : {&a, &b}) {
        const std::vector<uint8_t> indices = gctpack::EncodeC8Level(*image, palette);
        ASSERT_EQ(indices.size(),
                  host::gx::TexLevelBytes(uint16_t(image->width), uint16_t(image->height), TexFormat::C8));
        std::vector<uint8_t> decoded(image->rgba.size());
        ASSERT_TRUE(host::gx::DecodeTextureC8(uint16_t(image->width), uint16_t(image->height), indices.data(),
                                              indices.size(), table.data(), palette.size(),
                                              reinterpret_cast<uint32_t*>(decoded.data())));
        const std::array<int, 4> error = MaxError(*image, decoded);
        // Far more than 256 colours in at most 256 boxes: each texel within its box's spread of
        // the mean (the encoder measures 25 at worst here).
        for (int ch = 0; ch < 4; ++ch) EXPECT_LE(error[ch], 28) << "channel " << ch;
    }
}

TEST(GctEncode, CmprKeepsTwoColourBlocksExact) {
    // Each 4 x 4 block holds two colours that 5-6-5 represents exactly.
    const gctpack::Image image = Make(16, 16, [](uint32_t x, uint32_t y, int c) -> uint8_t {
        // 5- and 6-bit values widened as the graphics processor widens them.
        auto e5 = [](uint32_t k) { return uint8_t((k << 3) | (k >> 2)); };
        auto e6 = [](uint32_t k) { return uint8_t((k << 2) | (k >> 4)); };
        const bool first = ((x + y) % 3) == 0;
        const uint8_t a[4] = {e5(x / 4 * 7), e6(y / 4 * 13), 0, 255};
        const uint8_t b[4] = {255, 255, e5((x / 4 + y / 4) * 3), 255};
        return first ? a[c] : b[c];
    });
    const std::vector<uint8_t> bytes = gctpack::EncodeLevel(image, TexFormat::CMPR);
    const std::array<int, 4> error =
        MaxError(image, Decode(TexFormat::CMPR, 16, 16, bytes.data(), bytes.size()));
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(error[ch], 0) << "channel " << ch;
}

TEST(GctEncode, CmprGradientStaysClose) {
    // Colours along one line in colour space, as CMPR's palette is.
    const gctpack::Image image = Make(32, 32, [](uint32_t x, uint32_t y, int c) -> uint8_t {
        const uint32_t t = x + y;
        const uint8_t v[4] = {uint8_t(t * 4), uint8_t(255 - t * 3), uint8_t(64 + t * 2), 255};
        return v[c];
    });
    const std::vector<uint8_t> bytes = gctpack::EncodeLevel(image, TexFormat::CMPR);
    const std::vector<uint8_t> decoded = Decode(TexFormat::CMPR, 32, 32, bytes.data(), bytes.size());
    // Within a block a channel spans at most 24: the palette's middle colours sit 3/8 of that apart
    // (half a step: 4.5), the end colours' 5-bit rounding adds up to 4, the blends' truncation 1.
    const std::array<int, 4> error = MaxError(image, decoded);
    for (int ch = 0; ch < 3; ++ch) EXPECT_LE(error[ch], 12) << "channel " << ch;
    EXPECT_EQ(error[3], 0);
}

TEST(GctEncode, CmprCutsOutTexelsBelowHalfAlpha) {
    const gctpack::Image image = Make(8, 8, [](uint32_t x, uint32_t y, int c) -> uint8_t {
        if (c == 3) return x < 4 ? 127 : 128 + uint8_t(y);
        return c == 0 ? 200 : 40;
    });
    const std::vector<uint8_t> bytes = gctpack::EncodeLevel(image, TexFormat::CMPR);
    const std::vector<uint8_t> decoded = Decode(TexFormat::CMPR, 8, 8, bytes.data(), bytes.size());
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            const uint8_t* t = &decoded[(y * 8 + x) * 4];
            EXPECT_EQ(t[3], x < 4 ? 0 : 255) << x << ", " << y;
            if (x >= 4) {
                EXPECT_NEAR(t[0], 200, 4);
            }
        }
    }
}

TEST(GctFile, MipChainsAndAlphaImagesRoundTrip) {
    const gctpack::Image color = Make(32, 16, Colourful);
    const gctpack::Image alpha = Make(32, 16, Grey);
    for (TexFormat format :
         {TexFormat::CMPR, TexFormat::RGBA8, TexFormat::RGB565, TexFormat::I8, TexFormat::IA8}) {
        for (uint32_t mips : {1u, 6u}) {
            SCOPED_TRACE(testing::Message() << "format " << uint32_t(format) << " mips " << mips);
            gctpack::GctOptions options;
            options.format = format;
            options.mips = mips;
            options.hasAlpha = true;
            options.alphaFormat = TexFormat::I8;
            std::vector<uint8_t> file;
            std::string error;
            ASSERT_TRUE(gctpack::BuildGct(color, &alpha, options, file, error)) << error;
            GCT_HEADER header;
            ASSERT_TRUE(GCT_BITMAP::Validate(file.data(), file.size(), "t.gct", header, error)) << error;
            EXPECT_EQ(header.width, 32u);
            EXPECT_EQ(header.height, 16u);
            EXPECT_EQ(header.levelCount, mips);
            EXPECT_EQ(header.colorFormat, uint32_t(format));
            GCT_LAYOUT layout;
            ASSERT_TRUE(GCT_BITMAP::GetLayout(header, false, true, file.size(), layout, error));
            // The whole chain is in the file either way; the alpha image follows it.
            EXPECT_EQ(file.size(), 32u + GCT_BITMAP::ImageBytes(32, 16, uint32_t(format), true) +
                                       GCT_BITMAP::ImageBytes(32, 16, uint32_t(TexFormat::I8), true));
            // Every colour level is the box filter of the one above it.
            gctpack::Image level = color;
            for (uint32_t i = 0; i < GCT_BITMAP::ChainLevels(32, 16); ++i) {
                if (i > 0) level = gctpack::HalveBox(level);
                uint32_t at = 0, bytes = 0;
                GCT_BITMAP::LevelSpan(32, 16, uint32_t(format), i, at, bytes);
                const std::vector<uint8_t> expected = gctpack::EncodeLevel(level, format);
                ASSERT_LE(expected.size(), bytes);
                EXPECT_EQ(0, std::memcmp(expected.data(), &file[32 + at], expected.size())) << "level " << i;
            }
            // The alpha image's top level holds the alpha picture's intensity.
            const std::vector<uint8_t> decoded =
                Decode(TexFormat::I8, 32, 16, &file[layout.alphaOffset], layout.alphaBytes);
            for (uint32_t y = 0; y < 16; ++y)
                for (uint32_t x = 0; x < 32; ++x) EXPECT_EQ(decoded[(y * 32 + x) * 4], Grey(x, y, 0));
        }
    }
}

TEST(GctFile, ExactLevelsFilesHoldOnlyTheTopLevel) {
    gctpack::GctOptions options;
    options.format = TexFormat::RGB565;
    options.exactLevels = true;
    options.hasAlpha = true;
    const gctpack::Image color = Make(16, 16, Colourful);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(gctpack::BuildGct(color, &color, options, file, error)) << error;
    EXPECT_EQ(file.size(), 32u + 512u + 256u); // RGB565 16 x 16, then I8 16 x 16
    GCT_HEADER header;
    EXPECT_TRUE(GCT_BITMAP::Validate(file.data(), file.size(), "nm_t.gct", header, error)) << error;
}

TEST(GctFile, RefusesWhatCannotBeWritten) {
    std::vector<uint8_t> file;
    std::string error;
    gctpack::GctOptions options;
    options.mips = 6;
    EXPECT_FALSE(gctpack::BuildGct(Make(32, 8, Colourful), nullptr, options, file, error)); // CMPR 4:1
    // Level 1 is 16 x 4: 32 bytes by the file's rule, two tiles of 32 bytes each.
    EXPECT_NE(error.find("CMPR level 1 (16 x 4) is not a whole number of 8 x 8 tiles: the file gives it 32 "
                         "bytes, its 2 x 1 tiles take 64"),
              std::string::npos)
        << error;
    options.mips = 1;
    EXPECT_FALSE(gctpack::BuildGct(Make(50, 30, Colourful), nullptr, options, file, error));
    EXPECT_NE(error.find("CMPR level 0 (50 x 30) is not a whole number of 8 x 8 tiles: the file gives it 750 "
                         "bytes, its 7 x 4 tiles take 896"),
              std::string::npos)
        << error;
    options.mips = 6;
    EXPECT_FALSE(gctpack::BuildGct(Make(2048, 1, Colourful), nullptr, options, file, error));
    options.hasAlpha = true;
    const gctpack::Image small = Make(8, 8, Grey);
    EXPECT_FALSE(gctpack::BuildGct(Make(16, 16, Colourful), &small, options, file, error));
    EXPECT_NE(error.find("as large as"), std::string::npos);
}

class GctpackToolTest : public tooltest::ToolFolderTest {
protected:
    GctpackToolTest() : ToolFolderTest("gctpack") {}
};

TEST_F(GctpackToolTest, WritesEveryFormatFromPng) {
    std::string error;
    ASSERT_TRUE(gctpack::WritePng(Path("in.png"), Make(16, 16, Colourful), error)) << error;
    ASSERT_TRUE(gctpack::WritePng(Path("a.png"), Make(16, 16, Grey), error)) << error;
    for (const char* format : {"CMPR", "RGBA8", "RGB565", "I8", "IA8"}) {
        SCOPED_TRACE(format);
        const Run run =
            Tool(KEDO_GCTPACK, std::string("in.png out.gct --format ") + format + " --mips 5 --alpha a.png");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string bytes = Get("out.gct");
        GCT_HEADER header;
        ASSERT_TRUE(GCT_BITMAP::Validate(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                         "out.gct", header, error))
            << error;
        EXPECT_EQ(header.levelCount, 5u);
        EXPECT_TRUE(header.HasAlpha());
    }
}

TEST_F(GctpackToolTest, RefusesBadRequests) {
    std::string error;
    ASSERT_TRUE(gctpack::WritePng(Path("in.png"), Make(32, 8, Colourful), error));
    // A picture too large is refused from its header's size, before any of it is decoded.
    Put("huge.png", tooltest::PngClaiming(30000, 30000));
    // A command line the tool cannot take is a usage error (2); input it cannot use is a failure (1).
    struct Case {
        const char* arguments;
        const char* message;
        int status;
    } cases[] = {
        {"missing.png out.gct", "cannot read PNG", 1},
        {"in.png out.gct --format DXT1", "unknown format", 2},
        {"in.png out.gct --mips 0", "--mips", 2},
        {"in.png out.gct --mips 6", "is not a whole number of 8 x 8 tiles", 1},
        {"in.png", "usage", 2},
        {"in.png out.gct --alpha missing.png", "cannot read PNG", 1},
        {"huge.png out.gct", "30000 x 30000 pixels", 1},
        {"in.png out.gct --alpha huge.png", "30000 x 30000 pixels", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Run run = Tool(KEDO_GCTPACK, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

} // namespace
