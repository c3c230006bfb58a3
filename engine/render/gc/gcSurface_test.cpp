#include "engine/render/gc/gcSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/NullVideo.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/texfile/GCT_BITMAP.h"
#include "host/gx/TexFormat.h"

namespace gx = host::gx;
using gx::TexFormat;

namespace {

// These are the numeric codes used in file headers and by GetColorFormat; the tests cast them
// straight to TexFormat, so the two numberings must agree.
constexpr uint32_t kI8 = 1, kIA8 = 3, kRGB565 = 4, kRGBA8 = 6, kCMPR = 14;

// Decodes the top level of a surface's colour image with the graphics stand-in's own decoder.
std::vector<uint32_t> Decode(gcSurface* s) {
    // Texels come out row by row, so callers index the result with y * width + x whatever the tile
    // layout of the image.
    std::vector<uint32_t> out(std::size_t(s->GetWidth() * s->GetHeight()));
    // The size covers the top level only, so a surface with further mip levels can be decoded too.
    const uint32_t bytes =
        gx::TexLevelBytes(uint16_t(s->GetWidth()), uint16_t(s->GetHeight()), TexFormat(s->GetColorFormat()));
    // EXPECT is needed here because ASSERT returns without a value and would not compile in a
    // function that returns a vector. A failed decode therefore still hands back the buffer.
    EXPECT_TRUE(gx::DecodeTexture(TexFormat(s->GetColorFormat()), uint16_t(s->GetWidth()),
                                  uint16_t(s->GetHeight()), static_cast<const uint8_t*>(s->GetData()), bytes,
                                  out.data()));
    return out;
}

// Copying the bytes fixes their order in memory as r, g, b, a on a host of either byte order.
// Building the word with shifts would match the decoder on one kind only.
uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

// Intensity by the conversion rule: 0.6 green + 0.3 red + 0.1 blue, single precision, truncated.
uint8_t Intensity(uint8_t r, uint8_t g, uint8_t b) {
    // The terms are added one at a time in single precision. The result is truncated, so another
    // order or precision could move a sum across a whole number and change the texel by one.
    float i = 0.6f * g;
    i += 0.3f * r;
    i += 0.1f * b;
    return uint8_t(i);
}

// On an 8 x 8 surface red alone (x * 16 + y) differs for every pixel, so a texel tiled into the
// wrong place shows up. Pixel (3, 5) is red 53, green 191, blue 100, alpha 247.
KedoColor Pattern(int x, int y) {
    return KedoColor(uint8_t(x * 16 + y), uint8_t(200 - x * 3), uint8_t(y * 20), uint8_t(255 - x - y));
}

} // namespace

// Shared setup and file helpers, with a leak check based on the global texture byte count.
class SurfaceTest : public DiscTest {
protected:
    // The count is read after the engine has started, so bytes already counted by then belong to
    // the baseline and not to the test.
    void SetUp() override {
        DiscTest::SetUp();
        KedoStartup::InitEngine();
        startMemory = GetTotalTextureMemory();
    }
    void TearDown() override {
        // An ASSERT that leaves a test early also skips its Release, so this message can follow
        // from an earlier failure and not from a leak of its own.
        EXPECT_EQ(GetTotalTextureMemory(), startMemory) << "every surface gives its bytes back";
        DiscTest::TearDown();
    }
    // A ".gct" file: header, then the given body.
    void PutGct(const std::string& name, uint32_t w, uint32_t h, uint32_t levels, uint32_t color,
                uint32_t alpha, const std::vector<uint8_t>& body) {
        GCT_HEADER header;
        header.width = w;
        header.height = h;
        header.levelCount = levels;
        header.colorFormat = color;
        header.alphaFormat = alpha;
        // The vector starts as the zeroed header and the body is appended directly behind it. The
        // body's length is not compared with the header, which lets tests write files that are too
        // short.
        std::vector<uint8_t> file(GCT_BITMAP::kHeaderBytes);
        GCT_BITMAP::WriteHeader(header, file.data());
        file.insert(file.end(), body.begin(), body.end());
        // Building the string from iterators keeps zero bytes, where a C string would end at the
        // first one.
        Put(name, std::string(file.begin(), file.end()));
    }
    // Call it after the test's last PutGct and before the first surface is loaded.
    void MountAll() {
        Mount();
        KedoFile::AddPath("", true);
    }
    // The step of 7 is odd, so values repeat only after 256 bytes and data read from a slightly
    // wrong offset does not compare equal. Seed 1 gives 1, 8, 15 and so on.
    static std::vector<uint8_t> Bytes(std::size_t n, uint8_t seed) {
        std::vector<uint8_t> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
        return v;
    }

