/*
 * Checks the mixer's arithmetic from levels to output gains, and then that those gains reach the
 * mixed samples. The level test calls LevelToGain alone. The others share a fixture that acquires
 * a voice for each test, and they set its channel through the mix functions. Two of them read the
 * result back with ChannelGains; the last plays a constant signal and looks at the mixed samples,
 * since the ramp between two levels shows only there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/audio/AudioFixture_test.h"

namespace host::audio {
namespace {

TEST(MixLevels, TenthsOfADecibelOfAmplitude) {
    struct Case {
        int32_t dB10;
        float gain;
    } cases[] = {
        {0, 1.0f},          {-60, 0.501187f}, {-200, 0.1f}, {-600, 0.001f}, {60, 1.995262f},
        {-903, 3.0549e-5f}, {-904, 0.0f},     {-960, 0.0f}, {-10000, 0.0f},
    };
    // The tolerance is relative, with a tiny absolute part for the cases that expect 0; it is
    // still far below the 0.00003 of -903, so the step to silence at -904 is really tested.
    for (const Case& c : cases)
        EXPECT_NEAR(mix::LevelToGain(c.dB10), c.gain, c.gain * 1e-4f + 1e-9f) << c.dB10;
}

class MixTest : public testing::AudioTest {
protected:
    Voice* voice = nullptr;
    void SetUp() override {
        AudioTest::SetUp();
        voice = AcquireVoice(10, nullptr, nullptr);
    }
    std::pair<float, float> Gains() {
        float l, r;
        mix::ChannelGains(voice, l, r);
        return {l, r};
    }
};

TEST_F(MixTest, PanSurroundPanAndSoundModes) {
    const float h = std::sqrt(0.5f);
    struct Case {
        uint32_t mode;
        int32_t pan, span;
        float left, right;
    } cases[] = {
        {mix::kModeStereo, 0, 127, 1.0f, 0.0f},
        {mix::kModeStereo, 64, 127, h, h},
        {mix::kModeStereo, 127, 127, 0.0f, 1.0f},
        {mix::kModeStereo, 32, 0, std::cos(0.3926991f), std::sin(0.3926991f)}, // surround pan ignored
        {mix::kModeStereo, -50, 127, 1.0f, 0.0f},                              // clamped
        {mix::kModeStereo, 500, 127, 0.0f, 1.0f},
        {mix::kModeMono, 0, 0, h, h},
        {mix::kModeMono, 127, 127, h, h},
        {mix::kModeSurround, 0, 127, 1.0f, 0.0f}, // all front: as stereo
        {mix::kModeSurround, 0, 0, h, h},         // all rear: folded into both at -3 dB
        {mix::kModeSurround, 64, 0, h, h},
        // Halfway back: b = 63/127 of 90 degrees; each side gets h * cos b + h * sin b.
        {mix::kModeSurround, 64, 64, h * (std::cos(0.779213f) + std::sin(0.779213f)),
         h * (std::cos(0.779213f) + std::sin(0.779213f))},
        {mix::kModeDpl2, 64, 0, -h, h}, // rear matrix-encoded: out of phase
        {mix::kModeDpl2, 127, 127, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        mix::SetSoundMode(c.mode);
        // Input and fader are 0, a gain of 1, so the results are the bare pan factors. Every
        // setting is given anew, which keeps the cases independent of their order.
        mix::InitChannel(voice, 0, 0, mix::kSilence, mix::kSilence, c.pan, c.span, 0);
        auto [l, r] = Gains();
        EXPECT_NEAR(l, c.left, 1e-5f) << c.mode << " " << c.pan << " " << c.span;
        EXPECT_NEAR(r, c.right, 1e-5f) << c.mode << " " << c.pan << " " << c.span;
    }
}

TEST_F(MixTest, InputAndFaderAddUpToAtMostSixDecibels) {
    // Pan 0 sends the whole gain to the left, so the left gain is the level itself: -60 and -140
    // make -200, a factor of 0.1.
    mix::InitChannel(voice, 0, -60, mix::kSilence, mix::kSilence, 0, 127, -140);
    EXPECT_NEAR(Gains().first, mix::LevelToGain(-200), 1e-6f);
    mix::SetFader(voice, 200);
    // 200 and 100 add up to 300, which is capped at 60.
    mix::SetInput(voice, 100);
    EXPECT_NEAR(Gains().first, mix::LevelToGain(60), 1e-6f);
    mix::SetFader(voice, mix::kSilence);
    EXPECT_EQ(Gains().first, 0.0f);
    mix::SetFader(voice, 0);
    mix::SetInput(voice, mix::kSilence);
    EXPECT_EQ(Gains().first, 0.0f);
    // Aux sends are kept and change nothing that is heard.
    mix::SetInput(voice, 0);
    mix::SetAuxA(voice, 0);
    mix::SetAuxB(voice, -100);
    EXPECT_NEAR(Gains().first, 1.0f, 1e-6f);
    mix::ReleaseChannel(voice);
    EXPECT_EQ(Gains().first, 0.0f);
}

TEST_F(MixTest, LevelsReachTheMixAndChangesRampAcrossAFrame) {
    // With a constant signal each output sample shows the gain applied to it.
    PutPcm16(0x8000, std::vector<int16_t>(2000, 10000));
    VoiceAddr addr;
    addr.format = kFormatPcm16;
    addr.currentAddress = 0x4000;
    // The end address is inclusive: 2000 samples end at 1999 past the start.
    addr.endAddress = 0x4000 + 1999;
    SetVoiceAddr(voice, addr);
    mix::InitChannel(voice, 0, -60, mix::kSilence, mix::kSilence, 0, 127, 0);
    SetVoiceState(voice, kVoiceRun);
    std::vector<int16_t> left = MixLeft(1);
    EXPECT_EQ(left[0], 5012); // 10000 * 0.501187, from the first sample on
    EXPECT_EQ(left[159], 5012);
    mix::SetInput(voice, 0);
    mix::UpdateSettings();
    left = MixLeft(2);
    // The ramp has already moved one of its 160 steps at the first sample, to about 5043. Sample
    // 79 is 80 steps in, about 7506, and sample 159 arrives at the new level, which the next frame
    // holds.
    EXPECT_NEAR(left[0], 5012 + (10000 - 5012) / 160.0, 1.0);
    EXPECT_NEAR(left[79], 5012 + (10000 - 5012) * 80 / 160.0, 1.0);
    EXPECT_EQ(left[159], 10000);
    EXPECT_EQ(left[160], 10000);
}

} // namespace
} // namespace host::audio
