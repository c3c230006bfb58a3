#include "host/audio/DTK.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "host/audio/AudioFixture_test.h"
#include "host/dvd/DVD.h"

namespace host::audio {
namespace {

std::vector<uint32_t> gEvents;
void Record(uint32_t event) {
    gEvents.push_back(event);
}
// The music player's queue callback: starts the stream when it is not running.
void StartOnQueue(uint32_t event) {
    gEvents.push_back(event);
    if (dtk::GetState() != dtk::kStateRunning) dtk::SetState(dtk::kStateRunning);
}

// `frames` 32-byte disc-stream frames of varied content. Each frame starts with its two channels'
// headers stored twice: a filter of 0 to 3 and a shift of at most 12, or the track is refused as
// damaged.
std::string DiscStream(std::size_t frames, uint32_t seed) {
    std::string bytes(frames * 32, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    for (std::size_t at = 0; at < bytes.size(); at += 32) {
        for (int channel = 0; channel < 2; ++channel) {
            const uint8_t v = uint8_t(bytes[at + channel]);
            const char header = char(((v >> 4) & 3) << 4 | (v & 15) % 13);
            bytes[at + channel] = bytes[at + 2 + channel] = header;
        }
    }
    return bytes;
}

// Every event with the frame it came in.
std::vector<std::pair<int, uint32_t>> gTimedEvents;
int gFrame = 0;
void RecordTimed(uint32_t event) {
    gTimedEvents.push_back({gFrame, event});
}

class DiscStreamTest : public testing::AudioTest {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dtk_test_" + std::to_string(getpid()));
    void SetUp() override {
        AudioTest::SetUp();
        std::filesystem::create_directories(dir / "music");
        // Not music at all; read as disc-stream ADPCM it is noise.
        std::ofstream(dir / "music" / "noise.adp", std::ios::binary) << std::string(4096, '\x5a');
        // Varied bytes, so that a pass played with the decoder's state left over from the one
        // before sounds different.
        const std::string varied = DiscStream(128, 12345);
        std::ofstream(dir / "music" / "varied.adp", std::ios::binary) << varied;
        // Nothing to play: it ends at once.
        std::ofstream(dir / "music" / "empty.adp", std::ios::binary);
        host::dvd::Init();
        ASSERT_TRUE(host::dvd::Mount(dir.string()));
        dtk::Init();
        gEvents.clear();
    }
    void TearDown() override {
        host::dvd::ResetForTests();
        std::filesystem::remove_all(dir);
        AudioTest::TearDown();
    }
};

TEST_F(DiscStreamTest, StateChangesAreBusyUntilTheNextPoll) {
    dtk::Track track;
    EXPECT_EQ(dtk::GetCurrentTrack(), nullptr);
    ASSERT_TRUE(dtk::QueueTrack("music/noise.adp", &track, dtk::kEventTrackQueued, StartOnQueue));
    EXPECT_EQ(dtk::GetCurrentTrack(), &track);
    EXPECT_TRUE(gEvents.empty()); // the event is posted, not called
    host::os::PollInterrupts();
    EXPECT_EQ(gEvents, (std::vector<uint32_t>{dtk::kEventTrackQueued}));
    // The callback asked for running: busy until the next poll point.
    EXPECT_EQ(dtk::GetCurrentTrack(), &track);
    EXPECT_EQ(dtk::GetState(), uint32_t(dtk::kStateRunning));
    dtk::SetState(dtk::kStateStopped);
    EXPECT_EQ(dtk::GetRepeatMode(), uint32_t(dtk::kRepeatNone));
    EXPECT_EQ(dtk::GetState(), uint32_t(dtk::kStateStopped)); // GetState is the poll point
    dtk::FlushTracks(nullptr);
    EXPECT_EQ(dtk::GetCurrentTrack(), &track); // until the flush has run
    EXPECT_EQ(dtk::GetState(), uint32_t(dtk::kStateStopped));
    EXPECT_EQ(dtk::GetCurrentTrack(), nullptr);
}

TEST_F(DiscStreamTest, BadRequestsAreRefused) {
    dtk::Track track;
    EXPECT_FALSE(dtk::QueueTrack("music/missing.adp", &track, 0, nullptr));
    EXPECT_FALSE(dtk::QueueTrack(nullptr, &track, 0, nullptr));
    EXPECT_FALSE(dtk::QueueTrack("music/noise.adp", nullptr, 0, nullptr));
    ASSERT_TRUE(dtk::QueueTrack("music/noise.adp", &track, 0, nullptr));
    EXPECT_FALSE(dtk::QueueTrack("music/noise.adp", &track, 0, nullptr)); // already queued
    std::string longName(300, 'a');
    dtk::Track other;
    EXPECT_FALSE(dtk::QueueTrack(longName.c_str(), &other, 0, nullptr));
    dtk::SetState(7); // no such state: ignored
    EXPECT_EQ(dtk::GetState(), uint32_t(dtk::kStateStopped));
    dtk::SetVolume(255, 127);
    EXPECT_EQ(dtk::GetVolume(), 0xFF7F);
}

TEST_F(DiscStreamTest, EmptyTrackEndsAndTheStreamStops) {
    dtk::Track track;
    ASSERT_TRUE(dtk::QueueTrack("music/empty.adp", &track,
                                dtk::kEventTrackStarted | dtk::kEventTrackEnded | dtk::kEventStopped,
                                Record));
    dtk::SetState(dtk::kStateRunning);
    EXPECT_EQ(dtk::GetState(), uint32_t(dtk::kStateRunning));
    int16_t frame[kFrameSamples * 2];
    MixFrame(frame);
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(dtk::GetState(), uint32_t(dtk::kStateStopped));
    EXPECT_EQ(gEvents,
              (std::vector<uint32_t>{dtk::kEventTrackStarted, dtk::kEventTrackEnded, dtk::kEventStopped}));
}

TEST_F(DiscStreamTest, ARepeatedTrackPlaysTheSameSamplesOnEveryPass) {
    constexpr int kBlocks = 60; // 9,600 frames: the track (about 2,400) three times and more
    dtk::Track track;
    ASSERT_TRUE(dtk::QueueTrack("music/varied.adp", &track, 0, nullptr));
    dtk::SetState(dtk::kStateRunning);
    ASSERT_EQ(dtk::GetState(), uint32_t(dtk::kStateRunning));
    const std::vector<int16_t> once = MixLeft(kBlocks);
    EXPECT_EQ(dtk::GetState(), uint32_t(dtk::kStateStopped));
    std::size_t heard = once.size();
    while (heard > 0 && once[heard - 1] == 0) --heard;
    ASSERT_GT(heard, std::size_t(1000));
    ASSERT_LT(heard, once.size() / 3);

    dtk::FlushTracks(nullptr);
    ASSERT_EQ(dtk::GetState(), uint32_t(dtk::kStateStopped));
    ASSERT_TRUE(
        dtk::QueueTrack("music/varied.adp", &track, dtk::kEventTrackStarted | dtk::kEventTrackEnded, Record));
    dtk::SetRepeatMode(dtk::kRepeatSingle);
    dtk::SetState(dtk::kStateRunning);
    ASSERT_EQ(dtk::GetState(), uint32_t(dtk::kStateRunning));
    const std::vector<int16_t> repeated = MixLeft(kBlocks);

    // The track's length is the one period (at least what was heard, at most a little silence
    // more) with which the repeated stream is the single pass over and over.
    std::size_t length = 0;
    for (std::size_t l = heard; l < heard + 64 && !length; ++l) {
        bool periodic = true;
        for (std::size_t i = 0; i < repeated.size() && periodic; ++i) periodic = repeated[i] == once[i % l];
        if (periodic) length = l;
    }
    ASSERT_NE(length, std::size_t(0)) << "no pass repeats the single one";
    const std::size_t passes = (repeated.size() + length - 1) / length;
    std::vector<uint32_t> expected;
    for (std::size_t p = 0; p < passes; ++p) {
        expected.push_back(dtk::kEventTrackStarted);
        if (p + 1 < passes) expected.push_back(dtk::kEventTrackEnded);
    }
    host::os::PollInterrupts(); // the events are posted, not called
    EXPECT_EQ(gEvents, expected);
}

// A track's decoder is opened when its first samples are mixed. A track paused and resumed before
// that has still started once, and plays from its first sample as one never paused.
TEST_F(DiscStreamTest, PausedBeforeItsFirstSamplesATrackStartsOnceFromTheBeginning) {
    constexpr int kBlocks = 20; // 3,200 frames: the whole track (about 2,400) and silence after
    dtk::Track track;
    ASSERT_TRUE(dtk::QueueTrack("music/varied.adp", &track, 0, nullptr));
    dtk::SetState(dtk::kStateRunning);
    ASSERT_EQ(dtk::GetState(), uint32_t(dtk::kStateRunning));
    const std::vector<int16_t> straight = MixLeft(kBlocks);
    dtk::FlushTracks(nullptr);
    ASSERT_EQ(dtk::GetState(), uint32_t(dtk::kStateStopped));

    ASSERT_TRUE(
        dtk::QueueTrack("music/varied.adp", &track, dtk::kEventTrackStarted | dtk::kEventTrackEnded, Record));
    for (uint32_t state : {dtk::kStateRunning, dtk::kStatePaused, dtk::kStateRunning}) {
        dtk::SetState(state);
        ASSERT_EQ(dtk::GetState(), state);
    }
    EXPECT_EQ(MixLeft(kBlocks), straight);
    host::os::PollInterrupts(); // the events are posted, not called
    EXPECT_EQ(gEvents, (std::vector<uint32_t>{dtk::kEventTrackStarted, dtk::kEventTrackEnded}));
}

// Raw disc-stream ADPCM has no signature: damage shows only in its frames, and is reported with the
// file's name instead of being played as noise.
TEST_F(DiscStreamTest, DamagedTrackIsReportedAndPlaysAsSilence) {
    std::string good(64, '\0');
    good[0] = good[2] = 0x2c; // filter 2, shift 12: the largest of each
    good[1] = good[3] = 0x01;
    good[5] = 0x77;
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"cut.adp", good.substr(0, 50), "50 bytes are not whole 32-byte frames"},
        {"filter.adp", good.substr(0, 32) + std::string("\x40\x00\x40\x00", 4) + good.substr(36, 28),
         "frame 1 has the headers 40 00 40 00"},
        {"shift.adp", std::string("\x0d\x00\x0d\x00", 4) + good.substr(4),
         "frame 0 has the headers 0d 00 0d 00"},
        {"twice.adp", std::string("\x01\x02\x01\x03", 4) + good.substr(4),
         "frame 0 has the headers 01 02 01 03"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "music" / c.name, std::ios::binary) << c.bytes;
        host::dvd::Init();
        ASSERT_TRUE(host::dvd::Mount(dir.string()));
        dtk::Init();
        dtk::Track track;
        ASSERT_TRUE(dtk::QueueTrack((std::string("music/") + c.name).c_str(), &track, 0, nullptr)) << c.name;
        ::testing::internal::CaptureStderr();
        dtk::SetState(dtk::kStateRunning);
        dtk::GetState();
        int16_t frame[kFrameSamples * 2];
        MixFrame(frame);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("\"music/") + c.name + "\": " + c.why), std::string::npos) << err;
        for (int16_t sample : frame) EXPECT_EQ(sample, 0) << c.name;
        dtk::FlushTracks(nullptr);
        dtk::GetState();
    }
}

