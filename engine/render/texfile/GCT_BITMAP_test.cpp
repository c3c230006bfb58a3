/*
 * Pins down how ".gct" texture files are measured, checked and read: the bytes of one level and of
 * a whole mip chain, the limits on a header, the place of the colour and alpha images, and the
 * copy of the body into a caller's buffer. The size, header and validation tests work in memory,
 * with Header() building the files where bytes are needed. The load tests share a fixture that
 * puts one small file on a test disc and mounts it before GetDimension and Load look it up by
 * name.
 */
#include "engine/render/texfile/GCT_BITMAP.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoStartup.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "host/gx/TexFormat.h"

namespace {

using host::gx::TexFormat;

// Numbers as stored in the header's colour and alpha fields; the size tests cast TexFormat values
// to the same numbering.
constexpr uint32_t kI8 = 0x1, kIA8 = 0x3, kRGBA8 = 0x6, kCMPR = 0xE;

// Values go in unchecked, so tests can build headers that ReadHeader must refuse. The zeroed body
// is bodyBytes long whatever the dimensions call for, which lets a test make a file one byte
// short.
std::vector<uint8_t> Header(uint32_t w, uint32_t h, uint32_t levels, uint32_t color, uint32_t alpha,
                            std::size_t bodyBytes = 0) {
    GCT_HEADER header;
    header.width = w;
    header.height = h;
    header.levelCount = levels;
    header.colorFormat = color;
    header.alphaFormat = alpha;
    std::vector<uint8_t> file(GCT_BITMAP::kHeaderBytes + bodyBytes, 0);
    GCT_BITMAP::WriteHeader(header, file.data());
    return file;
}

TEST(GctSizes, CmprChainsFollowTheFileRule) {
    // Each level w x h / 2 bytes but at least 32, down to the level where both sides reach 0.
    EXPECT_EQ(GCT_BITMAP::ImageBytes(256, 256, kCMPR, true), 43776u);
    EXPECT_EQ(GCT_BITMAP::ImageBytes(128, 128, kCMPR, true), 11008u);
    EXPECT_EQ(GCT_BITMAP::ImageBytes(64, 64, kCMPR, true), 2816u);
    EXPECT_EQ(GCT_BITMAP::ImageBytes(256, 256, kCMPR, false), 32768u);
    // 4 x 4 / 2 is only 8 bytes, so the 32-byte minimum decides.
    EXPECT_EQ(GCT_BITMAP::ImageBytes(4, 4, kCMPR, false), 32u);
    // 16x8, 8x4, 4x2, 2x1, 1x0: 64 + 4 x 32.
    EXPECT_EQ(GCT_BITMAP::ImageBytes(16, 8, kCMPR, true), 64u + 4 * 32u);
    // The longer side sets the count: 256 halves to 1 in eight steps, giving nine levels, and 16 x
    // 8 still has a fifth level after its height has reached 0.
    EXPECT_EQ(GCT_BITMAP::ChainLevels(256, 256), 9u);
    EXPECT_EQ(GCT_BITMAP::ChainLevels(16, 8), 5u);
    EXPECT_EQ(GCT_BITMAP::ChainLevels(1, 1), 1u);
}

TEST(GctSizes, OtherFormatsMatchTheConsoleBufferSizes) {
    const TexFormat formats[] = {TexFormat::I4,     TexFormat::I8,     TexFormat::IA4,  TexFormat::IA8,
                                 TexFormat::RGB565, TexFormat::RGB5A3, TexFormat::RGBA8};
    // Covers sizes below one tile, sizes that must be rounded up to whole tiles (17 x 9), and a
    // strip whose height runs out long before its width (1024 x 2).
    const uint16_t sizes[][2] = {{1, 1}, {3, 5}, {4, 4}, {8, 4}, {17, 9}, {64, 32}, {256, 256}, {1024, 2}};
    for (TexFormat f : formats) {
        for (const auto& s : sizes) {
            SCOPED_TRACE(testing::Message() << "format " << uint32_t(f) << " " << s[0] << " x " << s[1]);
            EXPECT_EQ(GCT_BITMAP::LevelBytes(s[0], s[1], uint32_t(f)),
                      host::gx::TexLevelBytes(s[0], s[1], f));
            // 100 is far above the 11 levels of a 1024-wide chain, so the limit never cuts a chain
            // short.
            EXPECT_EQ(GCT_BITMAP::ImageBytes(s[0], s[1], uint32_t(f), true),
                      host::gx::TexBufferSize(s[0], s[1], f, true, 100));
        }
    }
    EXPECT_EQ(GCT_BITMAP::LevelBytes(8, 8, 0x11), 0u); // a copy-only format
}

TEST(GctSizes, LevelSpansAddUpToTheChain) {
    uint32_t offset = 0, bytes = 0;
    GCT_BITMAP::LevelSpan(64, 64, kCMPR, 0, offset, bytes);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(bytes, 2048u);
    // Level 2 follows the 64 x 64 and 32 x 32 levels and is itself 16 x 16 / 2 = 128 bytes.
    GCT_BITMAP::LevelSpan(64, 64, kCMPR, 2, offset, bytes);
    EXPECT_EQ(offset, 2048u + 512u);
    EXPECT_EQ(bytes, 128u);
    // One past the last level is a valid index: its offset is the length of the whole chain.
    GCT_BITMAP::LevelSpan(64, 64, kCMPR, GCT_BITMAP::ChainLevels(64, 64), offset, bytes);
    EXPECT_EQ(offset, 2816u);
}

TEST(GctHeader, TableOfHeaders) {
    struct Case {
        const char* what;
        uint32_t w, h, color, alpha;
        bool ok;
    } cases[] = {
        {"plain CMPR", 64, 64, kCMPR, GCT_BITMAP::kNoAlpha, true},
        {"RGBA8 with I8 alpha", 16, 8, kRGBA8, kI8, true},
        {"largest size", 1024, 1024, kI8, GCT_BITMAP::kNoAlpha, true},
        {"smallest size", 1, 1, kIA8, GCT_BITMAP::kNoAlpha, true},
        {"zero width", 0, 8, kI8, GCT_BITMAP::kNoAlpha, false},
        {"zero height", 8, 0, kI8, GCT_BITMAP::kNoAlpha, false},
        {"too wide", 1025, 8, kI8, GCT_BITMAP::kNoAlpha, false},
        {"huge height", 8, 0x80000000u, kI8, GCT_BITMAP::kNoAlpha, false},
        {"unknown colour format", 8, 8, 7, GCT_BITMAP::kNoAlpha, false},
        {"copy-only colour format", 8, 8, 0x11, GCT_BITMAP::kNoAlpha, false},
        {"unknown alpha format", 8, 8, kI8, 0x20, false},
        {"alpha format 0", 8, 8, kI8, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> file = Header(c.w, c.h, 1, c.color, c.alpha);
        GCT_HEADER header;
        std::string error;
        EXPECT_EQ(GCT_BITMAP::ReadHeader(file.data(), file.size(), header, error), c.ok);
        // The message must be empty exactly when the header is accepted.
        EXPECT_EQ(error.empty(), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(header.width, c.w);
            EXPECT_EQ(header.height, c.h);
            EXPECT_EQ(header.colorFormat, c.color);
            EXPECT_EQ(header.alphaFormat, c.alpha);
        }
    }
    GCT_HEADER header;
    std::string error;
    const std::vector<uint8_t> file = Header(8, 8, 1, kI8, GCT_BITMAP::kNoAlpha);
    // The same bytes with a stated size one below the 32-byte header, so only the length can cause
    // the refusal.
    EXPECT_FALSE(GCT_BITMAP::ReadHeader(file.data(), 31, header, error));
    EXPECT_NE(error.find("too short"), std::string::npos);
}

TEST(GctLayout, AlphaImagePlacement) {
    // 64 x 64 CMPR colour (chain 2816, top 2048) with an I8 alpha image (chain 5488, top 4096).
    const uint32_t colorChain = 2816, colorTop = 2048;
    const uint32_t alphaChain = host::gx::TexBufferSize(64, 64, TexFormat::I8, true, 100), alphaTop = 4096;
    // The alpha image starts at 32 + 2816 = 2848 when the whole colour chain is stepped over. It
    // starts at 32 + 2048 = 2080 only in the row that has exact set, one level and useMips on.
    struct Case {
        const char* what;
        uint32_t levels;
        bool exact, useMips;
        uint32_t colorBytes, alphaOffset, alphaBytes;
    } cases[] = {
        {"mip-mapped", 7, false, true, colorChain, 32 + colorChain, alphaChain},
        {"not mip-mapped: alpha after the whole colour chain", 1, false, true, colorTop, 32 + colorChain,
         alphaTop},
        {"nm_ not mip-mapped: alpha right after the top level", 1, true, true, colorTop, 32 + colorTop,
         alphaTop},
        {"loader without mips steps over the chain", 7, false, false, colorTop, 32 + colorChain, alphaTop},
        {"nm_ mip-mapped file, loader without mips", 7, true, false, colorTop, 32 + colorChain, alphaTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GCT_HEADER header;
        header.width = header.height = 64;
        header.levelCount = c.levels;
        header.colorFormat = kCMPR;
        header.alphaFormat = kI8;
        GCT_LAYOUT layout;
        std::string error;
        // 1 << 20 lies well beyond the end of both images in these rows, so room never decides the
        // result.
        ASSERT_TRUE(GCT_BITMAP::GetLayout(header, c.exact, c.useMips, 1 << 20, layout, error)) << error;
        EXPECT_EQ(layout.colorOffset, 32u);
        EXPECT_EQ(layout.colorBytes, c.colorBytes);
        EXPECT_EQ(layout.alphaOffset, c.alphaOffset);
        EXPECT_EQ(layout.alphaBytes, c.alphaBytes);
    }
}

TEST(GctValidate, EveryImageMustLieInsideTheFile) {
    // Not mip-mapped, not nm_: the file holds the whole colour chain, then the alpha top level at
    // least; mip-mapped: both whole chains.
    const uint32_t needFlat = 2816 + 4096;
    const uint32_t needMips = 2816 + host::gx::TexBufferSize(64, 64, TexFormat::I8, true, 100);
    struct Case {
        const char* name;
        uint32_t levels;
        uint32_t body;
        bool ok;
    } cases[] = {
        {"a.gct", 1, needFlat, true},           {"a.gct", 1, needFlat - 1, false},
        {"a.gct", 7, needMips, true},           {"a.gct", 7, needMips - 1, false},
        {"nm_a.gct", 1, 2048 + 4096, true},     {"nm_a.gct", 1, 2048 + 4095, false},
        {"dir/nm_a.gct", 1, 2048 + 4096, true}, {"a.gct", 1, 0, false},
    };
    // The rows pair an exact fit with a body one byte shorter, and the name alone selects the nm_
    // rule.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " levels " << c.levels << " body " << c.body);
        const std::vector<uint8_t> file = Header(64, 64, c.levels, kCMPR, kI8, c.body);
        GCT_HEADER header;
        std::string error;
        EXPECT_EQ(GCT_BITMAP::Validate(file.data(), file.size(), c.name, header, error), c.ok) << error;
    }
}

TEST(GctValidate, RefusesCmprLevelsThatAreNotWholeTiles) {
    // 32 x 8: its 16 x 4 level is 32 bytes in the file's rule but two tiles (64 bytes) wide.
    const std::vector<uint8_t> wide = Header(32, 8, 6, kCMPR, GCT_BITMAP::kNoAlpha, 4096);
    GCT_HEADER header;
    std::string error;
    EXPECT_FALSE(GCT_BITMAP::Validate(wide.data(), wide.size(), "a.gct", header, error));
    EXPECT_NE(error.find("CMPR level 1 (16 x 4) is not a whole number of 8 x 8 tiles"), std::string::npos)
        << error;
    // 16 x 8 halves into levels that each fit their tiles.
    const std::vector<uint8_t> fine = Header(16, 8, 5, kCMPR, GCT_BITMAP::kNoAlpha, 4096);
    EXPECT_TRUE(GCT_BITMAP::Validate(fine.data(), fine.size(), "a.gct", header, error)) << error;
    // A CMPR size that is not whole tiles at the top.
    const std::vector<uint8_t> odd = Header(12, 12, 1, kCMPR, GCT_BITMAP::kNoAlpha, 4096);
    // 12 x 12 / 2 is 72 bytes, but the image touches 2 x 2 tiles, which take 4 x 32 = 128.
    EXPECT_FALSE(GCT_BITMAP::Validate(odd.data(), odd.size(), "nm_a.gct", header, error));
}

// Only the part after the last slash or backslash counts, and the prefix must open it; a null name
// gives false.
TEST(GctNames, ExactLevelsNamesBeginWithNm) {
    EXPECT_TRUE(GCT_BITMAP::IsExactLevelsName("nm_rock.gct"));
    EXPECT_TRUE(GCT_BITMAP::IsExactLevelsName("Textures/nm_rock.gct"));
    EXPECT_TRUE(GCT_BITMAP::IsExactLevelsName("Textures\\nm_rock.gct"));
    EXPECT_FALSE(GCT_BITMAP::IsExactLevelsName("rock_nm_.gct"));
    EXPECT_FALSE(GCT_BITMAP::IsExactLevelsName("nm_dir/rock.gct"));
    EXPECT_FALSE(GCT_BITMAP::IsExactLevelsName(nullptr));
}

// The file's 100-byte body is shorter than the 8 x 8 x 4 = 256 bytes of its top RGBA8 level, so
// the load tests also show that Load copies what is there without demanding a complete image.
class GctLoadTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        KedoStartup::InitEngine();
        std::vector<uint8_t> file = Header(8, 8, 4, kRGBA8, GCT_BITMAP::kNoAlpha, 100);
        // Body byte n holds 32 + n, up to 131 without wrapping, so a copy that starts at the wrong
        // offset shows up.
        for (std::size_t i = 32; i < file.size(); ++i) file[i] = uint8_t(i);
        Put("t.gct", std::string(file.begin(), file.end()));
        Mount();
        KedoFile::AddPath("", false);
    }
};