    int startMemory = 0;
};

// ---- Made surfaces ------------------------------------------------------------------------------

TEST_F(SurfaceTest, MadeSurfacesAreAtLeastFourByFourAndTakeSortIds) {
    // Each side is raised to 4 separately: 2 x 2 becomes 4 x 4, while 16 x 1 keeps its width and
    // becomes 16 x 4.
    auto* a = new (false) gcSurface(2, 2, nullptr);
    auto* b = new (false) gcSurface(16, 1, nullptr);
    EXPECT_EQ(a->GetWidth(), 4);
    EXPECT_EQ(a->GetHeight(), 4);
    EXPECT_EQ(b->GetWidth(), 16);
    EXPECT_EQ(b->GetHeight(), 4);
    // The two surfaces are made back to back; another surface made between them would take the id
    // in between.
    EXPECT_EQ(b->GetSortId(), a->GetSortId() + 1);
    EXPECT_EQ(a->GetWrapS(), 1u);
    EXPECT_EQ(a->GetMinFilter(), 1u);
    EXPECT_EQ(a->GetColorFormat(), kRGBA8);
    EXPECT_EQ(a->GetAlphaFormat(), gcSurface::kNoAlpha);
    EXPECT_EQ(a->GetPixelFormat().red.mask, 0x00FF0000u);
    EXPECT_EQ(a->GetPixelFormat().alpha.mask, 0xFF000000u);
    // The constructor allocates no image, so nothing is counted and there is no texture object
    // until Lock.
    EXPECT_EQ(a->GetTextureBytes(), 0);
    EXPECT_EQ(a->GetColorTexObj(), nullptr) << "no image yet";
    a->Release();
    b->Release();
}

TEST_F(SurfaceTest, UnlockTilesThePixelsInTheConversionFormat) {
    struct Case {
        uint32_t conversion;
        uint32_t format;
        int bytesPerTexel;
    };
    // The last case sets both conversion flags, and IA8 wins over I8.
    for (const Case c : {Case{0, kRGBA8, 4}, Case{0x10, kI8, 1}, Case{0x20, kIA8, 2}, Case{0x30, kIA8, 2}}) {
        SURFACE_CONTEXT context;
        context.conversion = c.conversion;
        auto* s = new (false) gcSurface(8, 8, &context);
        // Lock allocates linear 4-byte pixels whatever the conversion, 256 bytes here. Unlock
        // replaces that count with the tiled size: 256 for RGBA8, 64 for I8, 128 for IA8.
        ASSERT_NE(s->Lock(0), nullptr);
        EXPECT_EQ(s->GetTextureBytes(), 8 * 8 * 4);
        EXPECT_EQ(GetTotalTextureMemory(), startMemory + 8 * 8 * 4);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) s->SetPixel(x, y, Pattern(x, y));
        EXPECT_EQ(s->GetPixel(3, 5).r, Pattern(3, 5).r) << "the linear pixel before Unlock";
        s->Unlock(0);
        EXPECT_EQ(s->GetColorFormat(), c.format);
        EXPECT_EQ(s->GetTextureBytes(), 8 * 8 * c.bytesPerTexel);
        EXPECT_EQ(GetTotalTextureMemory(), startMemory + 8 * 8 * c.bytesPerTexel);
        EXPECT_FALSE(s->IsMipMapped());
        gx::TexObj* obj = s->GetColorTexObj();
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->format, TexFormat(c.format));
        EXPECT_EQ(obj->image, s->GetData());
        const std::vector<uint32_t> texels = Decode(s);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const KedoColor p = Pattern(x, y);
                const uint8_t i = Intensity(p.r, p.g, p.b);
                // I8 has no alpha of its own and decodes to the intensity in all four channels,
                // while IA8 keeps the pixel's alpha beside the intensity.
                const uint32_t expected = c.format == kRGBA8 ? Rgba(p.r, p.g, p.b, p.a)
                                          : c.format == kIA8 ? Rgba(i, i, i, p.a)
                                                             : Rgba(i, i, i, i);
                // ASSERT stops at the first wrong texel, where a tiling error would otherwise
                // print up to 64 messages.
                ASSERT_EQ(texels[std::size_t(y * 8 + x)], expected)
                    << c.conversion << " at " << x << "," << y;
            }
        s->Release();
    }
}

