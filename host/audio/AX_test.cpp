/*
 * Exercises the voice mixer end to end: samples are written into auxiliary RAM, a voice is pointed
 * at them, and the mixed left channel is compared with worked-out values. The shared fixture
 * resets the state, runs time deterministically and supplies a voice that reaches the left output
 * unchanged, so expected output equals source data unless a test alters rate or volume. The later
 * tests turn to the frame callback's timing and to how voices change owner when none is free.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/audio/AudioFixture_test.h"

namespace host::audio {
namespace {

// Addresses handed to a PCM16 voice count samples, not bytes, hence the halving: byte 0x8000 is
// sample 0x4000. The end address is inclusive, so five samples end at 0x4004. The sample list must
// not be empty, or the end would fall before the start.
class VoiceTest : public testing::AudioTest {
protected:
    // A PCM16 voice over samples at `byteAddress`.
    static Voice* Pcm16Voice(uint32_t byteAddress, const std::vector<int16_t>& samples, bool loop,
                             uint32_t loopSample = 0) {
        PutPcm16(byteAddress, samples);
        Voice* v = LeftVoice();
        VoiceAddr addr;
        addr.format = kFormatPcm16;
        addr.loopFlag = loop ? 1 : 0;
        addr.currentAddress = byteAddress / 2;
        addr.loopAddress = byteAddress / 2 + loopSample;
        addr.endAddress = byteAddress / 2 + uint32_t(samples.size()) - 1;
        SetVoiceAddr(v, addr);
        return v;
    }
};

TEST_F(VoiceTest, Pcm16IsBigEndianAndAOneShotStopsAtItsEnd) {
    Voice* v = Pcm16Voice(0x8000, {1000, -1000, 0x1234, -32768, 32767}, false);
    SetVoiceState(v, kVoiceRun);
    // Byte 0x8004 is where the third sample, 0x1234, begins.
    EXPECT_EQ(ar::Bytes(0x8004, 1)[0], 0x12); // the high byte first
    std::vector<int16_t> left = MixLeft(1);
    EXPECT_EQ(std::vector<int16_t>(left.begin(), left.begin() + 6),
              (std::vector<int16_t>{1000, -1000, 0x1234, -32768, 32767, 0}));
    EXPECT_EQ(GetVoiceState(v), uint32_t(kVoiceStop));
}

TEST_F(VoiceTest, Pcm8CountsBytes) {
    const uint8_t bytes[4] = {0x10, 0xF0, 0x7F, 0x80};
    std::copy(bytes, bytes + 4, ar::Bytes(0x9000, 4));
    Voice* v = LeftVoice();
    VoiceAddr addr;
    addr.format = kFormatPcm8;
    // PCM8 addresses are byte addresses and are not halved; with the inclusive end, 0x9000 to
    // 0x9003 is four samples. A byte becomes the high half of the output sample, so 0xF0 (-16)
    // gives -0x1000.
    addr.currentAddress = 0x9000;
    addr.endAddress = 0x9003;
    SetVoiceAddr(v, addr);
    SetVoiceState(v, kVoiceRun);
    std::vector<int16_t> left = MixLeft(1);
    EXPECT_EQ(std::vector<int16_t>(left.begin(), left.begin() + 5),
              (std::vector<int16_t>{0x1000, -0x1000, 0x7F00, -0x8000, 0}));
}

TEST_F(VoiceTest, LoopingVoiceWrapsToItsLoopAddress) {
    // Loop sample 2 is the value 3, so after the end sample 4 has played, the output repeats 3, 4.
    Voice* v = Pcm16Voice(0x8000, {1, 2, 3, 4}, true, 2);
    SetVoiceState(v, kVoiceRun);
    std::vector<int16_t> left = MixLeft(1);
    EXPECT_EQ(std::vector<int16_t>(left.begin(), left.begin() + 9),
              (std::vector<int16_t>{1, 2, 3, 4, 3, 4, 3, 4, 3}));
    EXPECT_EQ(GetVoiceState(v), uint32_t(kVoiceRun));
}

TEST_F(VoiceTest, RateConversionInterpolatesLinearly) {
    std::vector<int16_t> ramp;
    for (int i = 0; i < 400; ++i) ramp.push_back(int16_t(i * 100));
    struct Case {
        float ratio;
        std::vector<int16_t> expected;
    } cases[] = {
        {1.0f, {0, 100, 200, 300}},    {0.5f, {0, 50, 100, 150, 200}}, {2.0f, {0, 200, 400, 600}},
        {0.25f, {0, 25, 50, 75, 100}}, {1.5f, {0, 150, 300, 450}},
    };
    // A ratio is the number of source samples passed per output sample: at 0.5 the second output
    // lies halfway between 0 and 100, giving 50. Even ratio 2.0 fetches just 322 of the 400
    // samples in a frame, so no case runs into the end.
    for (const Case& c : cases) {
        ResetForTests();
        Init();
        Voice* v = Pcm16Voice(0x8000, ramp, false);
        SetVoiceSrcType(v, kSrcLinear);
        SetVoiceSrcRatio(v, c.ratio);
        SetVoiceState(v, kVoiceRun);
        std::vector<int16_t> left = MixLeft(1);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(left[i], c.expected[i]) << c.ratio << " #" << i;
        // The play position advanced by ratio * samples (plus the two samples held for interpolation).
        EXPECT_EQ(GetVoiceCurrentAddr(v), 0x8000 / 2 + uint32_t(c.ratio * kFrameSamples) + 2) << c.ratio;
    }
}

TEST_F(VoiceTest, PositionCanBeReadAndMovedWhileRunning) {
    std::vector<int16_t> data(1000);
    for (int i = 0; i < 1000; ++i) data[std::size_t(i)] = int16_t(i);
    Voice* v = Pcm16Voice(0x8000, data, false);
    SetVoiceState(v, kVoiceRun);
    MixLeft(1);
    EXPECT_EQ(GetVoiceCurrentAddr(v), 0x4000u + 162);
    // From sample 900 there are 100 left, so outputs 0 to 99 carry 900 to 999 and the voice stops
    // within the frame. Getting 900 first also shows that the two samples held from the old
    // position are not played.
    SetVoiceCurrentAddr(v, 0x4000 + 900);
    std::vector<int16_t> left = MixLeft(1);
    EXPECT_EQ(left[0], 900);
    EXPECT_EQ(left[99], 999);
    EXPECT_EQ(left[100], 0);
    EXPECT_EQ(GetVoiceState(v), uint32_t(kVoiceStop));
    // A stopped one-shot plays again from wherever it is put.
    SetVoiceCurrentAddr(v, 0x4000);
    SetVoiceEndAddr(v, 0x4000 + 999);
    SetVoiceState(v, kVoiceRun);
    EXPECT_EQ(MixLeft(1)[159], 159);
}

TEST_F(VoiceTest, VolumeAndRamp) {
    Voice* v = Pcm16Voice(0x8000, std::vector<int16_t>(400, 1000), false);
    // Volume 0x8000 is unity, so 0x4000 halves 1000 to 500.
    SetVoiceVe(v, 0x4000, 0);
    SetVoiceState(v, kVoiceRun);
    EXPECT_EQ(MixLeft(1)[10], 500);
    // The step applies after a sample, so sample 0 is still at full volume. After 64 steps the
    // volume is 0x8000 - 64 * 0x100 = 0x4000, and after 128 it reaches zero, where it stays
    // instead of turning negative.
    SetVoiceVe(v, 0x8000, -0x100); // down by 1/128 per sample
    std::vector<int16_t> left = MixLeft(1);
    EXPECT_EQ(left[0], 1000);
    EXPECT_EQ(left[64], 500);
    EXPECT_EQ(left[128], 0);
    EXPECT_EQ(left[159], 0);
}

TEST_F(VoiceTest, FrameCallbackIsPostedOncePerFrameDueByTime) {
    // Static because the callback is a lambda without captures; it is cleared by hand since a
    // static outlives a single run of the test.
    static int calls;
    calls = 0;
    RegisterCallback([] { ++calls; });
    host::os::PollInterrupts(); // starts the clock
    int before = calls;
    // A frame lasts 5 ms, so 50 ms makes ten frames due, and a single poll catches up on them all.
    host::os::AdvanceTime(host::os::MillisecondsToTicks(50));
    host::os::PollInterrupts();
    EXPECT_EQ(calls - before, 10);
    EXPECT_TRUE(host::os::DisableInterrupts());
    host::os::AdvanceTime(host::os::MillisecondsToTicks(5));
    host::os::PollInterrupts(); // mixed, but the callback waits for the mask
    EXPECT_EQ(calls - before, 10);
    // Unmasking delivers the waiting callback at once, without another poll.
    host::os::EnableInterrupts();
    EXPECT_EQ(calls - before, 11);
}

// Drop callbacks see the voice while it still belongs to its old owner.
struct Owner {
    int id;
};
std::vector<int> gDropped;
// Records the order in which owners lose their voices. The mask level of 1 checks that the
// callback runs with interrupts disabled.
void Dropped(void* voice) {
    gDropped.push_back(static_cast<Owner*>(static_cast<Voice*>(voice)->userContext)->id);
    EXPECT_EQ(host::os::InterruptMaskLevel(), 1);
}

TEST_F(VoiceTest, StealingTakesTheLowestPriorityEarliestAcquired) {
    gDropped.clear();
    static Owner owners[kVoiceCount];
    std::vector<Voice*> voices;
    for (int i = 0; i < kVoiceCount; ++i) {
        owners[i].id = i;
        // Priorities 5 and 3 alternate in blocks; voices 10 and 40 hold the lowest, 2.
        uint32_t priority = i == 10 || i == 40 ? 2 : (i % 2 ? 5 : 3);
        voices.push_back(AcquireVoice(priority, Dropped, &owners[i]));
        ASSERT_NE(voices.back(), nullptr);
    }
    EXPECT_EQ(voices[0]->index, 0u);
    // A request steals only from a strictly lower priority; an equal one is refused. Priorities 0
    // and 32 are refused as well.
    EXPECT_EQ(AcquireVoice(2, Dropped, nullptr), nullptr); // nothing below 2
    EXPECT_EQ(AcquireVoice(0, nullptr, nullptr), nullptr);
    EXPECT_EQ(AcquireVoice(32, nullptr, nullptr), nullptr);

    static Owner fresh{100};
    std::vector<uint32_t> taken;
    for (int i = 0; i < 4; ++i) {
        // A stolen voice now has priority 4, so the next request at 4 cannot take it back and
        // moves on to another.
        Voice* v = AcquireVoice(4, Dropped, &fresh);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->userContext, &fresh);
        EXPECT_EQ(v->priority, 4u);
        taken.push_back(v->index);
    }
    // Priority 2 first (10, then 40), then the earliest priority-3 voices (0, 2).
    EXPECT_EQ(taken, (std::vector<uint32_t>{10, 40, 0, 2}));
    EXPECT_EQ(gDropped, (std::vector<int>{10, 40, 0, 2}));
    EXPECT_EQ(host::os::InterruptMaskLevel(), 0);

    // A freed voice is handed out before anything is stolen.
    FreeVoice(voices[33]);
    // Priority 1 could not steal from any voice here, so success proves that the free one was
    // used. The drop count stays at 4 because freeing a voice does not call its drop callback.
    EXPECT_EQ(AcquireVoice(1, nullptr, nullptr)->index, 33u);
    EXPECT_EQ(gDropped.size(), 4u);
}

TEST_F(VoiceTest, StolenVoiceStopsAndStartsClean) {
    Voice* v = Pcm16Voice(0x8000, {7, 7, 7, 7}, true);
    SetVoiceState(v, kVoiceRun);
    // Takes the remaining voices at 20, which leaves the fixture's voice, at priority 10, as the
    // lowest and thus the one stolen next.
    for (int i = 1; i < kVoiceCount; ++i) AcquireVoice(20, nullptr, nullptr);
    Voice* stolen = AcquireVoice(31, nullptr, nullptr);
    ASSERT_EQ(stolen, v);
    EXPECT_EQ(stolen->state, uint32_t(kVoiceStop));
    EXPECT_EQ(stolen->addr.loopFlag, 0);
    float l, r;
    mix::ChannelGains(stolen, l, r);
    EXPECT_EQ(l, 0.0f); // the old channel went with the old owner
    // The new owner has set up nothing, so the old loop of 7s must not be heard.
    EXPECT_EQ(MixLeft(1)[0], 0);
}

} // namespace
} // namespace host::audio
