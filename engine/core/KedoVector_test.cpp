/*
 * Checks the vector operators, products, normalizing forms and GetMinMax against values worked out
 * by hand. Results go through one helper that compares x, y and z with a small tolerance, while w
 * is compared exactly where it matters. The edge cases are zero and vanishingly short vectors,
 * strides that are not whole floats, and an empty point array.
 */
#include "engine/core/KedoVector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Takes a KedoVector4 as well, through its base, but then w goes unchecked and the caller must
// test it separately.
void ExpectVector(const KedoVector3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(KedoVector, ThreeComponentOperators) {
    const KedoVector3 a(1.0f, 2.0f, 3.0f), b(4.0f, -5.0f, 6.5f);
    ExpectVector(a + b, 5.0f, -3.0f, 9.5f);
    ExpectVector(a - b, -3.0f, 7.0f, -3.5f);
    ExpectVector(-a, -1.0f, -2.0f, -3.0f);
    ExpectVector(a * 2.0f, 2.0f, 4.0f, 6.0f);
    ExpectVector(a.ComponentsProduct(b), 4.0f, -10.0f, 19.5f);
    KedoVector3 c = a;
    c -= b;
    ExpectVector(c, -3.0f, 7.0f, -3.5f);
    EXPECT_FLOAT_EQ(DotProduct(a, b), 4.0f - 10.0f + 19.5f);
}

TEST(KedoVector, MixedArithmeticYieldsWOne) {
    // The w values 7 and -2 are chosen to show up if they entered the arithmetic: p - q would give
    // 9 instead of 1.
    const KedoVector4 p(1.0f, 2.0f, 3.0f, 7.0f), q(0.5f, 0.5f, 0.5f, -2.0f);
    const KedoVector3 v(1.0f, 1.0f, 1.0f);
    struct Case {
        const char* what;
        KedoVector4 result;
        KedoVector3 expected;
    };
    // The normalize row has length sqrt(9 + 16) = 5, giving 0.6 and 0.8; counting its w of 9 would
    // make it longer.
    for (const Case& c :
         {Case{"v4 + v3", p + v, {2.0f, 3.0f, 4.0f}}, Case{"v4 - v3", p - v, {0.0f, 1.0f, 2.0f}},
          Case{"v3 - v4", v - p, {0.0f, -1.0f, -2.0f}}, Case{"v4 - v4", p - q, {0.5f, 1.5f, 2.5f}},
          Case{"cross", CrossProduct(p, q), {-0.5f, 1.0f, -0.5f}},
          Case{"normalize", Normalize(KedoVector4(0.0f, 3.0f, 4.0f, 9.0f)), {0.0f, 0.6f, 0.8f}}}) {
        SCOPED_TRACE(c.what);
        ExpectVector(c.result, c.expected.x, c.expected.y, c.expected.z);
        EXPECT_EQ(c.result.w, 1.0f);
    }
    // The rule that w becomes 1 belongs to the operators; the constructor keeps the w it is given.
    EXPECT_EQ(KedoVector4(v, 0.0f).w, 0.0f);
}

TEST(KedoVector, CrossProductFollowsTheRightHandRule) {
    const KedoVector3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f);
    ExpectVector(CrossProduct(x, y), 0.0f, 0.0f, 1.0f);
    ExpectVector(CrossProduct(y, x), 0.0f, 0.0f, -1.0f);
    const KedoVector3 a(1.0f, 2.0f, 3.0f), b(-4.0f, 0.5f, 2.0f);
    // c is (2.5, -14, 8.5). Its dot product with a is 2.5 - 28 + 25.5 = 0 and with b is -10 - 7 +
    // 17 = 0, all exact in binary, so comparing with zero is sound.
    const KedoVector3 c = CrossProduct(a, b);
    EXPECT_FLOAT_EQ(DotProduct(c, a), 0.0f);
    EXPECT_FLOAT_EQ(DotProduct(c, b), 0.0f);
}

TEST(KedoVector, NormalizeFormsGiveUnitLength) {
    // The length is sqrt(9 + 16 + 144) = 13.
    const KedoVector3 v(3.0f, -4.0f, 12.0f);
    ExpectVector(Normalize(v), 3.0f / 13.0f, -4.0f / 13.0f, 12.0f / 13.0f);
    ExpectVector(NormalizeFast(v), 3.0f / 13.0f, -4.0f / 13.0f, 12.0f / 13.0f);
    // A zero vector stays finite in the per-frame form.
    const KedoVector3 z = NormalizeFast(KedoVector3(0.0f, 0.0f, 0.0f));
    // Zero times infinity would be NaN, so this also requires rsqrt to give a finite result for 0.
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_TRUE(std::isfinite(z.y));
}