TEST_F(SurfaceTest, IntensityWithAlphaOfTheRulesPixel) {
    SURFACE_CONTEXT context;
    context.conversion = 0x20;
    auto* s = new (false) gcSurface(4, 4, &context);
    s->Lock(0);
    s->SetPixel(0, 0, KedoColor(200, 100, 50, 128));
    s->Unlock(0);
    // The raw bytes are read without the decoder, so the order of alpha and intensity inside a
    // texel is tested directly. Pixel (0, 0) is the first texel of the first tile, at bytes 0 and
    // 1.
    const auto* image = static_cast<const uint8_t*>(s->GetData());
    EXPECT_EQ(image[0], 128); // alpha in the high byte
    EXPECT_EQ(image[1], 125); // 0.6 x 100 + 0.3 x 200 + 0.1 x 50
    s->Release();
}

TEST_F(SurfaceTest, PixelsOutsideTheSurfaceOrAfterUnlockAreRefused) {
    auto* s = new (false) gcSurface(4, 4, nullptr);
    s->SetPixel(0, 0, KedoColor(1, 2, 3, 4)); // not locked: nothing to write into
    EXPECT_EQ(s->GetData(), nullptr);
    s->Lock(0);
    // Both coordinates have to be checked, not just the offset: in a 4-wide image (4, 0) would
    // land on the pixel at (0, 1), and (0, 4) is the first pixel past the end.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 4}, {1000000, 1000000}})
        s->SetPixel(x, y, KedoColor(9, 9, 9, 9));
    s->SetPixel(3, 3, KedoColor(1, 2, 3, 4));
    EXPECT_EQ(s->GetPixel(3, 3).b, 3);
    EXPECT_EQ(s->GetPixel(4, 0).a, 0) << "outside reads nothing";
    s->Unlock(0);
    // A copy is taken because the image itself is what the second Unlock might change.
    const std::vector<uint8_t> tiled(static_cast<uint8_t*>(s->GetData()),
                                     static_cast<uint8_t*>(s->GetData()) + s->GetTextureBytes());
    s->SetPixel(0, 0, KedoColor(9, 9, 9, 9)); // the image is tiled now
    // With no new pixels since the last Unlock this must do nothing. Tiling again would read the
    // tiled bytes as linear pixels and scramble them.
    s->Unlock(0);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(s->GetData()),
                                   static_cast<uint8_t*>(s->GetData()) + s->GetTextureBytes()),
              tiled);
    s->Release();
}

TEST_F(SurfaceTest, SizesThatAreNotWholeTilesArePadded) {
    SURFACE_CONTEXT context;
    context.conversion = 0x10; // I8 tiles are 8 x 4
    auto* s = new (false) gcSurface(12, 6, &context);
    s->Lock(0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x)
            s->SetPixel(x, y, KedoColor(uint8_t(x * 10), uint8_t(x * 10), uint8_t(x * 10), 255));
    s->Unlock(0);
    // 12 x 6 needs two tiles across and two down. At 32 bytes a tile that is 128 bytes, although
    // there are only 72 texels.
    EXPECT_EQ(s->GetTextureBytes(), int(gx::TexLevelBytes(12, 6, TexFormat::I8)));
    const std::vector<uint32_t> texels = Decode(s);
    // The last pixel, (11, 5), lies in the bottom right tile, which the surface covers only in
    // part. I8 repeats the intensity in all four channels, so the low byte is right in either byte
    // order.
    EXPECT_EQ(texels[std::size_t(5 * 12 + 11)] & 0xFF, uint32_t(Intensity(110, 110, 110)));
    s->Release();
}

