#include <gtest/gtest.h>

#include <vector>

#include "host/audio/AudioFixture_test.h"

namespace host::audio {
namespace {

// Coefficient pairs in s5.11: pair 0 keeps the previous sample (1.0, 0), pair 1 halves it,
// pair 2 is the second-order 2 * yn1 - yn2.
const int16_t kCoefs[16] = {2048, 0, 1024, 0, 4096, -2048, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST(Adpcm, FramesDecodeByTheFormula) {
    struct Case {
        const char* what;
        uint8_t frame[8];
        int16_t yn1, yn2;
        std::vector<int16_t> expected; // first samples
    } cases[] = {
        // Pair 0, scale 0: each sample is the previous plus the nibble.
        {"accumulate", {0x00, 0x12, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00}, 0, 0, {1, 3, 6, 5, 5, 5}},
        // Scale 3 multiplies the nibble by 8; negative nibbles (0x8..0xF) count down.
        {"scale", {0x03, 0x18, 0x70, 0x00, 0x00, 0x00, 0x00, 0x00}, 100, 0, {108, 44, 100, 100}},
        // Pair 1 halves the history with rounding: (1024 * 3 + 1024) >> 11 = 2, (1024 * -3 + 1024) >> 11 =
        // -1.
        {"round up", {0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 3, 0, {2, 1, 1, 1}},
        {"round down", {0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, -3, 0, {-1, 0, 0}},
        // Pair 2 continues a line: 2 * yn1 - yn2.
        {"second order", {0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 20, 10, {30, 40, 50, 60}},
        // Results clamp to 16 bits.
        {"clamp high", {0x0C, 0x70, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 32000, 0, {32767, 32767}},
        {"clamp low", {0x0C, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, -32000, 0, {-32768, -32768}},
    };
    for (const Case& c : cases) {
        int16_t yn1 = c.yn1, yn2 = c.yn2, out[14];
        DecodeAdpcmFrame(c.frame, kCoefs, yn1, yn2, out);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(out[i], c.expected[i]) << c.what << " #" << i;
        EXPECT_EQ(yn1, out[13]) << c.what;
        EXPECT_EQ(yn2, out[12]) << c.what;
    }
}

class AdpcmVoiceTest : public testing::AudioTest {};

// Two frames in auxiliary RAM: the voice reads each frame's header for its predictor/scale, and a
// looping voice restarts from its loop context.
TEST_F(AdpcmVoiceTest, VoiceReadsHeadersAndRestartsFromTheLoopContext) {
    const uint32_t base = 0x8000;                                          // bytes
    uint8_t frames[16] = {0x00, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,  // +1 each, scale 0
                          0x01, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}; // +2 each, scale 1
    std::copy(frames, frames + 16, ar::Bytes(base, 16));
    Voice* v = LeftVoice();
    VoiceAddr addr;
    addr.format = kFormatAdpcm;
    addr.loopFlag = 1;
    addr.currentAddress = base * 2 + 2;   // first sample of frame 0
    addr.loopAddress = base * 2 + 16 + 2; // first sample of frame 1
    addr.endAddress = base * 2 + 16 + 15; // last sample of frame 1
    SetVoiceAddr(v, addr);
    VoiceAdpcm adpcm;
    std::copy(kCoefs, kCoefs + 16, adpcm.coefs);
    adpcm.predScale = 0x00;
    SetVoiceAdpcm(v, adpcm);
    SetVoiceAdpcmLoop(v, VoiceAdpcmLoop{0x01, 1000, 0});
    SetVoiceState(v, kVoiceRun);

    std::vector<int16_t> left = MixLeft(1);
    std::vector<int16_t> expected;
    for (int i = 1; i <= 14; ++i) expected.push_back(int16_t(i));            // frame 0: 1..14
    for (int i = 1; i <= 14; ++i) expected.push_back(int16_t(14 + 2 * i));   // frame 1: 16..42
    for (int i = 1; i <= 14; ++i) expected.push_back(int16_t(1000 + 2 * i)); // loop: from yn1 = 1000
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(left[i], expected[i]) << i;
    EXPECT_EQ(GetVoiceState(v), uint32_t(kVoiceRun));
}

TEST_F(AdpcmVoiceTest, OneShotStopsAfterItsEndAtItsLoopAddress) {
    const uint32_t base = 0x8000;
    uint8_t frame[8] = {0x00, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
    std::copy(frame, frame + 8, ar::Bytes(base, 8));
    Voice* v = LeftVoice();
    VoiceAddr addr;
    addr.format = kFormatAdpcm;
    addr.currentAddress = base * 2 + 2;
    addr.endAddress = base * 2 + 9; // 8 samples
    addr.loopAddress = 0;
    SetVoiceAddr(v, addr);
    VoiceAdpcm adpcm;
    std::copy(kCoefs, kCoefs + 16, adpcm.coefs);
    SetVoiceAdpcm(v, adpcm);
    SetVoiceState(v, kVoiceRun);
    std::vector<int16_t> left = MixLeft(1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(left[std::size_t(i)], i + 1);
    for (std::size_t i = 8; i < left.size(); ++i) ASSERT_EQ(left[i], 0) << i;
    EXPECT_EQ(GetVoiceState(v), uint32_t(kVoiceStop));
    EXPECT_EQ(GetVoiceCurrentAddr(v), 0u); // where a stream that runs out sees it
}

} // namespace
} // namespace host::audio
