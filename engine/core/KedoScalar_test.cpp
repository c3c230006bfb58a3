#include "engine/core/KedoScalar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(KedoScalar, ClampKeepsInsideValuesAndCutsOutsideOnes) {
    struct Case {
        int value, low, high, expected;
    };
    for (const Case& c : {Case{5, 0, 10, 5}, Case{-1, 0, 10, 0}, Case{11, 0, 10, 10}, Case{0, 0, 10, 0},
                          Case{10, 0, 10, 10}}) {
        EXPECT_EQ(clamp(c.value, c.low, c.high), c.expected) << c.value;
        EXPECT_EQ(clamp(long(c.value), long(c.low), long(c.high)), long(c.expected)) << c.value;
        EXPECT_EQ(clamp(float(c.value), float(c.low), float(c.high)), float(c.expected)) << c.value;
    }
    EXPECT_EQ(clamp(-1.5f, -1.0f, 1.0f), -1.0f);
    EXPECT_EQ(clamp(0.25f, -1.0f, 1.0f), 0.25f);
}

TEST(KedoScalar, ClampReturnsNaNUnchanged) {
    EXPECT_TRUE(std::isnan(clamp(kNaN, -1.0f, 1.0f)));
}

TEST(KedoScalar, MinAndMaxResolveTiesAndNaNByTheirOwnTest) {
    // min is "a when a < b, else b"; max is "a unless a < b". A tie or a NaN fails a < b, so min gives
    // b and max gives a. -0 and +0 compare equal, so the sign shows which argument came back.
    EXPECT_FALSE(std::signbit(min(-0.0f, 0.0f)));
    EXPECT_TRUE(std::signbit(min(0.0f, -0.0f)));
    EXPECT_TRUE(std::signbit(max(-0.0f, 0.0f)));
    EXPECT_FALSE(std::signbit(max(0.0f, -0.0f)));
    EXPECT_EQ(min(kNaN, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(min(1.0f, kNaN)));
    EXPECT_TRUE(std::isnan(max(kNaN, 1.0f)));
    EXPECT_EQ(max(1.0f, kNaN), 1.0f);
}

TEST(KedoScalar, MinAndMaxCompareInTheirOwnType) {
    EXPECT_EQ(min(-3, 2), -3);
    EXPECT_EQ(max(-3, 2), 2);
    EXPECT_EQ(min(-3L, 2L), -3L);
    EXPECT_EQ(max(-3L, 2L), 2L);
    // Unsigned: 0xFFFFFFFF is the largest value, not -1.
    EXPECT_EQ(min(0xFFFFFFFFu, 1u), 1u);
    EXPECT_EQ(max(0xFFFFFFFFu, 1u), 0xFFFFFFFFu);
    EXPECT_EQ(min(2.5f, -2.5f), -2.5f);
    EXPECT_EQ(max(2.5f, -2.5f), 2.5f);
}

TEST(KedoScalar, RsqrtOfZeroIsLargeButFinite) {
    // 1/sqrt(2^-126) = 2^63.
    const float r = rsqrt(0.0);
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_EQ(r, 0x1p63f);
}

TEST(KedoScalar, RsqrtIsAccurateToFloatPrecision) {
    for (double x : {1e-30, 1e-6, 0.25, 1.0, 2.0, 3.0, 4.0, 1234.5678, 1e20}) {
        const double exact = 1.0 / std::sqrt(x);
        EXPECT_NEAR(rsqrt(x) / exact, 1.0, 1.2e-7) << x;
    }
    EXPECT_EQ(rsqrt(4.0), 0.5f);
    EXPECT_EQ(rsqrt(0.25), 2.0f);
}

TEST(KedoScalar, SetRoundingChangesNothingAndReturnsZero) {
    EXPECT_EQ(KedoSetRounding(0), 0);
    EXPECT_EQ(KedoSetRounding(3), 0);
    volatile float a = 1.0f, b = 3.0f;
    EXPECT_EQ(a / b, 1.0f / 3.0f); // still rounding to nearest
}

} // namespace
