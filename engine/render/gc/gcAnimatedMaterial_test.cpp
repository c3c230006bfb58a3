/*
 * Draws animated materials against a small movie written to a temporary disc folder, with a camera
 * that records texture stages instead of setting them. A test wraps a named surface in a material
 * and calls SetupRenderState repeatedly: the first call opens the movie and swaps the texture, and
 * the later ones each decode a frame. What was shown is judged by the first texel of the texture
 * compared with the colour the test movie has for that frame number. The path rule is tested by
 * itself, without a disc.
 */
#include "engine/render/gc/gcAnimatedMaterial.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <vector>

#include "engine/core/KedoStartup.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/gcVideo.h"
#include "host/dvd/DVD.h"
#include "host/movie/TestMovie.h"
#include "host/os/OS.h"

namespace fs = std::filesystem;

namespace {

// With a null name the surface stays unnamed, which is how a test reaches the "no usable name"
// branch.
class TestSurface : public KedoSurface {
public:
    TestSurface(const char* name, int width, int height) : KedoSurface(width, height, nullptr) {
        if (name) KedoUnknown::SetName(name);
    }
};

// Keeps just whether a list was given, not its contents, so these tests do not depend on the exact
// stage values.
struct StageCall {
    int stage;
    KedoSurface* surface;
    bool hasList;
};

class RecordingCamera : public gcCamera {
public:
    RecordingCamera() : gcCamera(640, 480, 1.0f, 100.0f, 1.0f, 1.0f) {}
    // Does not call the base class, so nothing is sent to the driver and calls holds the stages in
    // the order they were set.
    void SetTextureStages(int stage, KedoSurface* surface, KedoSurfaceStage* list, bool) override {
        calls.push_back({stage, surface, list != nullptr});
    }
    std::vector<StageCall> calls;
};

uint16_t FirstTexel(KedoSurface* surface) {
    auto* p = static_cast<const uint8_t*>(surface->Lock(0));
    // Texels are stored high byte first, so the value is put together by hand to be right on a
    // host of either byte order: bytes F8 00 give 0xF800, full red.
    uint16_t texel = uint16_t(p[0] << 8 | p[1]);
    surface->Unlock(0);
    return texel;
}

void ExpectFrame(KedoSurface* surface, int frame) {
    uint16_t texel = FirstTexel(surface);
    uint8_t r, g, b;
    host::movie::TestMovieColor(frame, r, g, b);
    // Red is the top five bits of a 5-6-5 texel and blue the low five, so the 8-bit reference
    // loses three bits first: 200 becomes 25, and 23 to 27 pass. The margin of 2 allows for the
    // movie's lossy coding. Green is not compared.
    EXPECT_NEAR((texel >> 11) & 31, r >> 3, 2) << "frame " << frame;
    EXPECT_NEAR(texel & 31, b >> 3, 2) << "frame " << frame;
}

class AnimatedMaterialTest : public ::testing::Test {
protected:
    fs::path disc;

