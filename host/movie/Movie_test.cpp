/*
 * Checks the movie player from the outside, against small movies encoded afresh for each test in a
 * temporary folder that is mounted as the disc. Tests open a file by its disc name, step it with
 * DoFrame and NextFrame, and judge the picture by single texels: the pictures are flat, so a
 * colour identifies the frame number. The fixture starts in deterministic mode, so pacing plays no
 * part until a test turns that mode off. Sound is judged by the number of queued samples and by
 * the peak of the mixed output.
 */
#include "host/movie/Movie.h"

#include "host/audio/AX.h"
#include "host/dvd/DVD.h"
#include "host/movie/TestMovie.h"
#include "host/os/OS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace movie = host::movie;
namespace fs = std::filesystem;

namespace {

// The disc holds clip.avi (64 x 48, six pictures, sound), odd.avi (40 x 20, three pictures,
// silent), junk.bik (plain text) and cut.avi (the first 55% of clip.avi).
class MovieTest : public ::testing::Test {
protected:
    // Stays empty if mkdtemp fails; TearDown runs even then and finds nothing to remove.
    fs::path disc;

    void SetUp() override {
        host::os::ResetForTests();
        host::dvd::ResetForTests();
        host::os::SetDeterministic(true);
        std::string templ = (fs::temp_directory_path() / "movie_test_XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so the path is only valid to copy
        // into disc afterwards.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        disc = templ;
        std::string error;
        movie::TestMovieSpec spec;
        ASSERT_TRUE(movie::WriteTestMovie((disc / "clip.avi").string(), spec, error)) << error;
        spec.sound = false;
        spec.width = 40; // not a multiple of the 4-texel tile
        spec.height = 20;
        spec.frames = 3;
        ASSERT_TRUE(movie::WriteTestMovie((disc / "odd.avi").string(), spec, error)) << error;
        std::ofstream(disc / "junk.bik") << "this is not a movie at all, just some text";
        auto size = fs::file_size(disc / "clip.avi");
        std::vector<char> bytes(size);
        std::ifstream(disc / "clip.avi", std::ios::binary).read(bytes.data(), std::streamsize(size));
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // Mount. An AVI keeps its index behind the pictures, so the cut takes that away too.
        std::ofstream(disc / "cut.avi", std::ios::binary)
            .write(bytes.data(), std::streamsize(size * 55 / 100));
        ASSERT_TRUE(host::dvd::Mount(disc.string()));
    }
    void TearDown() override {
        host::dvd::ResetForTests();
        host::os::ResetForTests();
        fs::remove_all(disc);
    }
};

// The 5-6-5 texel at (x, y) of a buffer in the texture layout.
uint16_t Texel(const std::vector<uint8_t>& buffer, uint32_t width, uint32_t x, uint32_t y) {
    // Whole tile rows, then whole tiles, then the place inside the tile. For (39, 19) at width 40:
    // 4 * 10 * 32 + 9 * 32 + 3 * 8 + 3 * 2 = 1598, the last texel of the 1600-byte buffer.
    std::size_t at =
        std::size_t(y / 4) * ((width + 3) / 4) * 32 + std::size_t(x / 4) * 32 + (y % 4) * 8 + (x % 4) * 2;
    return uint16_t(buffer[at] << 8 | buffer[at + 1]);
}

// Compares in 5-6-5 steps with some slack, because lossy encoding and the colour conversion shift
// values a little. Frame 1 is (70, 215, 170), so about 8, 53 and 21 are expected; frame 2 gives
// 17, 43 and 3, far outside the slack.
void ExpectColour(uint16_t texel, int frame) {
    uint8_t r, g, b;
    movie::TestMovieColor(frame, r, g, b);
    EXPECT_NEAR((texel >> 11) & 31, r >> 3, 2) << "frame " << frame;
    EXPECT_NEAR((texel >> 5) & 63, g >> 2, 3) << "frame " << frame;
    EXPECT_NEAR(texel & 31, b >> 3, 2) << "frame " << frame;
}

} // namespace

TEST_F(MovieTest, FilesThatAreNotMoviesGiveNoHandle) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(movie::Open("missing.bik", 0), nullptr);
    EXPECT_EQ(movie::Open("junk.bik", 0), nullptr);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("'missing.bik' is not on the disc"), std::string::npos) << log;
    EXPECT_NE(log.find("'junk.bik' is not a movie"), std::string::npos) << log;
    EXPECT_EQ(movie::Frames(nullptr), 0u);
    EXPECT_EQ(movie::Wait(nullptr), 0);
}

