/*
 * Checks the matrix, vector and quantising helpers against results worked out by hand. Matrices
 * are built with the library's own constructors, combined or applied to points, and compared
 * within a small tolerance. The projection tests go through the divide by w or q, because the
 * depth and texture ranges hold only after it. Several cases reuse an input as the output to pin
 * down the aliasing that callers may rely on.
 */
#include "host/mtx/MTX.h"
#include <cmath>
#include <gtest/gtest.h>

namespace host::mtx {
namespace {

// Taking b as a reference to an array lets callers pass a nested braced list. The row and column
// in the message point to the element that differs.
void ExpectMtxNear(const Mtx a, const float (&b)[3][4], float eps = 1e-5f) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[r][c], b[r][c], eps) << "row " << r << " col " << c;
}

TEST(Mtx, ConcatAppliesRightOperandFirst) {
    Mtx t, s, ts;
    Trans(t, 1.0f, 2.0f, 3.0f);
    Scale(s, 2.0f, 3.0f, 4.0f);
    // The order matters for the numbers below: translating first would give (4, 9, 16) instead of
    // (3, 5, 7).
    Concat(t, s, ts);
    Vec p{1.0f, 1.0f, 1.0f}, out;
    MultVec(ts, &p, &out);
    // Scale first (2, 3, 4), then translate.
    EXPECT_FLOAT_EQ(out.x, 3.0f);
    EXPECT_FLOAT_EQ(out.y, 5.0f);
    EXPECT_FLOAT_EQ(out.z, 7.0f);
    // The result may alias an operand.
    Concat(t, s, t);
    ExpectMtxNear(t, {{2, 0, 0, 1}, {0, 3, 0, 2}, {0, 0, 4, 3}});
}

TEST(Mtx, InverseUndoesAffineMatrixAndRefusesSingular) {
    // A quarter turn with unequal scales and a translation; its determinant is 8, so both the 3 x
    // 3 part and the moved origin are exercised.
    Mtx m = {{0, -2, 0, 5}, {1, 0, 0, -1}, {0, 0, 4, 2}};
    Mtx inv, prod;
    ASSERT_EQ(Inverse(m, inv), 1u);
    Concat(m, inv, prod);
    ExpectMtxNear(prod, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}});

    // Row 1 is twice row 0, so the determinant is 4 - 4 = 0 exactly, with no rounding to blur the
    // test.
    Mtx singular = {{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}};
    Mtx keep;
    // Known contents make it visible if a refused inversion writes to its output.
    Identity(keep);
    EXPECT_EQ(Inverse(singular, keep), 0u);
    ExpectMtxNear(keep, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}});
    EXPECT_EQ(InvXpose(singular, keep), 0u);
}

TEST(Mtx, InverseTransposeOfNonUniformScaleKeepsNormalsPerpendicular) {
    Mtx s, n;
    Scale(s, 2.0f, 1.0f, 0.5f);
    s[0][3] = 7.0f; // translation does not reach the normal matrix
    ASSERT_EQ(InvXpose(s, n), 1u);
    // The inverse of a diagonal matrix holds the reciprocals 1/2, 1 and 1/0.5, and transposing
    // leaves them in place.
    ExpectMtxNear(n, {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}});
}

TEST(Mtx, MultVecSRIgnoresTranslation) {
    Mtx t;
    Trans(t, 5.0f, 6.0f, 7.0f);
    Vec v{1.0f, 2.0f, 3.0f}, out;
    MultVecSR(t, &v, &out);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    EXPECT_FLOAT_EQ(out.z, 3.0f);
    // Unlike the call above, this one adds the translation: 1 + 5 = 6 and 3 + 7 = 10.
    MultVec(t, &v, &v); // in place
    EXPECT_FLOAT_EQ(v.x, 6.0f);
    EXPECT_FLOAT_EQ(v.z, 10.0f);
}

TEST(Mtx, LookAtPutsTargetOnNegativeZ) {
    Vec eye{0.0f, 0.0f, 10.0f}, up{0.0f, 1.0f, 0.0f}, target{0.0f, 0.0f, 0.0f};
    Mtx v;
    LookAt(v, &eye, &up, &target);
    // The eye sits on +z with +y up, so the axes match the world's and only the translation of -10
    // remains.
    ExpectMtxNear(v, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -10}});

    // Eye on +x looking at the origin: world +y stays up, the target lies 5 units ahead.
    Vec eye2{5.0f, 0.0f, 0.0f};
    // Here look is (1, 0, 0), right is (0, 0, -1) and up is (0, 1, 0).
    LookAt(v, &eye2, &up, &target);
    Vec p, out;
    MultVec(v, &target, &out);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    EXPECT_NEAR(out.z, -5.0f, 1e-6f);
    p = Vec{0.0f, 1.0f, 0.0f};
    // An axis is a direction, so the translation is left out.
    MultVecSR(v, &p, &out);
    EXPECT_NEAR(out.y, 1.0f, 1e-6f);
}

// Clip-space z / w for a camera-space depth.
float ClipDepth(const Mtx44 m, float z) {
    // x and y can be ignored because rows 2 and 3 of these projections are zero in columns 0 and
    // 1.
    const float cz = m[2][2] * z + m[2][3];
    const float cw = m[3][2] * z + m[3][3];
    return cz / cw;
}