// ---- Sampling settings --------------------------------------------------------------------------

TEST_F(SurfaceTest, FilterAndWrapModesReachBothTextureObjects) {
    auto* s = new (false) gcSurface(4, 4, nullptr);
    s->Lock(0);
    s->SetPixel(0, 0, KedoColor(1, 1, 1, 1));
    s->Unlock(0);
    // The pointer leads to a member of the surface, so later changes to the settings show through
    // it without asking again.
    gx::TexObj* obj = s->GetColorTexObj();
    ASSERT_NE(obj, nullptr);
    const gx::TexObj before = *obj;
    s->SetFilterMode(1, 1); // the current filters: nothing changes
    EXPECT_EQ(std::memcmp(&before, obj, sizeof before), 0);
    s->SetFilterMode(0, 0);
    EXPECT_EQ(obj->minFilter, gx::NEAR);
    EXPECT_EQ(obj->magFilter, gx::NEAR);
    EXPECT_EQ(s->GetMinFilter(), 0u);
    s->SetWrapMode(0, 2);
    EXPECT_EQ(obj->wrapS, gx::CLAMP);
    EXPECT_EQ(obj->wrapT, gx::MIRROR);
    EXPECT_EQ(s->GetWrapT(), 2u);
    s->Release();
}

// ---- Texture files ------------------------------------------------------------------------------

TEST_F(SurfaceTest, CmprChainSizes) {
    // Levels run down to 1 x 1, and those under 8 x 8 are raised to 32 bytes. For 256 x 256 that
    // is 32768 + 8192 + 2048 + 512 + 128 + 4 x 32 = 43776.
    EXPECT_EQ(gcSurface::ImageBytes(256, 256, kCMPR, true, 100), 43776u);
    EXPECT_EQ(gcSurface::ImageBytes(128, 128, kCMPR, true, 100), 11008u);
    EXPECT_EQ(gcSurface::ImageBytes(64, 64, kCMPR, true, 100), 2816u);
    EXPECT_EQ(gcSurface::ImageBytes(64, 64, kCMPR, false, 100), 2048u);
    // Half of 4 x 4 would be 8 bytes; the minimum raises it to 32.
    EXPECT_EQ(gcSurface::ImageBytes(4, 4, kCMPR, false, 100), 32u);
    EXPECT_EQ(gcSurface::ImageBytes(64, 32, kI8, true, 100),
              gx::GetTexBufferSize(64, 32, TexFormat::I8, true, 100));
}

