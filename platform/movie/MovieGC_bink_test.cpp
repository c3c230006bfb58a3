/*
 * Drives the movie players against a tiny generated movie, held in a temporary directory that is
 * mounted as the disc. The fixture builds that disc before a test and removes it afterwards; the
 * playback tests open a movie by its bare name, call Play and step it with Draw. Draw's result
 * carries the outcome: 1 while the movie goes on, 2 while it is held, 3 when it stops, -1 when no
 * movie could be opened. Frame number, pause state and volume are read through the player's
 * handle, and drive faults are injected into the disc layer.
 */
#include "platform/movie/MovieGC_bink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "host/dvd/DVD.h"
#include "host/movie/TestMovie.h"
#include "host/os/OS.h"
#include "platform/movie/RAD3DImage.h"

namespace fs = std::filesystem;
namespace dvd = host::dvd;

namespace {

class MoviePlayerTest : public ::testing::Test {
protected:
    fs::path disc;

    void SetUp() override {
        host::os::SetDeterministic(true);
        dvd::ResetForTests();
        std::string templ = (fs::temp_directory_path() / "player_test_XXXXXX").string();
        // mkdtemp writes the final name over the six X's in place, so it needs the string's own
        // buffer. disc is set only after it succeeds.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        disc = templ;
        fs::create_directories(disc / "Data/Interface/movies");
        std::string error;
        host::movie::TestMovieSpec spec; // 6 frames of 64 x 48
        ASSERT_TRUE(
            host::movie::WriteTestMovie((disc / "Data/Interface/movies/logo.bik").string(), spec, error))
            << error;
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the mount.
        std::ofstream(disc / "Data/Interface/movies/broken.bik") << "not a movie";
        ASSERT_TRUE(dvd::Mount(disc.string()));
    }
    void TearDown() override {
        dvd::ResetForTests();
        fs::remove_all(disc);
    }
};

} // namespace

TEST_F(MoviePlayerTest, MissingOrUnreadableMovieIsDoneAtOnce) {
    // One name has no file at all, the other has a file whose contents are no movie; both must
    // fail alike.
    for (const char* name : {"nothing", "broken"}) {
        MovieGC_bink player;
        testing::internal::CaptureStderr();
        EXPECT_EQ(player.Open(name, 0), -1) << name;
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(player.IsDone());
        // Nothing the widget does next revives it.
        player.Play();
        player.Pause();
        player.Stop();
        EXPECT_EQ(player.Draw(0, 0, 640, 480, 1.0f), -1);
        EXPECT_TRUE(player.IsDone());
        unsigned long w = 0, h = 0;
        EXPECT_EQ(player.GetDimensions(w, h), -1);
    }
    MovieGC_bink player;
    testing::internal::CaptureStderr();
    EXPECT_EQ(player.Open(nullptr, 0), -1);
    testing::internal::GetCapturedStderr();
}

TEST_F(MoviePlayerTest, PlaysToTheLastFrameAndStops) {
    MovieGC_bink player;
    ASSERT_EQ(player.Open("logo", 0), 0);
    unsigned long w = 0, h = 0;
    ASSERT_EQ(player.GetDimensions(w, h), 0);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 48u);
    EXPECT_FALSE(player.IsDone());
    EXPECT_EQ(player.Play(), 1);
    for (uint32_t frame = 1; frame <= 5; ++frame) {
        // The number is read before Draw, which shows the current frame and then advances: 1 to 5
        // here, with frame 6 current after the loop.
        EXPECT_EQ(host::movie::FrameNum(player.GetHandle()), frame);
        EXPECT_EQ(player.Draw(0, 0, 640, 480, 1.0f), 1);
    }
    EXPECT_EQ(player.Draw(0, 0, 640, 480, 1.0f), 3); // frame 6, the last
    EXPECT_TRUE(player.IsDone());
    EXPECT_EQ(host::movie::FrameNum(player.GetHandle()), 6u);
    // Play after Stop continues from the current frame: the last one, so it stops again.
    EXPECT_EQ(player.Play(), 1);
    EXPECT_EQ(player.Draw(0, 0, 640, 480, 1.0f), 3);
    // -1 is what Close returns after a good open too, so it does not signal a failure here.
    EXPECT_EQ(player.Close(), -1);
    EXPECT_TRUE(player.IsDone());
}