TEST(KedoVector, SafeNormalizeNeverGivesNaNs) {
    const KedoVector3 up(0.0f, 1.0f, 0.0f);
    struct Case {
        const char* what;
        KedoVector3 result;
        KedoVector3 expected;
    };
    // In the last row, flattening (0, 5, 0) leaves nothing to normalize, so the default fallback,
    // the zero vector, comes back.
    for (const Case& c : {
             Case{"a vector",
                  NormalizeSafe(KedoVector3(3.0f, -4.0f, 12.0f)),
                  {3.0f / 13, -4.0f / 13, 12.0f / 13}},
             Case{"zero", NormalizeSafe(KedoVector3(0.0f, 0.0f, 0.0f)), {0.0f, 0.0f, 0.0f}},
             Case{"zero, with a stand-in", NormalizeSafe(KedoVector3(0.0f, 0.0f, 0.0f), up), up},
             // Squares too small for a float: no length, so the stand-in rather than an infinite scale.
             Case{"vanishing", NormalizeSafe(KedoVector3(1e-30f, 0.0f, 0.0f), up), up},
             Case{"flattened", Flattened(KedoVector3(2.0f, -7.0f, 3.0f)), {2.0f, 0.0f, 3.0f}},
             Case{"a vertical vector flattened",
                  NormalizeSafe(Flattened(KedoVector3(0.0f, 5.0f, 0.0f))),
                  {0.0f, 0.0f, 0.0f}},
         }) {
        SCOPED_TRACE(c.what);
        ExpectVector(c.result, c.expected.x, c.expected.y, c.expected.z);
    }
}

// With one point the loop in GetMinMax does not run; both bounds come from the starting copy.
TEST(KedoVector, MinMaxOfOnePointIsThatPoint) {
    const float p[3] = {1.0f, -2.0f, 3.0f};
    KedoVector3 lo, hi;
    GetMinMax(lo, hi, p, 12, 1);
    ExpectVector(lo, 1.0f, -2.0f, 3.0f);
    ExpectVector(hi, 1.0f, -2.0f, 3.0f);
}

TEST(KedoVector, MinMaxStepsByWholeFloats) {
    // Points packed 12 bytes apart: a stride of 13 bytes acts as 12, one of 15 likewise.
    const float packed[9] = {1.0f, 5.0f, -1.0f, -2.0f, 6.0f, 0.0f, 0.5f, 4.0f, 9.0f};
    // The stride is divided by 4 as an integer, so 12, 13 and 15 all step by 3 floats.
    for (int stride : {12, 13, 15}) {
        KedoVector3 lo, hi;
        GetMinMax(lo, hi, packed, stride, 3);
        SCOPED_TRACE(stride);
        ExpectVector(lo, -2.0f, 4.0f, -1.0f);
        ExpectVector(hi, 1.0f, 6.0f, 9.0f);
    }
    // Four-float records: the fourth float is never read.
    const float padded[8] = {1.0f, 1.0f, 1.0f, -100.0f, 2.0f, 0.0f, 3.0f, 100.0f};
    KedoVector3 lo, hi;
    // A stride of 16 steps 4 floats, so the second point is (2, 0, 3). Stepping 3 would start it
    // at -100 and spoil the lower bound.
    GetMinMax(lo, hi, padded, 16, 2);
    ExpectVector(lo, 1.0f, 0.0f, 1.0f);
    ExpectVector(hi, 2.0f, 1.0f, 3.0f);
}

TEST(KedoVector, MinMaxOfNoPointsLeavesTheBoundsAlone) {
    KedoVector3 lo(7.0f, 7.0f, 7.0f), hi(8.0f, 8.0f, 8.0f);
    // The null pointer is allowed because a count below 1 returns before the points are read.
    GetMinMax(lo, hi, nullptr, 12, 0);
    ExpectVector(lo, 7.0f, 7.0f, 7.0f);
    ExpectVector(hi, 8.0f, 8.0f, 8.0f);
}

} // namespace