TEST_F(SurfaceTest, FilesOfEveryFormatLoadAsTheyLie) {
    struct Case {
        const char* name;
        uint32_t w, h, levels, color, alpha;
        bool allowMips;
    };
    // Mip levels are used only when the file has several and the context allows them. The "flat"
    // cases have the levels but not the permission, so just the top level may be kept.
    const Case cases[] = {
        {"rgba.gct", 8, 8, 4, kRGBA8, 0xFFFFFFFF, true}, {"i8.gct", 16, 8, 1, kI8, 0xFFFFFFFF, false},
        {"ia8.gct", 8, 8, 4, kIA8, kI8, true},           {"rgb565.gct", 8, 4, 1, kRGB565, 0xFFFFFFFF, true},
        {"cmpr.gct", 16, 16, 5, kCMPR, kI8, true},       {"cmprflat.gct", 16, 16, 5, kCMPR, kI8, false},
        {"nm_cmpr.gct", 16, 16, 1, kCMPR, kI8, false},   {"rgbaflat.gct", 8, 8, 4, kRGBA8, kIA8, false},
    };
    struct Expect {
        std::vector<uint8_t> color, alpha;
    };
    std::vector<Expect> expects;
    for (const Case& c : cases) {
        const bool fileMips = c.levels > 1;
        const bool exact = std::string(c.name).rfind("nm_", 0) == 0;
        // The file holds whole chains, except "nm_" files, which hold only the levels used.
        auto chain = [&](uint32_t format, bool mips) {
            return gcSurface::ImageBytes(c.w, c.h, format, mips, 100);
        };
        // The alpha image starts behind the colour data as stored, not as used. In cmprflat.gct
        // the colour chain takes 128 + 4 x 32 = 256 bytes and alpha begins there, although only
        // 128 colour bytes are loaded. In nm_cmpr.gct alpha begins at 128.
        const uint32_t colorFile = chain(c.color, exact ? fileMips : true);
        const bool used = fileMips && c.allowMips;
        Expect e;
        // The colour seed differs from the alpha seed 0x55 in these cases, so taking one image for
        // the other fails the byte comparison.
        std::vector<uint8_t> body = Bytes(colorFile, uint8_t(c.w + c.color));
        e.color.assign(body.begin(), body.begin() + chain(c.color, used));
        if (c.alpha != 0xFFFFFFFF) {
            const std::vector<uint8_t> alpha = Bytes(chain(c.alpha, exact ? fileMips : true), 0x55);
            body.insert(body.end(), alpha.begin(), alpha.end());
            e.alpha.assign(alpha.begin(), alpha.begin() + chain(c.alpha, used));
        }
        PutGct(c.name, c.w, c.h, c.levels, c.color, c.alpha, body);
        // Expectations are stored in the order of the cases, as the loading loop pairs the two by
        // index.
        expects.push_back(e);
    }
    MountAll();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SURFACE_CONTEXT context;
        context.conversion = c.allowMips ? 0x2 : 0;
        auto* s = new (false) gcSurface(c.name, &context);
        EXPECT_FALSE(s->IsFallback()) << c.name;
        EXPECT_EQ(s->GetWidth(), int(c.w)) << c.name;
        EXPECT_EQ(s->GetColorFormat(), c.color) << c.name;
        EXPECT_EQ(s->GetAlphaFormat(), c.alpha) << c.name;
        const bool mips = c.levels > 1 && c.allowMips;
        EXPECT_EQ(s->IsMipMapped(), mips) << c.name;
        EXPECT_EQ(s->GetMinFilter(), mips ? 5u : 1u) << c.name;
        const Expect& e = expects[i];
        // Only levels that are used count as texture memory, for colour and alpha together.
        EXPECT_EQ(s->GetTextureBytes(), int(e.color.size() + e.alpha.size())) << c.name;
        const auto* color = static_cast<const uint8_t*>(s->GetData());
        ASSERT_NE(color, nullptr);
        // File data is already tiled, so it has to arrive byte for byte without conversion.
        EXPECT_EQ(std::vector<uint8_t>(color, color + e.color.size()), e.color) << c.name;
        if (!e.alpha.empty()) {
            ASSERT_NE(s->GetAlphaImage(), nullptr) << c.name;
            EXPECT_EQ(std::vector<uint8_t>(s->GetAlphaImage(), s->GetAlphaImage() + e.alpha.size()), e.alpha)
                << c.name;
            ASSERT_NE(s->GetAlphaTexObj(), nullptr);
            EXPECT_EQ(s->GetAlphaTexObj()->format, TexFormat(c.alpha));
        } else {
            EXPECT_EQ(s->GetAlphaTexObj(), nullptr) << c.name;
        }
        gx::TexObj* obj = s->GetColorTexObj();
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->format, TexFormat(c.color));
        EXPECT_EQ(obj->width, c.w);
        EXPECT_EQ(obj->mipmap, mips) << c.name;
        EXPECT_EQ(obj->wrapS, gx::REPEAT);
        // The peak is read while the surface is still alive and its bytes are part of the total.
        EXPECT_GE(gcSurface::sPeakTexMem, GetTotalTextureMemory());
        s->Release();
    }
}