// A damaged track played on repeat is said once and stops the stream, rather than being opened
// again and reported on every pass.
TEST_F(DiscStreamTest, ADamagedTrackOnRepeatIsSaidOnceAndStops) {
    std::ofstream(dir / "music" / "looped.adp", std::ios::binary) << std::string(50, '\0');
    host::dvd::Init();
    ASSERT_TRUE(host::dvd::Mount(dir.string()));
    dtk::Init();
    dtk::SetRepeatMode(dtk::kRepeatSingle);
    dtk::Track track;
    ASSERT_TRUE(dtk::QueueTrack("music/looped.adp", &track, 0, nullptr));
    ::testing::internal::CaptureStderr();
    dtk::SetState(dtk::kStateRunning);
    dtk::GetState();
    int16_t frame[kFrameSamples * 2];
    for (int i = 0; i < 200; ++i) MixFrame(frame);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::size_t at = err.find("cannot decode \"music/looped.adp\"");
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("cannot decode", at + 1), std::string::npos) << err;
    EXPECT_EQ(dtk::GetState(), uint32_t(dtk::kStateStopped));
    dtk::SetRepeatMode(dtk::kRepeatNone);
    dtk::FlushTracks(nullptr);
    dtk::GetState();
}

// Music nobody hears is timed from its size instead of decoded: its tracks must end on the same
// frames as decoded ones, over many passes so that a single sample's difference adds up. Lengths
// around the resampler's rounding and its shortest output.
TEST_F(DiscStreamTest, UnheardTracksEndOnTheFramesHeardOnesDo) {
    constexpr int kFrames = 400; // 64,000 samples
    const auto play = [](const std::string& file, bool heard) {
        dtk::Track track;
        EXPECT_TRUE(dtk::QueueTrack(file.c_str(), &track, dtk::kEventTrackStarted | dtk::kEventTrackEnded,
                                    RecordTimed));
        dtk::SetRepeatMode(dtk::kRepeatSingle);
        dtk::SetState(dtk::kStateRunning);
        EXPECT_EQ(dtk::GetState(), uint32_t(dtk::kStateRunning));
        gTimedEvents.clear();
        int16_t frame[kFrameSamples * 2];
        for (gFrame = 0; gFrame < kFrames; ++gFrame) {
            if (heard) {
                MixFrame(frame);
            } else {
                SkipFrame();
            }
            host::os::PollInterrupts();
        }
        dtk::FlushTracks(nullptr);
        dtk::GetState();
        return gTimedEvents;
    };
    for (std::size_t frames : {0, 1, 2, 3, 4, 5, 6, 31, 32, 33, 34, 35, 100, 1000}) {
        const std::string name = "len" + std::to_string(frames) + ".adp";
        std::ofstream(dir / "music" / name, std::ios::binary) << DiscStream(frames, uint32_t(frames) + 7);
        host::dvd::Init();
        ASSERT_TRUE(host::dvd::Mount(dir.string()));
        const auto heard = play("music/" + name, true);
        const auto unheard = play("music/" + name, false);
        EXPECT_GE(heard.size(), std::size_t(2)) << name;
        EXPECT_EQ(unheard, heard) << name;
    }
}