TEST_F(MovieTest, PlaysEveryFrameInOrderAndLoops) {
    movie::Movie* m = movie::Open("clip.avi", 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(movie::Width(m), 64u);
    EXPECT_EQ(movie::Height(m), 48u);
    EXPECT_EQ(movie::Frames(m), 6u);
    std::vector<uint8_t> texture(64 * 48 * 2);
    for (int n = 1; n <= 8; ++n) {
        // Eight steps over six pictures: n = 7 expects frame 1 and n = 8 frame 2, which proves the
        // wrap as well as a decode after it.
        int expected = (n - 1) % 6 + 1;
        EXPECT_EQ(movie::FrameNum(m), uint32_t(expected));
        EXPECT_EQ(movie::Wait(m), 0); // deterministic: always due
        ASSERT_EQ(movie::DoFrame(m), 0);
        ASSERT_TRUE(movie::CopyToBuffer(m, texture.data(), 64 * 2, 48, 0, 0, movie::kCopy565Texture));
        ExpectColour(Texel(texture, 64, 0, 0), expected);
        // The texel at (63, 47) is the last in the texture, so a copy that stops early shows up
        // here.
        ExpectColour(Texel(texture, 64, 63, 47), expected);
        // The sound track is decoded along, resampled to 32 kHz: 32000 / 30 frames per picture,
        // the container's interleaving letting it trail the pictures by up to a picture or so.
        if (n == 6) {
            // The bounds come to 4266 and 6464 samples. Nothing is mixed in this test, so the
            // queue still holds all the sound decoded so far.
            EXPECT_GE(movie::QueuedSoundFrames(m), 4u * 32000 / 30);
            EXPECT_LE(movie::QueuedSoundFrames(m), 6u * 32000 / 30 + 64);
        }
        movie::NextFrame(m);
    }
    movie::Close(m);
}

TEST_F(MovieTest, CopyHonoursPitchHeightAndLayout) {
    movie::Movie* m = movie::Open("odd.avi", 0);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(movie::DoFrame(m), 0);
    // The whole texture: 40 x 20 texels.
    std::vector<uint8_t> texture(40 * 20 * 2, 0xCD);
    ASSERT_TRUE(movie::CopyToBuffer(m, texture.data(), 40 * 2, 20, 0, 0, movie::kCopy565Texture));
    ExpectColour(Texel(texture, 40, 39, 19), 1);
    ExpectColour(Texel(texture, 40, 17, 5), 1);
    // A smaller destination is clipped, never overrun (ASan watches the vector).
    std::vector<uint8_t> small(8 * 6 * 2, 0xCD);
    // The destination is 16 * 6 = 96 bytes, but six rows reach into a second row of tiles, whose
    // second tile would start at byte 96, just past the end.
    ASSERT_TRUE(movie::CopyToBuffer(m, small.data(), 8 * 2, 6, 0, 0, movie::kCopy565Texture));
    ExpectColour(Texel(small, 8, 7, 3), 1);
    EXPECT_FALSE(movie::CopyToBuffer(m, small.data(), 8 * 2, 6, 0, 0, 3));
    movie::Close(m);
}

TEST_F(MovieTest, RepeatedDoFrameKeepsThePicture) {
    movie::Movie* m = movie::Open("odd.avi", 0);
    ASSERT_NE(m, nullptr);
    std::vector<uint8_t> texture(40 * 20 * 2);
    ASSERT_EQ(movie::DoFrame(m), 0);
    // A second call must not consume another picture: the texel still shows frame 1, and one
    // NextFrame leads to frame 2, not 3.
    ASSERT_EQ(movie::DoFrame(m), 0);
    movie::CopyToBuffer(m, texture.data(), 80, 20, 0, 0, movie::kCopy565Texture);
    ExpectColour(Texel(texture, 40, 0, 0), 1);
    movie::NextFrame(m);
    ASSERT_EQ(movie::DoFrame(m), 0);
    movie::CopyToBuffer(m, texture.data(), 80, 20, 0, 0, movie::kCopy565Texture);
    ExpectColour(Texel(texture, 40, 0, 0), 2);
    movie::Close(m);
}

TEST_F(MovieTest, TruncatedMovieEndsWithItsLastPicture) {
    testing::internal::CaptureStderr();
    movie::Movie* m = movie::Open("cut.avi", 0);
    // Either outcome of Open is accepted; the checks apply only if the cut file yields a movie.
    if (m) {
        uint32_t shown = 0;
        // The bound keeps the test finite if the end is never reported.
        for (int i = 0; i < 20; ++i) {
            if (movie::DoFrame(m) == 0) shown = movie::FrameNum(m);
            // Must come before NextFrame, which would wrap from the last frame to frame 1. Frames
            // is asked again on each turn, so a count that changes during playback still ends the
            // loop.
            if (movie::FrameNum(m) >= movie::Frames(m)) break;
            movie::NextFrame(m);
        }
        EXPECT_GT(shown, 0u);
        EXPECT_LE(movie::Frames(m), 6u);
        EXPECT_EQ(movie::FrameNum(m), movie::Frames(m)); // the end is reached
        movie::Close(m);
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(MovieTest, PauseVolumeAndRealTimePacing) {
    movie::Movie* m = movie::Open("clip.avi", 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(movie::Volume(m), movie::kFullVolume);
    movie::SetVolume(m, 0, 16384);
    EXPECT_EQ(movie::Volume(m), 16384);
    movie::SetVolume(m, 0, 99999);
    EXPECT_EQ(movie::Volume(m), movie::kFullVolume);

    // Switched only after Open; the next test's SetUp turns deterministic mode on again.
    host::os::SetDeterministic(false);
    EXPECT_EQ(movie::Wait(m), 0); // the first frame is due at once
    ASSERT_EQ(movie::DoFrame(m), 0);
    movie::NextFrame(m);
    // Relies on the calls above taking less than one picture's time, about 33 ms at 30 pictures a
    // second.
    EXPECT_NE(movie::Wait(m), 0); // the second one a frame later
    movie::Pause(m, 1);
    EXPECT_TRUE(movie::Paused(m));
    EXPECT_EQ(movie::Wait(m), 0); // nothing to wait for while paused
    movie::Pause(m, 0);
    EXPECT_FALSE(movie::Paused(m));
    EXPECT_EQ(movie::FrameNum(m), 2u);
    movie::Close(m);
}

TEST_F(MovieTest, SoundIsMixedAtTheMovieVolumeAndStopsWhilePaused) {
    host::audio::ResetForTests();
    host::audio::Init();
    movie::Movie* m = movie::Open("clip.avi", 0);
    ASSERT_NE(m, nullptr);
    // Queues sound for the peak() calls below, each of which mixes one more audio frame.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(movie::DoFrame(m), 0);
        movie::NextFrame(m);
    }
    int16_t frame[host::audio::kFrameSamples * 2];
    auto peak = [&] {
        host::audio::MixFrame(frame);
        int p = 0;
        for (int16_t s : frame) p = std::max(p, std::abs(int(s)));
        return p;
    };
    int full = peak();
    EXPECT_GT(full, 7000); // the 8000-peak tone, resampled
    movie::SetVolume(m, 0, 16384);
    // 16384 is half of full volume. With a full peak of 8000 this accepts 4000 give or take 320.
    EXPECT_NEAR(peak(), full / 2, full / 25);
    movie::Pause(m, 1);
    EXPECT_EQ(peak(), 0);
    movie::Pause(m, 0);
    EXPECT_GT(peak(), 0);
    movie::Close(m);
    EXPECT_EQ(peak(), 0); // the stream went with the movie
    // TearDown does not reset the audio, so the test does it here.
    host::audio::ResetForTests();
}