TEST_F(SurfaceTest, CmprTexelsFollowTheBlockRule) {
    // One 8 x 8 tile: block 0 (top-left) with c0 > c1, block 1 (top-right) with c0 == c1.
    std::vector<uint8_t> body(32, 0);
    // The end colours are RGB565 and go into the block high byte first.
    const uint16_t red = 0xF800, blue = 0x001F, grey = 0x8410;
    body[0] = red >> 8, body[1] = red & 0xFF, body[2] = blue >> 8, body[3] = blue & 0xFF;
    // 0x1B is 00 01 10 11 in binary, and the leftmost texel takes the top two bits.
    body[4] = 0x1B; // row 0: indices 0, 1, 2, 3
    body[8] = grey >> 8, body[9] = grey & 0xFF, body[10] = grey >> 8, body[11] = grey & 0xFF;
    body[12] = 0x1B;
    PutGct("block.gct", 8, 8, 1, kCMPR, 0xFFFFFFFF, body);
    MountAll();
    auto* s = new (false) gcSurface("block.gct", nullptr);
    auto eq = [](KedoColor a, KedoColor b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    // Channels widen to 8 bits by shifting, with the low bits left zero. Full red is therefore
    // 0xF8 and not 0xFF, and this grey gives 0x80 in each channel.
    const uint8_t g = (grey >> 3) & 0xFC, gr = (grey >> 8) & 0xF8, gb = (grey << 3) & 0xF8;
    struct Case {
        int x, y;
        KedoColor expected;
    };
    // With c0 > c1, indices 2 and 3 mix the ends by 0.67 and 0.33, truncated: 0.67 x 248 gives 166
    // and 0.33 x 248 gives 81. Equal ends select the three-colour mode, where index 2 is the half
    // mix.
    const Case cases[] = {
        {0, 0, KedoColor(0xF8, 0, 0, 255)},
        {1, 0, KedoColor(0, 0, 0xF8, 255)},
        {2, 0, KedoColor(uint8_t(0.67f * 0xF8), 0, uint8_t(0.33f * 0xF8), 255)},
        {3, 0, KedoColor(uint8_t(0.33f * 0xF8), 0, uint8_t(0.67f * 0xF8), 255)},
        {0, 1, KedoColor(0xF8, 0, 0, 255)}, // index 0 in the rows left zero
        {6, 0,
         KedoColor(uint8_t(0.5f * gr + 0.5f * gr), uint8_t(0.5f * g + 0.5f * g),
                   uint8_t(0.5f * gb + 0.5f * gb), 255)},
        {7, 0, KedoColor(0, 0, 0, 255)}, // three-colour mode: index 3 is black
        {8, 0, KedoColor(0, 0, 0, 0)},   // outside
    };
    for (const Case& c : cases) EXPECT_TRUE(eq(s->GetPixel(c.x, c.y), c.expected)) << c.x << "," << c.y;
    s->Release();
}

TEST_F(SurfaceTest, MissingOrBrokenFilesGetAFallbackTexture) {
    // A 64 x 64 RGBA8 level needs 16384 bytes and the body has 100.
    PutGct("short.gct", 64, 64, 1, kRGBA8, 0xFFFFFFFF, Bytes(100, 1)); // far too short
    PutGct("bad.gct", 0, 64, 1, kRGBA8, 0xFFFFFFFF, Bytes(64, 1));     // width 0
    MountAll();
    // The first name is never written, so the three names cover a missing file, a short body and
    // an invalid size.
    for (const char* name : {"nowhere.gct", "short.gct", "bad.gct"}) {
        auto* s = new (false) gcSurface(name, nullptr);
        EXPECT_TRUE(s->IsFallback()) << name;
        EXPECT_EQ(s->GetWidth(), 4);
        ASSERT_NE(s->GetColorTexObj(), nullptr) << name;
        EXPECT_EQ(s->GetColorTexObj()->format, TexFormat::RGBA8);
        // The fallback is a 4 x 4 RGBA8 image of 4 bytes a texel, and it is counted like any other
        // image.
        EXPECT_EQ(s->GetTextureBytes(), 64);
        EXPECT_EQ(Decode(s)[0], Rgba(255, 0, 255, 255));
        s->Release();
    }
}

// ---- The cache ----------------------------------------------------------------------------------

TEST_F(SurfaceTest, TheCacheSharesSurfacesByStem) {
    PutGct("crate.gct", 8, 8, 1, kRGBA8, 0xFFFFFFFF, Bytes(256, 3));
    MountAll();
    // Only the ".gct" file exists. The request is resolved to that name before the lookup, which
    // is why asking for "crate.gct" below finds the same surface.
    gcSurface* a = gcSurface::GetSurface("crate.tga", nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->IsFallback()) << "the .gct of the same stem is loaded";
    EXPECT_STREQ(InvertStrID(a->GetNameCRC()), "crate.gct");
    EXPECT_TRUE(a->IsCached());
    gcSurface* b = gcSurface::GetSurface("crate.gct", nullptr);
    EXPECT_EQ(a, b);
    // One reference for each caller and none for the cache. The two Release calls thus destroy the
    // surface, and the cache must drop its entry then or it would hand out a dead pointer.
    EXPECT_EQ(a->GetRefCount(), 2);
    b->Release();
    a->Release();
    // The entry went with the surface: the next request makes a new one.
    gcSurface* c = gcSurface::GetSurface("crate.gct", nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetRefCount(), 1);
    c->Release();
    // Unlike the constructor, GetSurface answers a missing file with null and not with a fallback
    // texture.
    EXPECT_EQ(gcSurface::GetSurface("missing.tga", nullptr), nullptr);
    EXPECT_EQ(gcSurface::GetSurface(nullptr, nullptr), nullptr);
}

TEST_F(SurfaceTest, OverlongNamesAreRefused) {
    MountAll();
    // A name of 255 characters still fits the 256-byte buffer with its terminator and is null
    // because no such file exists; from 256 on the name does not fit.
    for (std::size_t length : {255u, 256u, 300u, 4000u}) {
        const std::string name = std::string(length - 4, 'a') + ".tga";
        EXPECT_EQ(gcSurface::GetSurface(name.c_str(), nullptr), nullptr) << length;
    }
}

TEST_F(SurfaceTest, TheCameraFindsTheTextureObjects) {
    gcSurface::InstallTexObjHook();
    ASSERT_NE(gcSurfaceTexObj, nullptr);
    auto* s = new (false) gcSurface(4, 4, nullptr);
    // The hook follows the surface's state: null before there is an image, and null for alpha
    // while there is no separate alpha image.
    EXPECT_EQ(gcSurfaceTexObj(s, false), nullptr);
    s->Lock(0);
    s->SetPixel(0, 0, KedoColor(1, 1, 1, 1));
    s->Unlock(0);
    EXPECT_EQ(gcSurfaceTexObj(s, false), s->GetColorTexObj());
    EXPECT_EQ(gcSurfaceTexObj(s, true), nullptr);
    EXPECT_EQ(gcSurfaceTexObj(nullptr, false), nullptr);
    s->Release();
    // The hook is a global that outlives the test, so it is cleared for the tests that run after
    // this one.
    gcSurfaceTexObj = nullptr;
}

// ---- Native surfaces ----------------------------------------------------------------------------

TEST_F(SurfaceTest, NativeSurfacesTakeTheirFormatsSize) {
    struct Case {
        int w, h;
        TexFormat format;
        bool mips;
        uint32_t bytes;
    };
    // For 32 x 32 CMPR the chain is 512 + 128 + 4 x 32 = 768 bytes, and the top level alone is
    // 512.
    const Case cases[] = {
        {32, 32, TexFormat::CMPR, true, 768},
        {32, 32, TexFormat::CMPR, false, 512},
        {64, 48, TexFormat::RGB565, false, 64 * 48 * 2},
        {16, 4, TexFormat::CMPR, false, 64}, // two whole 8 x 8 tiles, not 16 x 4 / 2
        {64, 16, TexFormat::CMPR, true, gx::GetTexBufferSize(64, 16, TexFormat::CMPR, true, 10)},
        {16, 16, TexFormat::RGBA8, true, gx::GetTexBufferSize(16, 16, TexFormat::RGBA8, true, 10)},
    };
    for (const Case& c : cases) {
        auto* s = new (false) gcNativeSurface(c.w, c.h, nullptr, c.format, c.mips);
        // Native surfaces clamp by default, where gcSurface starts with repeat.
        EXPECT_EQ(s->GetWrapS(), 0u);
        EXPECT_EQ(s->GetPixelFormat().bitsPerPixel, 0u);
        EXPECT_EQ(s->GetFormat(), c.format);
        ASSERT_NE(s->Lock(0), nullptr);
        EXPECT_EQ(s->GetImageBytes(), c.bytes);
        EXPECT_EQ(s->Lock(0), s->GetData()) << "the same image again";
        s->Unlock(0);
        gx::TexObj* obj = s->GetColorTexObj();
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->minFilter, c.mips ? gx::LINEAR : gx::NEAR);
        EXPECT_EQ(obj->maxLod, c.mips ? 10.0f : 0.0f);
        EXPECT_EQ(obj->wrapT, gx::CLAMP);
        s->Release();
    }
    auto* big = new (false) gcNativeSurface(4096, 4, nullptr, TexFormat::RGBA8, false);
    // Construction succeeds, but Lock returns null for this width, so a caller must check the
    // pointer before writing.
    EXPECT_EQ(big->Lock(0), nullptr);
    big->Release();
}