// A track timed while nobody hears it sounds, once heard, as it would have at that place; and one
// heard, then passed over, then heard again, likewise.
TEST_F(DiscStreamTest, ATrackHeardPartOfTheTimePlaysOnFromWhereItIs) {
    constexpr int kFrames = 24; // the whole track (about 2,400 samples) and some silence after
    dtk::Track track;
    ASSERT_TRUE(dtk::QueueTrack("music/varied.adp", &track, 0, nullptr));
    dtk::SetState(dtk::kStateRunning);
    ASSERT_EQ(dtk::GetState(), uint32_t(dtk::kStateRunning));
    const std::vector<int16_t> straight = MixLeft(kFrames);
    dtk::FlushTracks(nullptr);
    ASSERT_EQ(dtk::GetState(), uint32_t(dtk::kStateStopped));

    ASSERT_TRUE(dtk::QueueTrack("music/varied.adp", &track, 0, nullptr));
    dtk::SetState(dtk::kStateRunning);
    ASSERT_EQ(dtk::GetState(), uint32_t(dtk::kStateRunning));
    // Heard (true) or passed over, frame by frame.
    const bool pattern[kFrames] = {false, false, false, true, true, false, true, false,
                                   false, true,  true,  true, true, false, true, true,
                                   true,  true,  false, true, true, true,  true, true};
    int16_t frame[kFrameSamples * 2];
    for (int f = 0; f < kFrames; ++f) {
        if (!pattern[f]) {
            SkipFrame();
            continue;
        }
        MixFrame(frame);
        for (int i = 0; i < kFrameSamples; ++i)
            ASSERT_EQ(frame[2 * i], straight[std::size_t(f * kFrameSamples + i)])
                << "frame " << f << " sample " << i;
    }
}

} // namespace
} // namespace host::audio
