/*
 * Checks the quaternion code against rotations whose result is known in closed form. AxisAngle
 * builds the inputs independently of the code under test, and the Expect helpers compare vectors,
 * matrices or quaternions component by component. The first tests fix the conventions through
 * KedoMatrix: the identity, the direction of turning, the order of a product and the way back from
 * a matrix. The later ones rely on these and cover both branches of Interpolate, its sign flip,
 * and GetOmega.
 */
#include "engine/core/KedoQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/KedoMatrix.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The rotation by angle about a unit axis.
KedoQuaternion AxisAngle(double x, double y, double z, double angle) {
    // A unit quaternion holds half the angle: a quarter turn about x gives x = w = 0.7071. The
    // axis must have length 1, or the result is no rotation. Sine and cosine are taken in double,
    // so each component is rounded to float just once.
    const double s = std::sin(angle / 2);
    return {float(x * s), float(y * s), float(z * s), float(std::cos(angle / 2))};
}

void ExpectVectorNear(const KedoVector3& v, float x, float y, float z, float tolerance) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// q and -q are the same rotation.
void ExpectSameRotation(const KedoQuaternion& a, const KedoQuaternion& b, float tolerance) {
    // The sign of the 4D dot product tells whether b lies in the opposite half of the sphere. The
    // whole of b is then negated, never single components, so a wrong relative sign between w and
    // the vector part still fails.
    const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, tolerance);
    EXPECT_NEAR(a.y, sign * b.y, tolerance);
    EXPECT_NEAR(a.z, sign * b.z, tolerance);
    EXPECT_NEAR(a.w, sign * b.w, tolerance);
}

void ExpectMatrixNear(const KedoMatrix& a, const KedoMatrix& b, float tolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), tolerance) << "element " << r << c;
    }
}

TEST(KedoQuaternion, DefaultIsTheIdentity) {
    const KedoQuaternion q;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(identityQuaternion.w, 1.0f);
    EXPECT_EQ(identityQuaternion.x, 0.0f);
    ExpectMatrixNear(KedoMatrix(identityQuaternion, KedoVector3(0.0f, 0.0f, 0.0f)), identityMatrix, 0.0f);
}