TEST_F(SurfaceTest, ANewFormatOfAnotherSizeDropsTheOldImage) {
    auto* s = new (false) gcNativeSurface(16, 16, nullptr, TexFormat::I8, false);
    s->Lock(0);
    s->SetFormat(TexFormat::I8);
    EXPECT_EQ(s->GetImageBytes(), 256u) << "same size: kept";
    // RGBA8 needs 1024 bytes instead of 256, so the image is dropped and a pointer from the
    // earlier Lock is no longer valid. Lock has to be called again to get an image of the new
    // size.
    s->SetFormat(TexFormat::RGBA8);
    EXPECT_EQ(s->GetImageBytes(), 0u);
    ASSERT_NE(s->Lock(0), nullptr);
    EXPECT_EQ(s->GetImageBytes(), 1024u);
    s->Release();
}

// ---- Grey ramp ----------------------------------------------------------------------------------

namespace {
// A video device that makes real surfaces for the ramp and counts them. It also checks the context
// passed in: no conversion flags, so the ramp stays RGBA8.
class SurfaceVideo : public NullVideo {
public:
    KedoSurface* MakeSurface(int width, int height, const SURFACE_CONTEXT& context) override {
        ++made;
        EXPECT_EQ(context.flag, 1);
        EXPECT_EQ(context.conversion, 0u);
        return new (false) gcSurface(width, height, &context);
    }
    int made = 0;
};
} // namespace