    void SetUp() override {
        KedoStartup::InitEngine();
        host::os::SetDeterministic(true);
        // The disc mount is global state, so it is cleared before each test as well as after it.
        host::dvd::ResetForTests();
        std::string templ = (fs::temp_directory_path() / "animated_test_XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so templ must be a
        // writable string and disc can be set only afterwards.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        disc = templ;
        fs::create_directories(disc / "Data/Interface/movies");
        std::string error;
        host::movie::TestMovieSpec spec; // 6 frames of 64 x 48
        spec.sound = false;
        // The file must exist before a material's first draw, because a failed open is not tried
        // again.
        ASSERT_TRUE(
            host::movie::WriteTestMovie((disc / "Data/Interface/movies/intro.bik").string(), spec, error))
            << error;
        ASSERT_TRUE(host::dvd::Mount(disc.string()));
    }
    void TearDown() override {
        host::dvd::ResetForTests();
        fs::remove_all(disc);
    }

    // The material takes its own references on the surfaces; the caller still has to release the
    // ones it created. Two slots are declared even when s1 is null.
    gcAnimatedMaterial* Make(KedoSurface* s0, KedoSurface* s1 = nullptr) {
        KedoMaterialDesc desc = {gcAnimatedMaterial::kKey, 0, 2, {s0, s1}};
        return new (false) gcAnimatedMaterial(desc);
    }
};

} // namespace

TEST(AnimatedMaterialPath, ExtensionBecomesBik) {
    struct Case {
        const char* name;
        // The cases cover a short extension, no extension, two dots, and a dot that belongs to a
        // folder. A refused name leaves path unread.
        const char* path; // null: refused
    } cases[] = {{"intro.tga", "Data/Interface/movies/intro.bik"},
                 {"intro", "Data/Interface/movies/intro.bik"},
                 {"logo.tx", "Data/Interface/movies/logo.bik"},
                 {"a.b.tga", "Data/Interface/movies/a.b.bik"},
                 {"dir.d/clip", "Data/Interface/movies/dir.d/clip.bik"},
                 {"", nullptr},
                 {nullptr, nullptr}};
    for (const Case& c : cases) {
        char path[1024];
        bool ok = gcAnimatedMaterial::MoviePath(c.name, path, sizeof path);
        EXPECT_EQ(ok, c.path != nullptr) << (c.name ? c.name : "(null)");
        if (ok && c.path) {
            EXPECT_STREQ(path, c.path);
        }
    }
    // With the folder and ".bik" the result would need 1,126 characters, more than the buffer
    // holds, so it must be refused and not cut short.
    std::string longName(1100, 'x');
    char path[1024];
    EXPECT_FALSE(gcAnimatedMaterial::MoviePath(longName.c_str(), path, sizeof path));
}

TEST_F(AnimatedMaterialTest, ShowsOneNewFramePerDrawFromTheSecondDrawOn) {
    auto* texture = new (false) TestSurface("intro.tga", 64, 48);
    gcAnimatedMaterial* material = Make(texture);
    texture->Release(); // the material holds it now
    EXPECT_EQ(material->GetMaterialID(), 15u);
    EXPECT_EQ(material->GetSortId(), 10u);
    EXPECT_FALSE(material->IsTransparent());
    RecordingCamera camera;

    material->SetupRenderState(&camera);
    ASSERT_NE(material->GetMovie(), nullptr);
    EXPECT_TRUE(camera.calls.empty()); // the first draw changes no texture stage
    KedoSurface* writable = material->GetSurface(0);
    // The writable texture is created while the old one is still attached, so the two addresses
    // differ even though the old surface is gone by now.
    ASSERT_NE(writable, texture);
    ASSERT_TRUE(writable->IsTypeID(gcNativeSurface::rtti));
    EXPECT_EQ(static_cast<gcNativeSurface*>(writable)->GetFormat(), host::gx::TexFormat::RGB565);
    EXPECT_EQ(writable->GetWidth(), 64);
    EXPECT_EQ(writable->GetHeight(), 48);
    EXPECT_EQ(writable->GetRefCount(), 1);

    // Draws two to four: the texture object stays the same and only its pixels change, which is
    // why writable can be read again each time.
    for (int frame = 1; frame <= 3; ++frame) {
        camera.calls.clear();
        material->SetupRenderState(&camera);
        ExpectFrame(writable, frame);
        // One call for the movie texture and one with a null surface that closes the chain at the
        // next stage.
        ASSERT_EQ(camera.calls.size(), 2u);
        EXPECT_EQ(camera.calls[0].stage, 0);
        EXPECT_EQ(camera.calls[0].surface, writable);
        EXPECT_TRUE(camera.calls[0].hasList);
        EXPECT_EQ(camera.calls[1].stage, 1);
        EXPECT_EQ(camera.calls[1].surface, nullptr);
        EXPECT_FALSE(camera.calls[1].hasList);
    }
    material->Release();
}

TEST_F(AnimatedMaterialTest, SecondTextureTakesStageOne) {
    auto* texture = new (false) TestSurface("intro.tga", 64, 48);
    auto* detail = new (false) TestSurface("detail.tga", 32, 32);
    gcAnimatedMaterial* material = Make(texture, detail);
    texture->Release();
    detail->Release();
    RecordingCamera camera;
    material->SetupRenderState(&camera);
    material->SetupRenderState(&camera);
    // The first draw records nothing, so all three calls come from the second: movie, detail
    // texture, closing stage.
    ASSERT_EQ(camera.calls.size(), 3u);
    EXPECT_EQ(camera.calls[1].surface, detail);
    EXPECT_TRUE(camera.calls[1].hasList);
    EXPECT_EQ(camera.calls[2].stage, 2);
    EXPECT_FALSE(camera.calls[2].hasList);
    material->Release();
}

TEST_F(AnimatedMaterialTest, CloneStartsItsOwnMovie) {
    auto* texture = new (false) TestSurface("intro.tga", 64, 48);
    gcAnimatedMaterial* material = Make(texture);
    texture->Release();
    RecordingCamera camera;
    for (int i = 0; i < 4; ++i) material->SetupRenderState(&camera); // open, then frames 1 to 3
    auto* clone = static_cast<gcAnimatedMaterial*>(material->CreateClone(false));
    ASSERT_NE(clone, nullptr);
    // Cloning alone opens nothing; the movie waits for the clone's first draw.
    EXPECT_EQ(clone->GetMovie(), nullptr);
    clone->SetupRenderState(&camera);
    ASSERT_NE(clone->GetMovie(), nullptr);
    EXPECT_NE(clone->GetMovie(), material->GetMovie());
    clone->SetupRenderState(&camera);
    // The clone begins at frame 1 although the original has already reached 3.
    ExpectFrame(clone->GetSurface(0), 1);
    material->SetupRenderState(&camera);
    // The original goes on to frame 4, undisturbed by the clone's draw, so the two share neither a
    // movie position nor a texture.
    ExpectFrame(material->GetSurface(0), 4);
    clone->Release();
    material->Release();
}

TEST_F(AnimatedMaterialTest, UnusableNamesKeepTheTextureAndSayWhy) {
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {{nullptr, "has no usable name"},
                 {"missing.tga", "cannot play 'Data/Interface/movies/missing.bik'"}};
    for (const Case& c : cases) {
        auto* texture = new (false) TestSurface(c.name, 64, 48);
        gcAnimatedMaterial* material = Make(texture);
        RecordingCamera camera;
        // The capture spans all three draws, so a message repeated by a later one would be found
        // too.
        testing::internal::CaptureStderr();
        material->SetupRenderState(&camera);
        material->SetupRenderState(&camera);
        material->SetupRenderState(&camera);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // The first and the last match are at the same place only if the text occurs once.
        EXPECT_EQ(log.find(c.message), log.rfind(c.message)); // said once, not every draw
        EXPECT_EQ(material->GetMovie(), nullptr);
        EXPECT_EQ(material->GetSurface(0), texture);
        // The first draw reports and returns; the second and third make two calls each, hence 4.
        ASSERT_EQ(camera.calls.size(), 4u); // drawn with its own texture from the second draw on
        EXPECT_EQ(camera.calls[0].surface, texture);
        material->Release();
        texture->Release();
    }
}
