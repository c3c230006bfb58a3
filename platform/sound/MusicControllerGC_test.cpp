/*
 * Checks the console player through the full sound engine, with a simulated disc whose music files
 * hold generated tones. StartMusic must run first in a fixture test: it stores the files, starts
 * the engine with a music category at 0.5 and picks up the player the engine made. The tests then
 * look at the record count, the stream's state and its volume.
 */
#include "platform/sound/MusicControllerGC.h"

#include "host/audio/DTK.h"
#include "platform/sound/SoundGCTestSupport_test.h"

using namespace soundgctest;

namespace {

// A WAV file (the decoder goes by the content): seconds of a quiet 32 kHz stereo tone.
std::string WavTrack(int seconds) {
    const uint32_t frames = 32000u * uint32_t(seconds);
    // The four dots hold the place of the RIFF size, which is patched in at the end, when the
    // length is known: all bytes but the 8 of the tag and the size.
    std::string out = "RIFF....WAVEfmt ";
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
    };
    auto le16 = [&](uint16_t v) {
        out.push_back(char(v));
        out.push_back(char(v >> 8));
    };
    le32(16);
    le16(1);
    le16(2);
    le32(32000);
    le32(32000 * 4);
    le16(4);
    le16(16);
    out += "data";
    le32(frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        // A sawtooth of 64 samples, rising from -2048 to 1984 in steps of 64; at 32 kHz that is
        // 500 Hz.
        const int16_t v = int16_t((i % 64) * 64 - 2048);
        le16(uint16_t(v));
        le16(uint16_t(v));
    }
    const uint32_t riff = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = char(riff >> (8 * i));
    return out;
}

class MusicControllerGCTest : public SoundGCTest {
protected:
    void StartMusic() {
        Bank bank;
        bank.Add("boom", Tone(100));
        Put("data/sounds/gcmusic/theme.adp", WavTrack(2));
        Put("data/sounds/gcmusic/other.adp", WavTrack(1));
        ASSERT_TRUE(Start(bank, "category(\"music\", 0.5, \"root\");\n"));
        music = MusicControllerGC::sInstance;
        ASSERT_NE(music, nullptr);
    }
    MusicControllerGC* music = nullptr;
};

TEST(MusicControllerGCVolume, StreamVolumeIsTruncatedAndClamped) {
    struct Case {
        float v;
        int level;
    } cases[] = {{0.5f, 127}, {1.2f, 255}, {1.0f, 255}, {0.0f, 0}, {-0.5f, 0}, {0.999f, 254}};
    for (const Case& c : cases) EXPECT_EQ(MusicControllerGC::StreamVolume(c.v), c.level) << c.v;
}

TEST_F(MusicControllerGCTest, MusicCategoryVolumeReachesTheStream) {
    StartMusic();
    // One byte for each side: 0.5 gives 127 in both. Below, 1.2 would be 306 and is held at 255.
    EXPECT_EQ(host::audio::dtk::GetVolume(), uint16_t(127 << 8 | 127));
    SoundCategory::Find("music")->SetActualVolume(1.2f);
    EXPECT_EQ(host::audio::dtk::GetVolume(), uint16_t(255 << 8 | 255));
}

TEST_F(MusicControllerGCTest, PlayQueuesTheTrackAsTheOnlyOne) {
    StartMusic();
    music->Queue("other");
    music->Queue("theme");
    EXPECT_EQ(music->GetQueuedCount(), 2);
    Run(30);
    music->Play("theme");
    EXPECT_STREQ(MusicControllerGC::GetLastPath(), "data/sounds/gcmusic/theme.adp");
    EXPECT_EQ(music->GetQueuedCount(), 1);
    Run(30);
    EXPECT_TRUE(music->IsPlaying());
    music->Stop();
    EXPECT_EQ(music->GetQueuedCount(), 0);
    Run(30);
    EXPECT_FALSE(music->IsPlaying());
}

TEST_F(MusicControllerGCTest, FadeOutStopsTheStreamAndRestoresTheVolume) {
    StartMusic();
    // Looped, so that the end of the 2-second track cannot be what stops the stream.
    music->SetLooping(true);
    music->Play("theme");
    Run(30);
    ASSERT_TRUE(music->IsPlaying());
    music->FadeOut(30);
    Run(15 * 32);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_FALSE(music->IsFadingOut());
    EXPECT_FLOAT_EQ(music->GetVolume(), 0.5f);
}

TEST_F(MusicControllerGCTest, NoDiscNoMusicAndMoreThan16TracksAreDropped) {
    StartMusic();
    for (int i = 0; i < 16; ++i) music->Queue(i % 2 ? "theme" : "other");
    EXPECT_EQ(music->GetQueuedCount(), 16);
    testing::internal::CaptureStderr();
    music->Queue("theme");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("dropped"), std::string::npos);
    EXPECT_EQ(music->GetQueuedCount(), 16);
    // Empties the records first, so the refusal that follows comes from the missing disc and not
    // from a full queue.
    music->Flush();
    host::dvd::InjectDriveState(host::dvd::kStateNoDisk);
    music->Queue("theme");
    EXPECT_EQ(music->GetQueuedCount(), 0);
    host::dvd::InjectDriveState(host::dvd::kStateEnd);
}

} // namespace
