#include "engine/core/KedoRand.h"

#include "engine/core/KedoJournalTestStream.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr uint32_t kMul = 1664525u;
constexpr uint32_t kAdd = 1013904223u;

// The state before `next`: the multiplier is odd, so it has an inverse modulo 2^32 (Newton's
// iteration doubles the correct low bits each step).
uint32_t StateBefore(uint32_t next) {
    uint32_t inverse = kMul;
    for (int i = 0; i < 5; ++i) inverse *= 2u - kMul * inverse;
    return (next - kAdd) * inverse;
}

class RandTest : public testing::Test {
protected:
    void TearDown() override {
        CloseRecording();
        KedoValue::SetStream(nullptr, false, 0);
    }
};

TEST_F(RandTest, GeneratorSequenceFromZero) {
    randSeed = 0;
    EXPECT_EQ(KedoRand(), 1013904223u);
    EXPECT_EQ(KedoRand(), 1196435762u);
    EXPECT_EQ(randSeed, 1196435762u);
}

TEST_F(RandTest, SeedAndDrawsAreRecordedUnchecked) {
    std::vector<uint8_t> bytes;
    KedoValue::SetStream(new MemoryJournalStream(&bytes), true, 3);
    KedoValue::SetCheckSum(5);
    KedoSeed(12345);
    const float first = KedoRandFloat();
    const float second = KedoRandFloat();
    const uint32_t s1 = 12345u * kMul + kAdd;
    const uint32_t s2 = s1 * kMul + kAdd;
    EXPECT_EQ(bytes, BigEndian({12345u, s1, s2}));
    EXPECT_EQ(KedoValue::GetCheckSum(), 5);
    EXPECT_EQ(first, float(s1) * 0x1p-32f);
    EXPECT_EQ(second, float(s2) * 0x1p-32f);

    // The same seed gives the same pair, and a playback of the recording agrees.
    CloseRecording();
    KedoValue::SetStream(new MemoryJournalStream(&bytes), false, 3);
    KedoSeed(12345);
    EXPECT_EQ(KedoRandFloat(), first);
    EXPECT_EQ(KedoRandFloat(), second);
}

TEST_F(RandTest, FloatStaysWithinUnitInterval) {
    struct Case {
        uint32_t next;
        float expected;
    };
    const Case cases[] = {
        {0u, 0.0f},          {1u, 0x1p-32f},
        {0x80000000u, 0.5f}, {0xFFFFFF7Fu, 0x1.fffffep-1f}, // the last state that stays below 1
        {0xFFFFFF80u, 1.0f},                                // rounds up to 2^32: exactly 1
        {0xFFFFFFFFu, 1.0f},
    };
    for (const Case& c : cases) {
        randSeed = StateBefore(c.next);
        const float r = KedoRandFloat();
        EXPECT_EQ(randSeed, c.next);
        EXPECT_EQ(r, c.expected) << std::hex << c.next;
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
    }
}

TEST_F(RandTest, NormalWithoutDeviationIsMean) {
    for (uint32_t seed : {0u, 1u, 12345u, 0xDEADBEEFu}) {
        randSeed = seed;
        EXPECT_EQ(KedoRandNormal(5.0f, 0.0f), 5.0f);
    }
}

TEST_F(RandTest, NormalFollowsPolarMethod) {
    // From state 0 both first draws fall inside the unit circle: the value is u * sqrt(-2 ln s / s).
    randSeed = 0;
    const double u = 2.0 * (float(1013904223u) * 0x1p-32f) - 1.0;
    const double v = 2.0 * (float(1196435762u) * 0x1p-32f) - 1.0;
    const double s = u * u + v * v;
    ASSERT_LT(s, 1.0);
    const double expected = 3.0 + 2.0 * u * std::sqrt(-2.0 * std::log(s) / s);
    EXPECT_NEAR(KedoRandNormal(3.0f, 2.0f), expected, 1e-5);
}

TEST_F(RandTest, NormalRetriesDrawsOutsideCircle) {
    std::vector<uint8_t> bytes;
    KedoValue::SetStream(new MemoryJournalStream(&bytes), true, 3);
    // The first draw is exactly 1.0, so u = 1 and s >= 1 whatever v is: that pair is dropped.
    randSeed = StateBefore(0xFFFFFFFFu);
    EXPECT_TRUE(std::isfinite(KedoRandNormal(0.0f, 1.0f)));
    EXPECT_GE(bytes.size(), 16u); // two draws per attempt, at least two attempts
    EXPECT_EQ(bytes.size() % 8, 0u);
}

} // namespace
