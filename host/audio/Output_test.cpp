/*
 * Advances virtual time and polls as the game thread would, then reads the WAV file back and
 * compares its samples. Other tests cover a file that cannot be created, the search for a sound
 * device, and streams summed with a voice by calling MixFrame directly. The last test uses no
 * fixture and hands ReadWav damaged byte images. A frame here is 160 stereo samples at 32 kHz,
 * which lasts 5 ms.
 */
#include "host/audio/Output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/audio/AudioFixture_test.h"
#include "host/audio/Stream.h"
#include "host/audio/Wav.h"

namespace host::audio {
namespace {

class OutputTest : public testing::AudioTest {
protected:
    // The process id keeps test processes that run at the same time from writing the same file.
    std::string path = "/tmp/host_audio_output_" + std::to_string(getpid()) + ".wav";
    void TearDown() override {
        std::remove(path.c_str());
        AudioTest::TearDown();
    }
    std::vector<uint8_t> Bytes() {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(OutputTest, WavHoldsTheFramesDueByVirtualTime) {
    std::string error;
    ASSERT_TRUE(StartOutput(Output::Wav, path, error)) << error;
    // PCM16 addresses count samples, so byte address 0x8000 is sample address 0x4000 below. 32000
    // samples last one second.
    PutPcm16(0x8000, std::vector<int16_t>(32000, 1234));
    Voice* v = LeftVoice();
    VoiceAddr addr;
    addr.format = kFormatPcm16;
    addr.currentAddress = 0x4000;
    // The end address is the last sample played, not one past it.
    addr.endAddress = 0x4000 + 31999;
    SetVoiceAddr(v, addr);
    SetVoiceState(v, kVoiceRun);
    host::os::PollInterrupts();
    // 2.5 s in fields of a 60 Hz display.
    for (int field = 0; field < 150; ++field) {
        host::os::AdvanceTime(host::os::kTimerClock / 60);
        host::os::PollInterrupts();
    }
    // 150 fields of 1/60 s make 2.5 s, and 2.5 s / 5 ms is 500 frames.
    EXPECT_EQ(MixedFrames(), 500u);
    StopOutput();
    std::vector<uint8_t> bytes = Bytes();
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples;
    ASSERT_TRUE(ReadWav(bytes, rate, channels, samples, error)) << error;
    EXPECT_EQ(rate, 32000u);
    EXPECT_EQ(channels, 2);
    ASSERT_EQ(samples.size(), 500u * kFrameSamples * 2);
    EXPECT_EQ(bytes.size(), 44 + samples.size() * 2);
    // One second of the voice on the left, then silence.
    EXPECT_EQ(samples[0], 1234);
    EXPECT_EQ(samples[1], 0);
    EXPECT_EQ(samples[2 * 31999], 1234);
    EXPECT_EQ(samples[2 * 32001], 0);
}

TEST_F(OutputTest, WavThatCannotBeCreatedIsAnError) {
    std::string error;
    EXPECT_FALSE(StartOutput(Output::Wav, "/nonexistent-dir/x.wav", error));
    EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos);
    EXPECT_TRUE(StartOutput(Output::Discard, "", error));
}

TEST_F(OutputTest, LookingForADeviceWritesNothingOfItsOwnToStderr) {
    // Whether or not this machine has a sound device, the search for one must not reach the
    // terminal: a missing device is the caller's one line to say.
    std::string error;
    ::testing::internal::CaptureStderr();
    bool opened = StartOutput(Output::Device, "", error);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
    // Either result is accepted, so the test holds on machines with and without a device; the
    // message is checked only after a failure.
    if (!opened) {
        EXPECT_NE(error.find("no audio"), std::string::npos) << error;
    }
    EXPECT_TRUE(StartOutput(Output::Discard, "", error));
}

// Delivers only half of what is asked, leaving the caller to make the rest silent: of 160 frames
// it writes 80, the left from `user` and the right fixed at -1000.
std::size_t Half(void* user, int16_t* out, std::size_t frames) {
    auto* left = static_cast<int*>(user);
    std::size_t n = frames / 2;
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = int16_t(*left);
        out[2 * i + 1] = -1000;
    }
    return n;
}

TEST_F(OutputTest, StreamsAreMixedAfterTheVoices) {
    // Static storage outlives the test body, which ends with sixteen streams still holding this
    // pointer.
    static int level = 30000;
    int id = AddStream(Half, &level);
    ASSERT_GT(id, 0);
    // 400 samples last two and a half frames, so the voice is still sounding in the second
    // MixFrame.
    PutPcm16(0x8000, std::vector<int16_t>(400, 10000));
    Voice* v = LeftVoice();
    VoiceAddr addr;
    addr.format = kFormatPcm16;
    addr.currentAddress = 0x4000;
    addr.endAddress = 0x4000 + 399;
    SetVoiceAddr(v, addr);
    SetVoiceState(v, kVoiceRun);
    int16_t frame[kFrameSamples * 2];
    MixFrame(frame);
    // The voice's 10000 plus the stream's 30000 is 40000, above the 16-bit limit.
    EXPECT_EQ(frame[0], 32767); // clipped sum
    EXPECT_EQ(frame[1], -1000);
    EXPECT_EQ(frame[2 * 80], 10000); // the stream gave half a frame; the rest is silence
    EXPECT_EQ(frame[2 * 80 + 1], 0);
    RemoveStream(id);
    RemoveStream(id);
    RemoveStream(0);
    MixFrame(frame);
    EXPECT_EQ(frame[0], 10000);
    std::vector<int> ids;
    // The sixteenth add succeeds only because the slot freed above can be taken again; otherwise
    // fifteen would be left. The seventeenth finds no slot and gets 0.
    for (int i = 0; i < 17; ++i) ids.push_back(AddStream(Half, &level));
    EXPECT_EQ(ids[15], 16);
    EXPECT_EQ(ids[16], 0);
}

TEST(Wav, ReaderRefusesWhatIsNotSixteenBitPcm) {
    std::vector<uint8_t> good = {'R',  'I',  'F', 'F', 0,    0,    0, 0, 'W', 'A', 'V',  'E',
                                 'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,    0,
                                 0x44, 0xAC, 0,   0,   0x88, 0x58, 1, 0, 2,   0,   16,   0,
                                 'd',  'a',  't', 'a', 4,    0,    0, 0, 1,   0,   0xFF, 0xFF};
    uint32_t rate;
    uint16_t channels;
    std::vector<int16_t> samples;
    std::string error;
    ASSERT_TRUE(ReadWav(good, rate, channels, samples, error)) << error;
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(samples, (std::vector<int16_t>{1, -1}));
    struct Case {
        std::size_t at;
        uint8_t value;
        const char* what;
    } cases[] = {
        {0, 'X', "RIFF"}, {34, 8, "8-bit"}, {20, 3, "float"}, {22, 0, "no channels"}, {36, 'x', "no data"}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(ReadWav(bad, rate, channels, samples, error)) << c.what;
        EXPECT_FALSE(error.empty());
    }
    // An odd-sized chunk that ends the file without its pad byte: the walk stops at the end.
    std::vector<uint8_t> odd(good.begin(), good.begin() + 36);
    // The chunk declares 3 bytes, so the file ends at 36 + 8 + 3 = 47, while the next chunk on an
    // even boundary would start at 48.
    odd.insert(odd.end(), {'j', 'u', 'n', 'k', 3, 0, 0, 0, 1, 2, 3});
    EXPECT_FALSE(ReadWav(odd, rate, channels, samples, error));
    EXPECT_EQ(error, "no data chunk");
    for (std::size_t n = 0; n < good.size(); ++n) {
        // Results are ignored here. Each length from 0 to 47 gets its own vector, so a stray read
        // would leave that buffer.
        std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        ReadWav(cut, rate, channels, samples, error); // never reads past the end
    }
    // Cut inside the samples: refused, not read as a shorter sound.
    for (std::size_t n = 44; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(ReadWav(cut, rate, channels, samples, error)) << n;
        EXPECT_NE(error.find("cut short"), std::string::npos) << error;
    }
}

} // namespace
} // namespace host::audio
