// Surfaces read through the renderer's ".gct" reader, as a program that makes a video device has
// them: sizes by extension, disc paths, the last dot, missing files and bitmaps.
#include "engine/render/texfile/GCT_BITMAP.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoStartup.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "host/os/Endian.h"

namespace {

// A ".gct" file: the 32-byte big-endian header, then the image bytes.
std::string Gct(uint32_t width, uint32_t height, const std::string& body) {
    std::string bytes(32, '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    host::os::StoreBE32(p, width);
    host::os::StoreBE32(p + 4, height);
    host::os::StoreBE32(p + 8, 1);
    host::os::StoreBE32(p + 12, 14);
    host::os::StoreBE32(p + 16, 0xFFFFFFFFu);
    return bytes + body;
}

class KedoSurfaceTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        KedoStartup::InitEngine();
        static const KedoSurfaceDriverLoader kGct[] = {{".gct", GCT_BITMAP::GetDimension, GCT_BITMAP::Load}};
        InternalSurface::SurfaceLoader().SetDefualtFormats(kGct, 1);
        Put("tex/rock.gct", Gct(64, 32, "ABCDEFGH"));
        Put("tex/grass.v2.gct", Gct(16, 8, "xy"));
        Put("tex/sky.png", "not a texture");
        Mount();
        KedoFile::AddPath("tex", false);
    }
    // The message printed while making a surface of that name, and its size.
    std::string Make(const char* name, int& width, int& height) {
        testing::internal::CaptureStderr();
        KedoSurface s(name, nullptr);
        width = s.GetWidth();
        height = s.GetHeight();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(KedoSurfaceTest, TakesItsSizeFromTheLoaderOfItsExtension) {
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {
        {"rock.gct", 64, 32},     {"ROCK.GCT", 64, 32}, // the extension is lower-cased before the lookup
        {"tex/rock.gct", 64, 32},                       // a disc path
        {"grass.v2.gct", 16, 8},                        // the last dot starts the extension
        {"missing.gct", 0, 0},                          // the loader finds no file
    };
    for (const Case& c : cases) {
        int w = -1, h = -1;
        EXPECT_EQ(Make(c.name, w, h), "") << c.name;
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
    }
}

TEST_F(KedoSurfaceTest, NameWithoutAKnownExtensionGivesSizeZeroAndAMessage) {
    for (const char* name : {"rock", "sky.png", "rock.gct.bak", "dir.gct/rock"}) {
        int w = -1, h = -1;
        const std::string message = Make(name, w, h);
        EXPECT_NE(message.find(name), std::string::npos) << name << ": " << message;
        EXPECT_EQ(w, 0) << name;
        EXPECT_EQ(h, 0) << name;
    }
}

TEST_F(KedoSurfaceTest, LoadBitmapCopiesTheImageThroughTheLoader) {
    KedoSurface s("rock.gct", nullptr);
    char image[16] = {};
    EXPECT_TRUE(s.LoadBitmap(image, 64 * 4));
    EXPECT_EQ(std::string(image), "ABCDEFGH");
    // The ".gct" loader sets nothing but the image.
    EXPECT_EQ(s.GetWidth(), 64);
    EXPECT_FALSE(s.IsMipMapped());

    KedoSurface missing("missing.gct", nullptr);
    EXPECT_FALSE(missing.LoadBitmap(image, 0));
    KedoSurface noExtension("rock");
    EXPECT_FALSE(noExtension.LoadBitmap(image, 0));
    testing::internal::CaptureStderr();
    KedoSurface unknown("sky.png", nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(unknown.LoadBitmap(image, 0));
    KedoSurface unnamed(4, 4, nullptr);
    EXPECT_FALSE(unnamed.LoadBitmap(image, 0));
}

TEST_F(KedoSurfaceTest, PortableSurfaceHasNoPixelsAndKeepsItsName) {
    KedoSurface s(8, 4, nullptr);
    EXPECT_EQ(s.GetWidth(), 8);
    EXPECT_EQ(s.GetHeight(), 4);
    EXPECT_EQ(s.GetNameCRC(), 0u);
    EXPECT_EQ(s.GetData(), nullptr);
    EXPECT_EQ(s.Lock(0), nullptr);
    EXPECT_TRUE(s.LoadBitmap());
    const KedoColor c = s.GetPixel(1, 1);
    EXPECT_EQ(c.r | c.g | c.b | c.a, 0);
    const KedoPixelFormat f = s.GetPixelFormat();
    EXPECT_EQ(f.bitsPerPixel | f.red.mask | f.red.shift | f.alpha.lost, 0u);

    KedoSurface named("rock.gct");
    EXPECT_EQ(named.GetWidth(), 0);
    named.SetName("other.gct");
    EXPECT_EQ(named.GetNameCRC(), CalcLowerCRC("rock.gct", 0));
    EXPECT_EQ(KedoSurface::rtti, CalcLowerCRC("KedoSurface", 0));
    EXPECT_TRUE(named.IsTypeID(KedoUnknown::rtti));
}

} // namespace