TEST(KedoQuaternion, MatrixTurnsAxesCounterClockwise) {
    // A quarter turn about each axis, as where the other two axes go.
    struct Case {
        double ax, ay, az;
        KedoVector3 right, up, front;
    };
    // Rows are the images of the axes: a quarter turn about x takes up (0, 1, 0) to (0, 0, 1) and
    // front to (0, -1, 0).
    for (const Case& c : {
             Case{1, 0, 0, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
             Case{0, 1, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
             Case{0, 0, 1, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
         }) {
        const KedoMatrix m(AxisAngle(c.ax, c.ay, c.az, kPi / 2), KedoVector3(7.0f, 8.0f, 9.0f));
        ExpectVectorNear(m.right, c.right.x, c.right.y, c.right.z, 1e-6f);
        ExpectVectorNear(m.up, c.up.x, c.up.y, c.up.z, 1e-6f);
        ExpectVectorNear(m.front, c.front.x, c.front.y, c.front.z, 1e-6f);
        EXPECT_EQ(m.right.w, 0.0f);
        EXPECT_EQ(m.position.x, 7.0f);
        EXPECT_EQ(m.position.z, 9.0f);
        EXPECT_EQ(m.position.w, 1.0f);
    }
}

// Here a * b has z = -0.354 and b * a has z = +0.354, while x, y and w agree, so the order shows
// in z alone.
TEST(KedoQuaternion, ProductComposesInTheOrderOfApplication) {
    const KedoQuaternion a = AxisAngle(1, 0, 0, kPi / 2);
    const KedoQuaternion b = AxisAngle(0, 1, 0, kPi / 3);
    const KedoVector3 o(0.0f, 0.0f, 0.0f);
    ExpectMatrixNear(KedoMatrix(a * b, o), KedoMatrix(a, o) * KedoMatrix(b, o), 1e-6f);
    ExpectMatrixNear(KedoMatrix(b * a, o), KedoMatrix(b, o) * KedoMatrix(a, o), 1e-6f);
    // The two orders differ: these turns do not commute.
    EXPECT_GT(std::fabs((a * b).x - (b * a).x) + std::fabs((a * b).z - (b * a).z), 0.1f);
}

TEST(KedoQuaternion, FromMatrixInvertsToMatrixOnEveryBranch) {
    const double s = std::sqrt(0.5);
    struct Case {
        const char* what;
        KedoQuaternion q;
    };
    // The trace is 1 + 2 cos(angle): 2.08 for 1 rad, but -1 for a half turn, which selects the
    // largest-diagonal branch. The half turns have w near 0 and hardly test its sign; the 2.8 and
    // 3.0 rad cases do.
    for (const Case& c : {
             Case{"positive trace", AxisAngle(0.48, 0.6, 0.64, 1.0)},
             Case{"half turn about x", AxisAngle(1, 0, 0, kPi)},
             Case{"half turn about y", AxisAngle(0, 1, 0, kPi)},
             Case{"half turn about z", AxisAngle(0, 0, 1, kPi)},
             Case{"x and y diagonal tied", AxisAngle(s, s, 0, kPi)},
             Case{"large turn about a skew axis", AxisAngle(0.48, -0.6, 0.64, 2.8)},
             Case{"large turn, z largest", AxisAngle(0.0, 0.6, -0.8, 3.0)},
         }) {
        SCOPED_TRACE(c.what);
        const KedoQuaternion back(KedoMatrix(c.q, KedoVector3(1.0f, 2.0f, 3.0f)));
        ExpectSameRotation(back, c.q, 2e-6f);
    }
}

TEST(KedoQuaternion, FromMatrixRenormalisesAScaledRotation) {
    // Scaling by 1.1 gives a squared length of about 1.077 before normalising, far beyond the 1e-4
    // allowance. The scale also shifts the ratio of z to w (z ends near 0.253 instead of 0.247),
    // so only the sign of z is checked.
    KedoMatrix m = KedoMatrix(AxisAngle(0, 0, 1, 0.5), KedoVector3(0.0f, 0.0f, 0.0f));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m(r, c) *= 1.1f;
    }
    const KedoQuaternion q(m);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_GT(q.z, 0.0f);
}

TEST(KedoQuaternion, InterpolateRunsFromAToB) {
    const KedoQuaternion a = AxisAngle(0, 0, 1, 0.2);
    const KedoQuaternion b = AxisAngle(0, 0, 1, 1.4);
    // Table sines: a step of 2 pi / 8192 in the angle.
    ExpectSameRotation(Interpolate(a, b, 0.0f), a, 1e-3f);
    ExpectSameRotation(Interpolate(a, b, 1.0f), b, 1e-3f);
    // A quarter of the way from 0.2 to 1.4 rad is 0.2 + 0.25 * 1.2 = 0.5 rad. The dot product is
    // cos(0.6) = 0.825, so this takes the sine branch.
    ExpectSameRotation(Interpolate(a, b, 0.25f), AxisAngle(0, 0, 1, 0.5), 1e-3f);
    const KedoQuaternion mid = Interpolate(a, b, 0.5f);
    // The tolerance cannot be tighter, as a blend within 1e-4 of unit squared length is returned
    // without rescaling.
    EXPECT_NEAR(mid.x * mid.x + mid.y * mid.y + mid.z * mid.z + mid.w * mid.w, 1.0f, 1e-4f);
}

TEST(KedoQuaternion, InterpolateTakesTheShorterArc) {
    const KedoQuaternion a = AxisAngle(0, 1, 0, 0.3);
    const KedoQuaternion b = AxisAngle(0, 1, 0, 1.3);
    const KedoQuaternion negB(-b.x, -b.y, -b.z, -b.w);
    for (float t : {0.0f, 0.3f, 0.5f, 0.9f, 1.0f}) {
        // -b is the same rotation: the negated branch blends towards b itself, bit for bit.
        const KedoQuaternion viaB = Interpolate(a, b, t);
        // Negation is exact in floating point: the dot product only changes sign, the weights
        // match, and -wb times -b gives the same products, hence the exact comparisons.
        const KedoQuaternion viaNegB = Interpolate(a, negB, t);
        EXPECT_EQ(viaB.x, viaNegB.x);
        EXPECT_EQ(viaB.y, viaNegB.y);
        EXPECT_EQ(viaB.z, viaNegB.z);
        EXPECT_EQ(viaB.w, viaNegB.w);
    }
}

TEST(KedoQuaternion, InterpolateBetweenQAndMinusQStaysAtQ) {
    const KedoQuaternion a = AxisAngle(0.6, 0.0, 0.8, 2.0);
    const KedoQuaternion negA(-a.x, -a.y, -a.z, -a.w);
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        // The dot product is -1, so the flip leads to the linear branch with weights 1 - t and -t,
        // which sum to a. Without the flip, t = 0.5 would cancel to a zero quaternion.
        const KedoQuaternion r = Interpolate(a, negA, t);
        EXPECT_NEAR(r.x, a.x, 1e-6f) << t;
        EXPECT_NEAR(r.y, a.y, 1e-6f) << t;
        EXPECT_NEAR(r.z, a.z, 1e-6f) << t;
        EXPECT_NEAR(r.w, a.w, 1e-6f) << t;
    }
}

TEST(KedoQuaternion, InterpolateBlendsNearlyEqualRotationsLinearly) {
    const KedoQuaternion a;
    // 0.02 rad apart: 1 - c = 5e-5. The halfway blend has squared length 1 - 2.5e-5, within the 1e-4
    // allowance, so it comes back unnormalised.
    const double half = 0.01;
    const KedoQuaternion b = AxisAngle(0, 0, 1, 2 * half);
    const KedoQuaternion r = Interpolate(a, b, 0.5f);
    EXPECT_NEAR(r.z, 0.5 * std::sin(half), 2e-7);
    EXPECT_NEAR(r.w, 0.5 + 0.5 * std::cos(half), 2e-7);
    // The midpoint of two unit quaternions with dot product c has squared length (1 + c) / 2. The
    // 2e-7 tolerance is far below the 2.5e-5 shortfall, so a renormalised result would fail.
    EXPECT_NEAR(r.z * r.z + r.w * r.w, 0.5 * (1.0 + std::cos(half)), 2e-7);
    // 0.1 rad apart is still linear (1 - c = 0.00125), but the blend is 6.25e-4 short of unit
    // length and is renormalised.
    const KedoQuaternion far = AxisAngle(0, 0, 1, 0.1);
    const KedoQuaternion n = Interpolate(a, far, 0.5f);
    const double length = std::sqrt(0.5 * (1.0 + std::cos(0.05)));
    EXPECT_NEAR(n.z, 0.5 * std::sin(0.05) / length, 1e-6);
    EXPECT_NEAR(n.z * n.z + n.w * n.w, 1.0f, 1e-6f);
}

// For equal orientations the 1e-6 term leaves a small nonzero angle; the result is zero because
// the difference vector it multiplies is exactly zero.
TEST(KedoQuaternion, OmegaIsTheAxisTimesTheAnglePerSecond) {
    const float dt = 0.5f;
    ExpectVectorNear(identityQuaternion.GetOmega(AxisAngle(0, 1, 0, 0.2), dt), 0.0f, 0.4f, 0.0f, 1e-4f);
    // The turn applied after q, measured about its own axis.
    const KedoQuaternion q = AxisAngle(1, 0, 0, kPi / 2);
    const KedoQuaternion turn = AxisAngle(0.6, 0.8, 0, 0.3);
    // conj(q) * (q * turn) leaves just turn, so q drops out: 0.3 rad in 0.5 s is 0.6 rad/s along
    // (0.6, 0.8, 0).
    ExpectVectorNear(q.GetOmega(q * turn, dt), 0.6f * 0.6f, 0.8f * 0.6f, 0.0f, 1e-4f);
    // Equal orientations give no turn, not a NaN.
    ExpectVectorNear(q.GetOmega(q, dt), 0.0f, 0.0f, 0.0f, 0.0f);
}

} // namespace