TEST_F(MoviePlayerTest, LoopingMovieStartsOverWithFrameOne) {
    MovieGC_bink player;
    ASSERT_EQ(player.Open("logo", 1), 0);
    player.Play();
    // The sixth Draw shows the last frame and still returns 1, because the movie wraps: the
    // current frame is then 1.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(player.Draw(0, 0, 640, 480, 1.0f), 1);
    EXPECT_EQ(host::movie::FrameNum(player.GetHandle()), 1u);
    EXPECT_EQ(player.Draw(0, 0, 640, 480, 1.0f), 1);
    EXPECT_EQ(host::movie::FrameNum(player.GetHandle()), 2u);
    EXPECT_FALSE(player.IsDone());
}

TEST_F(MoviePlayerTest, CoverOpenPausesAndClosingResumesOnTheSameFrame) {
    MovieGC_bink player;
    ASSERT_EQ(player.Open("logo", 0), 0);
    player.Play();
    player.Draw(0, 0, 640, 480, 1.0f);
    player.Draw(0, 0, 640, 480, 1.0f);
    ASSERT_EQ(host::movie::FrameNum(player.GetHandle()), 3u);
    dvd::InjectDriveState(dvd::kStateCoverOpen);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(player.Draw(0, 0, 640, 480, 1.0f), 2);
    EXPECT_TRUE(host::movie::Paused(player.GetHandle()));
    EXPECT_EQ(host::movie::FrameNum(player.GetHandle()), 3u);
    dvd::InjectDriveState(dvd::kStateEnd);
    EXPECT_EQ(player.Draw(0, 0, 640, 480, 1.0f), 1);
    EXPECT_FALSE(host::movie::Paused(player.GetHandle()));
    EXPECT_EQ(host::movie::FrameNum(player.GetHandle()), 4u); // frame 3 was shown, then the next
}

TEST_F(MoviePlayerTest, DiscErrorsStopTheMovie) {
    for (int32_t state : {dvd::kStateFatalError, dvd::kStateNoDisk, dvd::kStateWrongDisk, dvd::kStateRetry}) {
        MovieGC_bink player;
        ASSERT_EQ(player.Open("logo", 0), 0);
        player.Play();
        dvd::InjectDriveState(state);
        EXPECT_EQ(player.Draw(0, 0, 640, 480, 1.0f), 3) << state;
        EXPECT_TRUE(player.IsDone());
        // Puts the drive back to idle, so the next state in the list starts with a movie that
        // opens and plays normally.
        dvd::InjectDriveState(dvd::kStateEnd);
    }
}

TEST_F(MoviePlayerTest, VolumeIsAFractionOf32768) {
    MovieGC_bink player;
    ASSERT_EQ(player.Open("logo", 0), 0);
    struct Case {
        float volume;
        int32_t codec;
    } cases[] = {{0.5f, 16384}, {1.0f, 32768}, {0.0f, 0}, {0.25f, 8192}};
    for (const Case& c : cases) {
        player.SetVolume(c.volume);
        EXPECT_EQ(host::movie::Volume(player.GetHandle()), c.codec) << c.volume;
    }
}

TEST_F(MoviePlayerTest, TextureVariantFillsItsFrameImage) {
    MovieGC_binkTex player;
    ASSERT_EQ(player.Open("logo", 0), 0);
    ASSERT_NE(player.GetImage(), nullptr);
    EXPECT_EQ(player.GetImage()->pixelType, kRADImageRGB565);
    // RGB565 takes two bytes a texel: 64 x 48 x 2 = 6144.
    EXPECT_EQ(player.GetImage()->bufferSize, 64u * 48u * 2u);
    player.Play();
    player.Draw(0, 0, 320, 240, 0.5f);
    const auto* pixels = static_cast<const uint8_t*>(player.GetImage()->pixels);
    // Texels are stored high byte first; building the value from bytes gives the same result
    // whatever the host's byte order.
    uint16_t texel = uint16_t(pixels[0] << 8 | pixels[1]);
    uint8_t r, g, b;
    // One Draw has run, so the image holds frame 1. The half alpha passed to Draw must not show up
    // in the stored texels.
    host::movie::TestMovieColor(1, r, g, b);
    // Red is the top five bits and blue the low five, so the 8-bit reference is shifted down by 3.
    // The margin of 2 allows for rounding in the conversion.
    EXPECT_NEAR((texel >> 11) & 31, r >> 3, 2);
    EXPECT_NEAR(texel & 31, b >> 3, 2);
    EXPECT_EQ(player.Close(), -1);
    EXPECT_EQ(player.GetImage(), nullptr);
}
