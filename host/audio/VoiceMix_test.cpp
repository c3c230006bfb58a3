// A discarded mix only steps the voices; everything it leaves behind must be what mixing leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/audio/AudioFixture_test.h"
#include "host/audio/AudioState.h"
#include "host/audio/Output.h"
#include "host/audio/Stream.h"

namespace host::audio {
namespace {

constexpr uint32_t kAdpcmBase = 0x10000; // bytes
constexpr uint32_t kAdpcmFrames = 400;
constexpr uint32_t kPcm16Base = 0x20000;
constexpr uint32_t kPcm8Base = 0x30000;
constexpr uint32_t kPcmSamples = 3000;

const int16_t kCoefs[16] = {0,    0,     2048, 0,     1024, 0,    3584, -1536,
                            4096, -2048, 3072, -1024, 1536, -512, 1800, -900};

void FillSources() {
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return uint8_t(seed >> 24);
    };
    uint8_t* adpcm = ar::Bytes(kAdpcmBase, kAdpcmFrames * 8);
    for (uint32_t f = 0; f < kAdpcmFrames; ++f) {
        adpcm[8 * f] = uint8_t((next() & 0x70) | (next() & 0x0B));
        for (int i = 1; i < 8; ++i) adpcm[8 * f + i] = next();
    }
    uint8_t* pcm16 = ar::Bytes(kPcm16Base, kPcmSamples * 2);
    for (uint32_t i = 0; i < kPcmSamples * 2; ++i) pcm16[i] = next();
    uint8_t* pcm8 = ar::Bytes(kPcm8Base, kPcmSamples);
    for (uint32_t i = 0; i < kPcmSamples; ++i) pcm8[i] = next();
}

// ADPCM addresses count nibbles; sample n of the data sits after n / 14 frame headers.
uint32_t AdpcmSampleAddress(uint32_t n) {
    return kAdpcmBase * 2 + n / 14 * 16 + 2 + n % 14;
}

struct VoiceSetUp {
    uint16_t format;
    bool loop;
    uint32_t start, loopStart, end; // in the format's address units
    float ratio;
    uint32_t srcType = kSrcLinear;
    uint16_t volume = 0x8000;
    int16_t volumeDelta = 0;
    int32_t pan = 64;
};

Voice* Start(const VoiceSetUp& u) {
    Voice* v = AcquireVoice(10, nullptr, nullptr);
    mix::InitChannel(v, 0, -60, mix::kSilence, mix::kSilence, u.pan, 127, 0);
    VoiceAddr addr;
    addr.format = u.format;
    addr.loopFlag = u.loop ? 1 : 0;
    addr.currentAddress = u.start;
    addr.loopAddress = u.loopStart;
    addr.endAddress = u.end;
    SetVoiceAddr(v, addr);
    VoiceAdpcm adpcm;
    std::memcpy(adpcm.coefs, kCoefs, sizeof kCoefs);
    adpcm.gain = u.format == kFormatPcm8 ? 256 : u.format == kFormatPcm16 ? 2048 : 0;
    SetVoiceAdpcm(v, adpcm);
    if (u.format == kFormatAdpcm)
        SetVoiceAdpcmLoop(v, VoiceAdpcmLoop{AramBytes()[(u.loopStart >> 1) & ~7u], 300, -200});
    SetVoiceSrcType(v, u.srcType);
    SetVoiceSrcRatio(v, u.ratio);
    SetVoiceVe(v, u.volume, u.volumeDelta);
    SetVoiceState(v, kVoiceRun);
    return v;
}

int gStreamPulls = 0;
std::size_t CountingStream(void*, int16_t* out, std::size_t frames) {
    ++gStreamPulls;
    for (std::size_t i = 0; i < frames * 2; ++i) out[i] = int16_t(i);
    return frames;
}

int gFrameCallbacks = 0;
Voice* gBentVoice = nullptr;
Voice* gBentLoop = nullptr;
// As the game's audio-frame callback does, it changes voices between frames: one every seventh
// frame, a looping ADPCM voice every third (its changes meet frames it still owes).
void BendPitch() {
    ++gFrameCallbacks;
    if (gBentVoice && gFrameCallbacks % 7 == 0)
        SetVoiceSrcRatio(gBentVoice, 0.3f + 0.11f * float(gFrameCallbacks % 13));
    if (gBentLoop && gFrameCallbacks % 3 == 0)
        SetVoiceSrcRatio(gBentLoop, 1.1f + 0.37f * float(gFrameCallbacks % 5));
}

// Every field of every voice and what the mixer keeps for it, one line per voice; but for ADPCM
// voices, not the decoded history and interpolation samples, which a discarded mix does not make
// (only the mix reads them).
std::string Snapshot() {
    BringAllUpToDate();
    std::ostringstream o;
    const AudioState& s = S();
    for (int i = 0; i < kVoiceCount; ++i) {
        const Voice& v = s.voices[i];
        const VoiceMix& m = s.voiceMix[i];
        const bool adpcm = v.addr.format != kFormatPcm16 && v.addr.format != kFormatPcm8;
        uint32_t gl, gr;
        std::memcpy(&gl, &m.gainL, 4);
        std::memcpy(&gr, &m.gainR, 4);
        o << "voice " << i << " prio " << v.priority << " state " << v.state << " src " << v.srcType
          << " loop " << v.addr.loopFlag << " fmt " << v.addr.format << " addr " << v.addr.loopAddress << "/"
          << v.addr.endAddress << "/" << v.addr.currentAddress << " adpcm " << v.adpcm.gain << " "
          << v.adpcm.predScale << " " << (adpcm ? 0 : v.adpcm.yn1) << " " << (adpcm ? 0 : v.adpcm.yn2)
          << " loopctx " << v.adpcmLoop.loopPredScale << " " << v.adpcmLoop.loopYn1 << " "
          << v.adpcmLoop.loopYn2 << " srcpos " << v.src.ratioHi << ":" << v.src.ratioLo << "+"
          << v.src.currentAddressFrac << " last " << (adpcm ? 0 : v.src.last[0]) << " "
          << (adpcm ? 0 : v.src.last[1]) << " " << v.src.last[2] << " " << v.src.last[3] << " vol "
          << v.volume << " " << v.volumeDelta << " mix " << m.primed << m.ended << " " << m.tail << " "
          << m.playedLastFrame << " " << gl << " " << gr << "\n";
    }
    o << "streams " << gStreamPulls << " callbacks " << gFrameCallbacks << " frames " << MixedFrames()
      << "\n";
    return o.str();
}

class DiscardTest : public testing::AudioTest {
protected:
    std::string path = "/tmp/host_audio_discard_" + std::to_string(getpid()) + ".wav";
    void TearDown() override {
        gBentVoice = gBentLoop = nullptr;
        std::remove(path.c_str());
        AudioTest::TearDown();
    }