TEST(Mtx, ProjectionsMapNearToMinusOneAndFarToZero) {
    Mtx44 p;
    Perspective(p, 60.0f, 4.0f / 3.0f, 1.0f, 100.0f);
    EXPECT_NEAR(ClipDepth(p, -1.0f), -1.0f, 1e-5f);
    EXPECT_NEAR(ClipDepth(p, -100.0f), 0.0f, 1e-5f);
    // cot(30 degrees) = sqrt(3).
    EXPECT_NEAR(p[1][1], std::sqrt(3.0f), 1e-5f);
    // cot / aspect with an aspect of 4/3 is the same as cot * 0.75.
    EXPECT_NEAR(p[0][0], std::sqrt(3.0f) * 0.75f, 1e-5f);

    Mtx44 f;
    Frustum(f, 1.0f, -1.0f, -2.0f, 2.0f, 1.0f, 50.0f);
    EXPECT_NEAR(ClipDepth(f, -1.0f), -1.0f, 1e-5f);
    EXPECT_NEAR(ClipDepth(f, -50.0f), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(f[0][0], 0.5f); // 2n / (r - l)

    Mtx44 o;
    // Top 0 and bottom 480 make y grow downwards, as on a screen, so m[1][1] is negative.
    Ortho(o, 0.0f, 480.0f, 0.0f, 640.0f, 0.0f, 1.0f);
    EXPECT_NEAR(ClipDepth(o, 0.0f), -1.0f, 1e-6f);
    EXPECT_NEAR(ClipDepth(o, -1.0f), 0.0f, 1e-6f);
    // Top-left corner of the screen maps to (-1, 1).
    EXPECT_FLOAT_EQ(o[0][0] * 0.0f + o[0][3], -1.0f);
    EXPECT_FLOAT_EQ(o[1][1] * 0.0f + o[1][3], 1.0f);
}

TEST(Mtx, LightFrustumMapsFrustumEdgesToTextureRange) {
    Mtx m;
    LightFrustum(m, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f);
    // A point on the left/bottom edge at depth 2 projects to s = t = 0; the centre to 0.5.
    auto st = [&](float x, float y, float z, float& s, float& t) {
        Vec p{x, y, z}, o;
        MultVec(m, &p, &o);
        // Row 2 of the matrix is (0, 0, -1, 0), so o.z is q = -z.
        s = o.x / o.z;
        t = o.y / o.z;
    };
    float s, t;
    // For s: 0.5 * -2 + -0.5 * -2 = 0, then 0 / 2 = 0.
    st(-2.0f, -2.0f, -2.0f, s, t);
    EXPECT_NEAR(s, 0.0f, 1e-6f);
    EXPECT_NEAR(t, 0.0f, 1e-6f);
    st(0.0f, 0.0f, -3.0f, s, t);
    EXPECT_NEAR(s, 0.5f, 1e-6f);
    EXPECT_NEAR(t, 0.5f, 1e-6f);

    // The lambda captures m by reference, so the calls after this use the new matrix.
    LightPerspective(m, 90.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f);
    // With cot = 1, s = (0.5 * 4 + 0.5 * 4) / 4 = 1 and t = (-2 + 2) / 4 = 0.
    st(4.0f, -4.0f, -4.0f, s, t); // 45 degrees right and down: the texture's edges
    EXPECT_NEAR(s, 1.0f, 1e-5f);
    EXPECT_NEAR(t, 0.0f, 1e-5f);
}

TEST(Vec, BasicOperations) {
    Vec a{1.0f, 0.0f, 0.0f}, b{0.0f, 1.0f, 0.0f}, r;
    VECCrossProduct(&a, &b, &r);
    EXPECT_FLOAT_EQ(r.z, 1.0f);
    EXPECT_FLOAT_EQ(VECDotProduct(&a, &b), 0.0f);
    VECAdd(&a, &b, &r);
    // Source and destination are the same vector, here and in the subtraction and normalising
    // below.
    VECScale(&r, &r, 3.0f);
    EXPECT_FLOAT_EQ(r.x, 3.0f);
    EXPECT_FLOAT_EQ(r.y, 3.0f);
    VECSubtract(&r, &a, &r);
    EXPECT_FLOAT_EQ(r.x, 2.0f);
    // A 3-4-5 triangle keeps the length exact.
    Vec v{3.0f, 0.0f, 4.0f};
    EXPECT_FLOAT_EQ(VECMag(&v), 5.0f);
    VECNormalize(&v, &v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    Vec zero{}, n;
    VECNormalize(&zero, &n); // no division by zero
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_FALSE(std::isnan(n.y));
}

TEST(Quantize, RoundsAndSaturates) {
    // One input with the expected result for each target type. The expectations are int, so the
    // narrow results are compared as promoted numbers.
    struct Case {
        float value;
        uint32_t frac;
        int s16;
        int u16;
        int s8;
        int u8;
    };
    const Case cases[] = {
        {1.0f, 8, 256, 256, 127, 255}, // 1.0 at 8 bits: 256 saturates the bytes
        {0.5f, 6, 32, 32, 32, 32},
        {-1.25f, 4, -20, 0, -20, 0},           // negatives saturate unsigned at 0
        {1000.0f, 10, 32767, 65535, 127, 255}, // far past every range
        {-1000.0f, 10, -32768, 0, -128, 0},
        {0.0078125f, 7, 1, 1, 1, 1}, // exactly 1 unit
        {0.01f, 7, 1, 1, 1, 1},      // 1.28 rounds to 1
        {0.0122f, 7, 2, 2, 2, 2},    // 1.56 rounds to 2
    };
    for (const Case& c : cases) {
        // Adds the input value to a failure message, since the checks share the same lines for
        // every case.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(QuantizeS16(c.value, c.frac), c.s16);
        EXPECT_EQ(QuantizeU16(c.value, c.frac), c.u16);
        EXPECT_EQ(QuantizeS8(c.value, c.frac), c.s8);
        EXPECT_EQ(QuantizeU8(c.value, c.frac), c.u8);
    }
    // NaN has no nearest integer; the helper defines the result as 0.
    EXPECT_EQ(QuantizeS16(std::nanf(""), 4), 0);
}

} // namespace
} // namespace host::mtx