TEST_F(SurfaceTest, TheGreyRampIsMadeOnceWithColumnsOfItsGreyLevel) {
    SurfaceVideo videoObject;
    SurfaceVideo* video = &videoObject;
    KedoSurface* a = GrayRampSurface::GetSurface(video);
    KedoSurface* b = GrayRampSurface::GetSurface(video);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(video->made, 1);
    // Two references belong to the callers and the third is the one GrayRampSurface holds.
    EXPECT_EQ(a->GetRefCount(), 3);
    auto* s = static_cast<gcSurface*>(a);
    EXPECT_EQ(s->GetWidth(), 256);
    EXPECT_EQ(s->GetHeight(), 4);
    EXPECT_EQ(s->GetColorFormat(), kRGBA8);
    const std::vector<uint32_t> texels = Decode(s);
    // The columns include both ends of the range, and all four rows must match with full alpha.
    for (int y = 0; y < 4; ++y)
        for (int x : {0, 1, 127, 255})
            EXPECT_EQ(texels[std::size_t(y * 256 + x)], Rgba(uint8_t(x), uint8_t(x), uint8_t(x), 255));
    a->Release();
    b->Release();
    // The held reference keeps the ramp alive after both callers let go. Without this call its
    // bytes would still be counted in TearDown.
    GrayRampSurface::Release();
}