    // Plays one scene through `output` and returns the state after every frame; with `lookEvery`,
    // only after every so many (empty between), so that the voices owe frames until then or until
    // the scene changes them.
    std::vector<std::string> Play(Output output, int lookEvery = 1) {
        ResetForTests();
        host::os::ResetForTests();
        host::os::SetDeterministic(true);
        ar::Init(nullptr, 0);
        Init();
        mix::Init();
        gStreamPulls = gFrameCallbacks = 0;
        std::string error;
        EXPECT_TRUE(StartOutput(output, path, error)) << error;
        FillSources();
        RegisterCallback(BendPitch);
        AddStream(CountingStream, nullptr);

        const uint32_t a0 = kAdpcmBase * 2, p16 = kPcm16Base / 2, p8 = kPcm8Base;
        // ADPCM looped over three frames from mid-frame, so that it loops within a frame.
        Voice* adpcmLoop =
            Start({kFormatAdpcm, true, a0 + 2, AdpcmSampleAddress(19), AdpcmSampleAddress(55), 0.69f});
        // ADPCM one-shots: one ends in frame 5, one reads 40 samples per output sample and plays
        // out in the middle of one of them.
        Voice* adpcmShot =
            Start({kFormatAdpcm, false, AdpcmSampleAddress(100), 0, AdpcmSampleAddress(900), 1.0f});
        Start({kFormatAdpcm, false, AdpcmSampleAddress(0), 0, AdpcmSampleAddress(kAdpcmFrames * 14 - 1),
               40.0f});
        // PCM16 over a three-sample loop, faster than the output rate.
        Voice* pcm16Loop =
            Start({kFormatPcm16, true, p16, p16 + 1000, p16 + 1002, 1.7f, kSrcLinear, 0x4000, 37});
        Voice* pcm16Shot =
            Start({kFormatPcm16, false, p16 + 10, 0, p16 + 2400, 0.5f, kSrcPolyphase, 0x8000, -90});
        Voice* pcm8Loop =
            Start({kFormatPcm8, true, p8 + 5, p8 + 7, p8 + 2999, 2.9f, kSrcLinear, 0x100, 600, 0});
        Start({kFormatPcm8, false, p8, 0, p8 + 1200, 1.0f, kSrcNone, 0x8000, 0, 127});
        Start({kFormatPcm16, true, p16, p16, p16 + 99, 0.0f}); // stands still
        // Loop address on a frame's header: the loop enters the frame at its first sample.
        Voice* headerLoop =
            Start({kFormatAdpcm, true, AdpcmSampleAddress(500), a0 + 16 * 2, AdpcmSampleAddress(530), 0.93f});
        gBentVoice = pcm8Loop;
        gBentLoop = nullptr; // from frame 8 on
        Voice* late = nullptr;

        host::os::PollInterrupts(); // the output's clock starts
        std::vector<std::string> states;
        for (int frame = 0; frame < 60; ++frame) {
            switch (frame) {
            case 8:
                late = Start({kFormatAdpcm, true, AdpcmSampleAddress(40), AdpcmSampleAddress(3),
                              AdpcmSampleAddress(5000), 1.31f, kSrcLinear, 0x2000, 200, 100});
                gBentLoop = late;
                break;
            case 12:
                SetVoiceState(adpcmLoop, kVoiceStop);
                mix::SetPan(pcm16Loop, 10);
                break;
            case 15:
                SetVoiceCurrentAddr(pcm16Shot, p16 + 2300);
                SetVoiceSrcRatio(pcm16Loop, 0.37f);
                break;
            case 18:
                SetVoiceState(adpcmLoop, kVoiceRun);
                SetVoiceState(adpcmShot, kVoiceRun); // ended: it starts again from its loop address
                break;
            case 25:
                // What a stream does to its voice: end and loop moved on while it plays.
                SetVoiceEndAddr(late, AdpcmSampleAddress(5500));
                SetVoiceLoopAddr(late, AdpcmSampleAddress(1200));
                mix::SetInput(late, -200);
                break;
            case 30:
                // An end moved behind the position: it plays on past it.
                SetVoiceEndAddr(headerLoop, AdpcmSampleAddress(3));
                break;
            case 33:
                SetVoiceLoop(pcm8Loop, 0);
                SetVoiceEndAddr(pcm8Loop, p8 + 2000);
                break;
            case 40:
                FreeVoice(pcm16Shot);
                mix::SetSoundMode(mix::kModeDpl2);
                break;
            default:
                break;
            }
            host::os::AdvanceTime(host::os::kTimerClock / 200);
            host::os::PollInterrupts();
            states.push_back((frame + 1) % lookEvery == 0 ? Snapshot() : std::string());
        }
        StopOutput();
        return states;
    }
};

TEST_F(DiscardTest, SteppingLeavesEveryVoiceAsMixingDoes) {
    std::vector<std::string> heard = Play(Output::Wav);
    std::vector<std::string> discarded = Play(Output::Discard);
    ASSERT_EQ(heard.size(), discarded.size());
    for (std::size_t f = 0; f < heard.size(); ++f) ASSERT_EQ(heard[f], discarded[f]) << "after frame " << f;
    // The scene did what it is there for: voices played out, looped and ran on.
    const std::string& last = heard.back();
    EXPECT_NE(last.find("voice 2 prio 10 state 0"), std::string::npos) << last; // the fast one-shot
    EXPECT_NE(last.find("voice 6 prio 10 state 0"), std::string::npos) << last; // the PCM8 one-shot
    EXPECT_NE(last.find("voice 0 prio 10 state 1"), std::string::npos) << last; // the ADPCM loop
    EXPECT_NE(last.find("voice 9 prio 10 state 1"), std::string::npos) << last; // the moved loop
    EXPECT_NE(last.find("streams 60 callbacks 60 frames 60"), std::string::npos) << last;
}

// Voices nobody reads step through the discarded frames they owe in one go, when the scene next
// changes them or somebody looks: they must end where frame-by-frame mixing leaves them.
TEST_F(DiscardTest, FramesOwedInOneGoEndWhereMixingEnds) {
    std::vector<std::string> heard = Play(Output::Wav);
    for (int every : {2, 7, 60}) {
        std::vector<std::string> discarded = Play(Output::Discard, every);
        ASSERT_EQ(heard.size(), discarded.size());
        for (std::size_t f = 0; f < heard.size(); ++f) {
            if (discarded[f].empty()) continue;
            ASSERT_EQ(heard[f], discarded[f]) << "every " << every << " frame " << f;
        }
    }
}

// A one-shot can play out in any output sample of a frame, during any of the reads of that
// sample; the stop, the converter position and the reads past the end must land where mixing
// puts them.
TEST_F(DiscardTest, OneShotsPlayOutWhereMixingStopsThem) {
    struct Case {
        uint16_t format;
        uint32_t length; // samples
        float ratio;
    } cases[] = {
        {kFormatPcm16, 1, 1.0f},   {kFormatPcm16, 2, 0.25f},  {kFormatPcm16, 3, 0.7f},
        {kFormatPcm16, 181, 1.0f}, {kFormatPcm16, 290, 1.9f}, {kFormatPcm8, 50, 3.3f},
        {kFormatPcm8, 4, 0.01f},   {kFormatAdpcm, 1, 5.0f},   {kFormatAdpcm, 13, 0.9f},
        {kFormatAdpcm, 14, 1.0f},  {kFormatAdpcm, 15, 1.0f},  {kFormatAdpcm, 300, 2.2f},
    };
    for (const Case& c : cases) {
        // Mixed, skipped and looked at every frame, skipped and looked at only after the last.
        std::vector<std::string> runs[3];
        for (int skip = 0; skip < 3; ++skip) {
            ResetForTests();
            ar::Init(nullptr, 0);
            Init();
            mix::Init();
            FillSources();
            uint32_t start = c.format == kFormatAdpcm   ? AdpcmSampleAddress(0)
                             : c.format == kFormatPcm16 ? kPcm16Base / 2
                                                        : kPcm8Base;
            uint32_t end = c.format == kFormatAdpcm ? AdpcmSampleAddress(c.length - 1) : start + c.length - 1;
            Start({c.format, false, start, 0, end, c.ratio});
            int16_t frame[kFrameSamples * 2];
            for (int f = 0; f < 12; ++f) {
                if (skip)
                    SkipFrame();
                else
                    MixFrame(frame);
                if (skip < 2 || f == 11) runs[skip].push_back(Snapshot());
            }
        }
        for (std::size_t f = 0; f < runs[0].size(); ++f)
            ASSERT_EQ(runs[0][f], runs[1][f])
                << "format " << c.format << " length " << c.length << " ratio " << c.ratio << " frame " << f;
        ASSERT_EQ(runs[2].size(), 1u);
        ASSERT_EQ(runs[0].back(), runs[2].back())
            << "format " << c.format << " length " << c.length << " ratio " << c.ratio << " in one go";
        EXPECT_NE(runs[0].back().find("voice 0 prio 10 state 0"), std::string::npos) << "never played out";
    }
}

} // namespace
} // namespace host::audio