TEST_F(GctLoadTest, ReadsTheSizeAndTheBodyAsItLies) {
    int width = -1, height = -1;
    EXPECT_TRUE(GCT_BITMAP::GetDimension("t.gct", width, height));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 8);
    // width and height still hold 8 from the call before, so the zeros prove that a failed lookup
    // overwrites them.
    EXPECT_FALSE(GCT_BITMAP::GetDimension("none.gct", width, height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    std::vector<uint8_t> buffer(200, 0xEE);
    KedoPixelFormat format;
    bool mips = false;
    width = 8;
    height = 25;
    // Height 25 is not the image's: with pitch 8 it grants 200 bytes of room, so the copy ends at
    // the body's end and byte 100 keeps its fill.
    EXPECT_TRUE(GCT_BITMAP::Load("t.gct", buffer.data(), 8, width, height, format, mips));
    for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(buffer[i], uint8_t(32 + i)) << i;
    EXPECT_EQ(buffer[100], 0xEE);
}

TEST_F(GctLoadTest, NeverWritesPastTheBuffer) {
    // pitch x height = 64 bytes of room for a 100-byte body.
    std::vector<uint8_t> buffer(80, 0xEE);
    KedoPixelFormat format;
    bool mips = false;
    int width = 4, height = 4;
    testing::internal::CaptureStderr();
    // A body that is too long is cut to the room and reported on stderr, yet the call succeeds.
    // Bytes 64 to 79 are a guard zone.
    EXPECT_TRUE(GCT_BITMAP::Load("t.gct", buffer.data(), 16, width, height, format, mips));
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("do not fit"), std::string::npos) << message;
    EXPECT_EQ(buffer[63], uint8_t(32 + 63));
    EXPECT_EQ(buffer[64], 0xEE);
    testing::internal::CaptureStderr();
    // Pitch 0 leaves no room at all, which is a failure and not a cut copy.
    EXPECT_FALSE(GCT_BITMAP::Load("t.gct", buffer.data(), 0, width, height, format, mips));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(GCT_BITMAP::Load("none.gct", buffer.data(), 16, width, height, format, mips));
}

} // namespace
