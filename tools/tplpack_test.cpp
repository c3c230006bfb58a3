// The texture palette writer: its files read back through the host's loader and decoded by the
// graphics stand-in give the pictures, the demo disc's banner and icon lie where the save copies
// them from, and every bad input is refused with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/dvd/DVD.h"
#include "host/gx/TexFormat.h"
#include "host/os/Endian.h"
#include "host/tex/TEX.h"
#include "tools/RunTool_test.h"
#include "tools/gctpack_encode.h"
#include "tools/gctpack_image.h"

namespace {

using host::gx::TexFormat;

// Gives each test a folder of its own to run the tool in, and ties the pictures in that folder to
// the host's mounted disc. Tests write PNGs with WritePicture, run tplpack over them and look at
// what it left behind.
class TplpackTest : public tooltest::ToolFolderTest {
protected:
    TplpackTest() : ToolFolderTest("kedo-tplpack") {}
    // The mounted disc is state of the process, not of the fixture, so it is dropped here for the
    // tests that mount one and do not unmount it.
    void TearDown() override {
        host::dvd::ResetForTests();
        ToolFolderTest::TearDown();
    }

    // ASSERT_TRUE returns only from this helper: after a failed write the calling test goes on,
    // with the failure recorded.
    void WritePicture(const std::string& name, const gctpack::Image& image) const {
        std::string error;
        ASSERT_TRUE(gctpack::WritePng(Path(name), image, error)) << error;
    }
};

// Fills an RGBA picture by asking texel for each position. k is handed through unchanged, so one
// function can give a different picture for each texture of a file.
gctpack::Image Picture(uint32_t w, uint32_t h,
                       std::array<uint8_t, 4> (*texel)(uint32_t x, uint32_t y, uint32_t k), uint32_t k) {
    gctpack::Image image;
    image.width = w;
    image.height = h;
    image.rgba.resize(std::size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) std::memcpy(image.At(x, y), texel(x, y, k).data(), 4);
    return image;
}

// Any colours; half the texels opaque, the others translucent at many levels.
std::array<uint8_t, 4> AnyColour(uint32_t x, uint32_t y, uint32_t k) {
    // Odd x + y + k gives 255, even gives 0 to 236: at (2, 0) with k = 0 the alpha is 74. Nothing
    // falls in 237 to 254, which would round to full alpha in 3 bits. The colours below simply
    // wrap at 256.
    const uint8_t alpha = (x + y + k) % 2 ? 255 : uint8_t((x * 37 + y * 11 + k * 5) % 237);
    return {uint8_t(x * 13 + k * 40), uint8_t(y * 29 + 7), uint8_t((x ^ y) * 11 + k), alpha};
}

// 256 colours RGB5A3 holds exactly, opaque and translucent, spread over the pictures.
std::array<uint8_t, 4> PaletteColour(uint32_t x, uint32_t y, uint32_t k) {
    // A 32 x 32 picture runs through all 256 codes four times, and k only shifts where they start.
    // However many pictures a file has, together they use no more colours than one palette holds.
    const uint32_t c = (x + y * 32 + k * 37) % 256;
    // The three helpers widen 5, 4 and 3 bits to 8 so that the top value reaches 255 where it is
    // used in full: 5-bit 31 gives 255 and 16 gives 132, 4-bit 15 gives 255, 3-bit 6 gives 219.
    auto e5 = [](uint32_t v) { return uint8_t((v << 3) | (v >> 2)); };
    auto e4 = [](uint32_t v) { return uint8_t(v * 17); };
    auto e3 = [](uint32_t v) { return uint8_t((v << 5) | (v << 2) | (v >> 1)); };
    // Codes 0 to 191 are opaque, and c % 32 with c / 8 keeps them distinct.
    if (c < 192) return {e5(c % 32), e5(c / 8), e5((c * 7) % 32), 255};
    // c % 7 stops at 6, so alpha is at most 219 and these colours stay translucent. Code 200 gives
    // 136, 34, 136 with alpha 146.
    return {e4(c % 16), e4((c / 4) % 16), e4((c * 3) % 16), e3(c % 7)};
}

// Decodes one loaded texture to a 32-bit word per texel, whose bytes in memory are red, green,
// blue, alpha. A failed decode is recorded but does not stop the caller.
std::vector<uint32_t> DecodeTexture(const host::tex::TEXDescriptor& d) {
    const host::tex::TEXHeader& h = *d.textureHeader;
    std::vector<uint32_t> texels(std::size_t(h.width) * h.height);
    // Only C8 reads the palette header; for RGB5A3 it is null and must not be followed.
    if (h.format == uint32_t(TexFormat::C8)) {
        EXPECT_TRUE(host::gx::DecodeTextureC8(h.width, h.height, h.data, h.dataBytes, d.clutHeader->data,
                                              d.clutHeader->numEntries, texels.data()));
    } else {
        EXPECT_TRUE(host::gx::DecodeTexture(TexFormat(h.format), h.width, h.height, h.data, h.dataBytes,
                                            texels.data()));
    }
    return texels;
}

// Each case goes the whole way round: generated pictures to PNG, through the tool to a file, into
// a memory disc, through the loader and the decoder, then texel by texel against the originals.
TEST_F(TplpackTest, FilesReadBackAsTheirPictures) {
    struct Case {
        const char* format;
        std::vector<std::array<uint32_t, 2>> sizes;
    };
    const std::vector<std::array<uint32_t, 2>> eight(8, {32, 32});
    // 13 x 7 is no multiple of the tile size in either format, so its edge tiles are padded and
    // the decoder has to leave the padding out.
    const Case cases[] = {
        {"rgb5a3", {{96, 32}}}, {"rgb5a3", {{32, 32}, {13, 7}}}, {"rgb5a3", eight},
        {"c8", {{96, 32}}},     {"c8", {{32, 32}, {13, 7}}},     {"c8", eight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " x " << c.sizes.size() << " first " << c.sizes[0][0]);
        const bool indexed = std::string(c.format) == "c8";
        std::vector<gctpack::Image> pictures;
        std::string arguments = std::string("out.tpl ") + c.format;
        for (uint32_t k = 0; k < c.sizes.size(); ++k) {
            // C8 gets colours that fit the palette so that exactness can be demanded; RGB5A3 gets
            // arbitrary ones and is held to rounding bounds.
            pictures.push_back(Picture(c.sizes[k][0], c.sizes[k][1], indexed ? PaletteColour : AnyColour, k));
            const std::string name = "in" + std::to_string(k) + ".png";
            WritePicture(name, pictures.back());
            arguments += " " + name;
        }
        const Run run = Tool(KEDO_TPLPACK, arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string bytes = Get("out.tpl");
        // The loader opens files by name on the mounted disc, so the new bytes are mounted before
        // the palette is asked for.
        ASSERT_TRUE(host::dvd::MountMemory({{"out.tpl", std::vector<uint8_t>(bytes.begin(), bytes.end())}}));
        host::tex::TEXPalette* file = host::tex::TEXGetPalette("out.tpl");
        ASSERT_NE(file, nullptr);
        for (uint32_t k = 0; k < pictures.size(); ++k) {
            SCOPED_TRACE(k);
            const host::tex::TEXDescriptor* d = host::tex::TEXGet(file, k);
            ASSERT_NE(d, nullptr);
            const gctpack::Image& picture = pictures[k];
            ASSERT_EQ(d->textureHeader->width, picture.width);
            ASSERT_EQ(d->textureHeader->height, picture.height);
            EXPECT_EQ(d->textureHeader->format, uint32_t(indexed ? TexFormat::C8 : TexFormat::RGB5A3));
            if (indexed) {
                // One palette for every texture, as a full table.
                EXPECT_EQ(d->clutHeader, host::tex::TEXGet(file, 0)->clutHeader);
                EXPECT_EQ(d->clutHeader->numEntries, 256);
            } else {
                EXPECT_EQ(d->clutHeader, nullptr);
            }
            const std::vector<uint32_t> texels = DecodeTexture(*d);
            int worst[2][4] = {}; // opaque, translucent: by channel
            for (std::size_t t = 0; t < texels.size(); ++t) {
                uint8_t out[4];
                std::memcpy(out, &texels[t], 4);
                const uint8_t* in = &picture.rgba[t * 4];
                // 237 * 7 / 255 is 6.51 and rounds to 7, while 236 gives 6.48 and rounds to 6.
                const bool opaque = in[3] >= 237; // what 3 bits of alpha round to 7
                for (int ch = 0; ch < 4; ++ch) {
                    int& w = worst[opaque ? 0 : 1][ch];
                    w = std::max(w, std::abs(int(in[ch]) - int(out[ch])));
                }
                if (opaque) {
                    EXPECT_EQ(out[3], 255) << "texel " << t;
                }
            }
            // RGB5A3: opaque texels to 5 bits (half a step: 4), translucent ones to 4 bits of
            // colour (8) and 3 of alpha (18). C8 with at most 256 colours: exact.
            const int opaqueBound = indexed ? 0 : 4, colourBound = indexed ? 0 : 8,
                      alphaBound = indexed ? 0 : 18;
            // The bounds are half a step rounded down: 255 / 31 is about 8.2, 255 / 15 is 17 and
            // 255 / 7 is about 36.4. Opaque alpha is left out of this loop because each such texel
            // was already checked for 255.
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_LE(worst[0][ch], opaqueBound) << "opaque channel " << ch;
                EXPECT_LE(worst[1][ch], colourBound) << "translucent channel " << ch;
            }
            EXPECT_LE(worst[1][3], alphaBound);
        }
        // One past the last index must give null, which shows that the file's texture count is
        // exact.
        EXPECT_EQ(host::tex::TEXGet(file, uint32_t(pictures.size())), nullptr);
        host::tex::TEXReleasePalette(&file);
        // All cases write the same name, so the file is removed lest a later case read the output
        // of an earlier one.
        std::filesystem::remove(Path("out.tpl"));
    }
}

TEST_F(TplpackTest, BadInputsAreRefusedWithNothingWritten) {
    WritePicture("good.png", Picture(8, 8, AnyColour, 0));
    // 1025 is one texel over the limit, here in width and next in height, with the other side well
    // inside it.
    WritePicture("wide.png", Picture(1025, 1, AnyColour, 0));
    WritePicture("tall.png", Picture(2, 1025, AnyColour, 0));
    Put("text.png", "not a picture\n");
    struct Case {
        const char* arguments;
        int status;
        const char* message;
    };
    // Status 1 is for pictures at fault, 2 for the command line. Cases with good.png first show
    // that a later bad picture still stops the whole file.
    const Case cases[] = {
        {"out.tpl rgb5a3 missing.png", 1, "missing.png"},
        {"out.tpl c8 good.png missing.png", 1, "missing.png"},
        {"out.tpl rgb5a3 text.png", 1, "text.png"},
        {"out.tpl rgb5a3 wide.png", 1, "\"wide.png\" is 1025 x 1"},
        {"out.tpl c8 good.png tall.png", 1, "\"tall.png\" is 2 x 1025"},
        {"out.tpl rgba8 good.png", 2, "unknown format 'rgba8'"},
        {"out.tpl c8", 2, "no picture given"},
        {"out.tpl", 2, "usage: tplpack "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Run run = Tool(KEDO_TPLPACK, c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The usage line must appear exactly when the status is 2.
        EXPECT_EQ(run.err.find("usage: ") != std::string::npos, c.status == 2) << run.err;
        // The folder must hold just the four inputs, so neither out.tpl nor a partial file under
        // another name may remain.
        EXPECT_EQ(Names(), (std::vector<std::string>{"good.png", "tall.png", "text.png", "wide.png"}));
    }
}

// The save copies the banner's 6,144 bytes from byte 64 of "banner.tpl", and from "icon.tpl" the
// 1,024 image bytes of textures 0 to 7 and the 512 palette bytes of texture 0: those bytes are the
// encodings of the demo's pictures.
TEST_F(TplpackTest, TheDemoBannerAndIconLieWhereTheSaveCopiesThem) {
    std::string error;
    gctpack::Image banner;
    ASSERT_TRUE(gctpack::ReadPng(KEDO_SOURCE_DIR "/data/src/card/banner.png", banner, error)) << error;
    // Sized up front, so the pointers collected in all stay valid while the frames are read.
    std::vector<gctpack::Image> frames(8);
    std::vector<const gctpack::Image*> all;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(gctpack::ReadPng(KEDO_SOURCE_DIR "/data/src/card/icon_" + std::to_string(i) + ".png",
                                     frames[i], error))
            << error;
        all.push_back(&frames[i]);
    }

    // Laid out as 64 bytes left zero, the banner up to 6208, eight frames of 1,024 up to 14400,
    // then the 512 palette bytes.
    std::vector<uint8_t> save(14400 + 512, 0);
    // Read straight from the folder and not through the loader, because the image's offset within
    // the file is itself under test.
    const std::string bannerFile = [] {
        std::ifstream in(KEDO_DEMO_DISC "/banner.tpl", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    ASSERT_GE(bannerFile.size(), 64u + 6144);
    std::memcpy(&save[64], bannerFile.data() + 64, 6144);

    ASSERT_TRUE(host::dvd::Mount(KEDO_DEMO_DISC));
    host::tex::TEXPalette* icon = host::tex::TEXGetPalette("Data/Interface/icon.tpl");
    ASSERT_NE(icon, nullptr);
    for (uint32_t i = 0; i < 8; ++i) {
        const host::tex::TEXDescriptor* d = host::tex::TEXGet(icon, i);
        ASSERT_NE(d, nullptr);
        // Checked before the copy, which takes 1,024 bytes whatever the header says: 32 x 32
        // texels at one byte each.
        ASSERT_EQ(d->textureHeader->dataBytes, 1024u);
        std::memcpy(&save[6208 + 1024 * i], d->textureHeader->data, 1024);
    }
    // Texture 0 can stand for all eight because the tool points every texture at one palette.
    const host::tex::CLUTHeader* clut = host::tex::TEXGet(icon, 0)->clutHeader;
    ASSERT_NE(clut, nullptr);
    ASSERT_EQ(clut->numEntries * 2, 512);
    std::memcpy(&save[14400], clut->data, 512);
    host::tex::TEXReleasePalette(&icon);

    // The expected bytes are encoded afresh from the source pictures, so a picture changed without
    // repacking its file fails here. 6144 is 96 x 32 texels at two bytes.
    const std::vector<uint8_t> bannerBytes = gctpack::EncodeLevel(banner, TexFormat::RGB5A3);
    ASSERT_EQ(bannerBytes.size(), 6144u);
    EXPECT_TRUE(std::equal(bannerBytes.begin(), bannerBytes.end(), save.begin() + 64));
    // The palette depends on all eight frames together, so it is made once from the full set, as
    // the tool does.
    const std::vector<uint16_t> palette = gctpack::MakeC8Palette(all);
    for (uint32_t i = 0; i < 8; ++i) {
        const std::vector<uint8_t> frame = gctpack::EncodeC8Level(frames[i], palette);
        ASSERT_EQ(frame.size(), 1024u);
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), save.begin() + 6208 + 1024 * i)) << "frame " << i;
    }
    // A palette of fewer than 256 colours leaves zeros at the end, as in the packed file: with 200
    // colours, bytes 400 to 511 stay zero.
    std::vector<uint8_t> paletteBytes(512, 0);
    for (std::size_t e = 0; e < palette.size(); ++e) host::os::StoreBE16(&paletteBytes[2 * e], palette[e]);
    EXPECT_TRUE(std::equal(paletteBytes.begin(), paletteBytes.end(), save.begin() + 14400));
}

} // namespace
