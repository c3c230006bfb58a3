/*
 * Compares table entries bit for bit with the library sine, then checks which entry a given angle
 * reads, since both the scale and the truncation decide the result. Exact equality works in those
 * tests because the sine function returns a stored entry unchanged. Only the step-error test
 * allows a tolerance. The inverse functions are checked for clamping, NaN and quadrant.
 */
#include "engine/core/KedoTrig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(KedoTrig, TableHoldsTheSineOfEachStepRoundedToFloat) {
    for (int i = 0; i < 8192; ++i) {
        // std::sin of the double nearest pi is about 1.2e-16 rather than 0, so entry 4096 would
        // fail this comparison.
        if (i % 2048 == 0) continue; // the exact points, checked below
        const float expected = static_cast<float>(std::sin(2.0 * kPi * i / 8192.0));
        ASSERT_EQ(SinCosTable[i], expected) << "entry " << i;
    }
}

TEST(KedoTrig, TableIsExactAtTheQuarterTurns) {
    EXPECT_EQ(SinCosTable[0], 0.0f);
    // -0.0f equals 0.0f, so the sign needs a check of its own.
    EXPECT_FALSE(std::signbit(SinCosTable[0]));
    EXPECT_EQ(SinCosTable[2048], 1.0f);
    EXPECT_EQ(SinCosTable[4096], 0.0f);
    EXPECT_FALSE(std::signbit(SinCosTable[4096]));
    EXPECT_EQ(SinCosTable[6144], -1.0f);
}

// The index is the float product of the angle and 1303.7972 (8192 / 2 pi rounded to float),
// truncated. Around each step the angles are taken where that product first reaches the step: the
// one below reads the entry before. Some of those lower angles would already reach the step with
// the scale kept exact, so a scale that is not the float one reads other entries there.
TEST(KedoTrig, ScaleIsStepsPerRadianRoundedToFloat) {
    constexpr float kScale = 1303.7972f;
    const double exactScale = 8192.0 / (2.0 * kPi);
    int telling = 0;
    for (int i = 1; i < 6000; i += 13) {
        // Division gives only a first guess; the two loops then step to the smallest float whose
        // product still reaches i. Angles stay below 4.61, so 10.0f is always upwards.
        float a = float(i) / kScale;
        while (a * kScale < float(i)) a = std::nextafter(a, 10.0f);
        while (std::nextafter(a, 0.0f) * kScale >= float(i)) a = std::nextafter(a, 0.0f);
        const float below = std::nextafter(a, 0.0f);
        ASSERT_EQ(Kedo_sin(a), SinCosTable[size_t(i)]) << "step " << i;
        ASSERT_EQ(Kedo_sin(below), SinCosTable[size_t(i - 1)]) << "step " << i;
        if (double(below) * exactScale >= double(i)) ++telling;
    }
    // At least one sample must tell the two scales apart, or the test would pass with either.
    EXPECT_GT(telling, 0);
}

TEST(KedoTrig, SineReadsTheEntryOfTheTruncatedIndex) {
    const float step = 1.0f / InternalTrig::kStepsPerRadian;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float angle;
        int entry;
    };
    // Worked through: -0.001 * 1303.7972 is -1.30, truncated to -1, and -1 & 8191 is 8191; a full
    // turn and 3.5 steps gives 8195, and 8195 & 8191 is 3.
    for (const Case& c : {
             Case{"zero", 0.0f, 0},
             Case{"quarter turn", static_cast<float>(kPi / 2), 2048},
             Case{"half turn", static_cast<float>(kPi), 4096},
             Case{"2.9 steps truncates down", 2.9f * step, 2},
             Case{"small negative wraps to the top", -0.001f, 8191},
             Case{"less than a step below 0 truncates to 0", -0.0005f, 0},
             Case{"-2.5 steps truncates toward 0", -2.5f * step, 8190},
             Case{"full turn and a bit wraps", static_cast<float>(2 * kPi) + 3.5f * step, 3},
             Case{"NaN gives the lowest int", std::numeric_limits<float>::quiet_NaN(), 0},
             Case{"+inf saturates high", inf, 8191},
             Case{"-inf saturates low", -inf, 0},
             Case{"huge positive saturates", 1e20f, 8191},
         }) {
        EXPECT_EQ(Kedo_sin(c.angle), SinCosTable[c.entry]) << c.what;
    }
    EXPECT_LT(Kedo_sin(-0.001f), 0.0f);
}

TEST(KedoTrig, CosineAddsTheQuarterTurnInFloat) {
    EXPECT_EQ(Kedo_cos(0.0f), SinCosTable[2048]);
    EXPECT_EQ(Kedo_cos(0.0f), 1.0f);
    // -1.5707964 + 1.5707964 is exactly 0.
    EXPECT_EQ(Kedo_cos(-1.5707964f), SinCosTable[0]);
    EXPECT_EQ(Kedo_cos(static_cast<float>(kPi)), -1.0f);
}

TEST(KedoTrig, TableSineAndCosineStayWithinTheirStepError) {
    for (int i = -4000; i <= 4000; ++i) {
        // Covers about two turns each way (4000 * 0.00311 = 12.44). The bound is one table step, 2
        // * pi / 8192 = 0.000767, times a slope of at most 1, with a little room for rounding.
        const float a = i * 0.00311f;
        EXPECT_NEAR(Kedo_sin(a), std::sin(static_cast<double>(a)), 0.0008) << a;
        EXPECT_NEAR(Kedo_cos(a), std::cos(static_cast<double>(a)), 0.0008) << a;
    }
}

TEST(KedoTrig, InverseFunctionsClampTheirArgument) {
    EXPECT_EQ(Kedo_acos(1.5f), 0.0f);
    EXPECT_EQ(Kedo_acos(-2.0f), static_cast<float>(kPi));
    EXPECT_EQ(Kedo_asin(-3.0f), static_cast<float>(-kPi / 2));
    EXPECT_EQ(Kedo_asin(1.0000001f), static_cast<float>(kPi / 2));
    EXPECT_EQ(Kedo_acos(0.5f), static_cast<float>(std::acos(0.5)));
    EXPECT_EQ(Kedo_asin(0.3f), static_cast<float>(std::asin(static_cast<double>(0.3f))));
    // NaN must pass through the clamp rather than become one of its bounds.
    EXPECT_TRUE(std::isnan(Kedo_acos(std::numeric_limits<float>::quiet_NaN())));
}

TEST(KedoTrig, Atan2CoversAllQuadrants) {
    EXPECT_EQ(Kedo_atan2(1.0f, 1.0f), static_cast<float>(kPi / 4));
    EXPECT_EQ(Kedo_atan2(1.0f, -1.0f), static_cast<float>(3 * kPi / 4));
    EXPECT_EQ(Kedo_atan2(-1.0f, -1.0f), static_cast<float>(-3 * kPi / 4));
    EXPECT_EQ(Kedo_atan2(-1.0f, 1.0f), static_cast<float>(-kPi / 4));
    // The sign of a zero y matters here: -0.0f would give -pi.
    EXPECT_EQ(Kedo_atan2(0.0f, -1.0f), static_cast<float>(kPi));
}

} // namespace
