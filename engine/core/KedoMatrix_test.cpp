/*
 * Checks KedoMatrix, its builders and its eigenvector solver against hand-worked numbers and
 * products summed again in double. Rows 0 to 3 are right, up, front and position, and vectors
 * multiply from the left, so translation sits in row 3 and the left factor of a product acts
 * first. Several tests share kTurnAndMove, whose quarter turn and unequal offsets make a swapped
 * axis, a wrong sign or a lost translation show. The Expect helpers compare by element, and
 * Determinant3 tells a rotation from a mirrored frame. The tests change no shared state, so they
 * can run in any order.
 */
#include "engine/core/KedoMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoTrig.h"

namespace {

// Covers the w column as well as the 3x3 part. EXPECT_NEAR does not stop the test, so one run
// lists each element that differs. A tolerance of 0 asks for equal values, and a NaN on either
// side fails.
void ExpectMatrixNear(const KedoMatrix& a, const KedoMatrix& b, float tolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), tolerance) << "element " << r << c;
    }
}

// Four-component results are passed here too, but their w is not compared; tests that care about w
// check it on their own line.
void ExpectVectorNear(const KedoVector3& v, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// A quarter turn about z (x goes to y) followed by a move to (10, 20, 30).
const KedoMatrix kTurnAndMove(KedoVector4(0.0f, 1.0f, 0.0f, 0.0f), KedoVector4(-1.0f, 0.0f, 0.0f, 0.0f),
                              KedoVector4(0.0f, 0.0f, 1.0f, 0.0f), KedoVector4(10.0f, 20.0f, 30.0f, 1.0f));

// Determinant of the upper left 3x3 part, expanded along row 0; position and the w column play no
// part. A rotation gives +1 and a mirrored frame -1. For kTurnAndMove the one nonzero term is -(1
// * (-1 * 1 - 0 * 0)) = 1. The products are taken in double so that their rounding stays far below
// the tolerances used on the result.
double Determinant3(const KedoMatrix& m) {
    return double(m(0, 0)) * (double(m(1, 1)) * m(2, 2) - double(m(1, 2)) * m(2, 1)) -
           double(m(0, 1)) * (double(m(1, 0)) * m(2, 2) - double(m(1, 2)) * m(2, 0)) +
           double(m(0, 2)) * (double(m(1, 0)) * m(2, 1) - double(m(1, 1)) * m(2, 0));
}

TEST(KedoMatrix, ElementsAreStoredRowByRow) {
    KedoMatrix m;
    m(3, 1) = 5.0f;
    m(1, 2) = -2.0f;
    EXPECT_EQ(m.position.y, 5.0f);
    EXPECT_EQ(m.up.z, -2.0f);
    // Element (3, 1) lies 4 * 3 + 1 = 13 floats after the first, and (1, 2) lies 4 * 1 + 2 = 6
    // after it, so the 16 floats are contiguous, with no padding between rows.
    EXPECT_EQ(&m(0, 0) + 13, &m(3, 1)); // float 4r + c
    EXPECT_EQ(&m(0, 0) + 6, &m(1, 2));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(identityMatrix(r, c), r == c ? 1.0f : 0.0f);
            EXPECT_EQ(emptyMatrix(r, c), 0.0f);
            // A default-constructed matrix is the identity. The eigenvector tests below rely on
            // this: they set a few elements and count on zeros elsewhere off the diagonal.
            EXPECT_EQ(KedoMatrix()(r, c), identityMatrix(r, c));
        }
    }
}

TEST(KedoMatrix, PointsAreRowVectorsWithTranslationInTheFourthRow) {
    // 1*right + 2*up + 3*front + position; the input w is ignored.
    const KedoVector4 p = kTurnAndMove.TransformVector(KedoVector4(1.0f, 2.0f, 3.0f, 5.0f));
    ExpectVectorNear(p, 8.0f, 21.0f, 33.0f);
    EXPECT_EQ(p.w, 1.0f);
    // The same sum without the position row: x = -2, y = 1, z = 3. The resulting w is 0 here and 1
    // for TransformVector, because it comes from the matrix's fourth column and not from the
    // input's 5.
    const KedoVector4 d = kTurnAndMove.RotateVector(KedoVector4(1.0f, 2.0f, 3.0f, 5.0f));
    ExpectVectorNear(d, -2.0f, 1.0f, 3.0f);
    EXPECT_EQ(d.w, 0.0f);
    // Undoes the turn by taking the dot product of d = (-2, 1, 3) with each row: right gives 1, up
    // gives 2, front gives 3. This inverts the turn because the rows are orthonormal. The result
    // has w = 1 although d has w = 0.
    const KedoVector4 back = kTurnAndMove.UnrotateVector(d);
    ExpectVectorNear(back, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(back.w, 1.0f);
}

TEST(KedoMatrix, TransformVectorWIsTheFourthColumnApplied) {
    const KedoMatrix m(KedoVector4(1.0f, 0.0f, 0.0f, 2.0f), KedoVector4(0.0f, 1.0f, 0.0f, 3.0f),
                       KedoVector4(0.0f, 0.0f, 1.0f, 4.0f), KedoVector4(0.0f, 0.0f, 0.0f, 5.0f));
    // The input w is 0, yet the 5 of the position row is still added, giving 14. RotateVector
    // leaves that row out and gives 9. With the usual fourth column (0, 0, 0, 1) the two would
    // give 1 and 0.
    EXPECT_EQ(m.TransformVector(KedoVector4(1.0f, 1.0f, 1.0f, 0.0f)).w, 2.0f + 3.0f + 4.0f + 5.0f);
    EXPECT_EQ(m.RotateVector(KedoVector4(1.0f, 1.0f, 1.0f, 0.0f)).w, 2.0f + 3.0f + 4.0f);
}

TEST(KedoMatrix, ProductAppliesTheLeftMatrixFirst) {
    const KedoMatrix move(KedoVector4(1.0f, 0.0f, 0.0f, 0.0f), KedoVector4(0.0f, 1.0f, 0.0f, 0.0f),
                          KedoVector4(0.0f, 0.0f, 1.0f, 0.0f), KedoVector4(1.0f, 0.0f, 0.0f, 1.0f));
    const KedoMatrix turn(KedoVector4(0.0f, 1.0f, 0.0f, 0.0f), KedoVector4(-1.0f, 0.0f, 0.0f, 0.0f),
                          KedoVector4(0.0f, 0.0f, 1.0f, 0.0f), KedoVector4(0.0f, 0.0f, 0.0f, 1.0f));
    const KedoVector4 origin(0.0f, 0.0f, 0.0f, 1.0f);
    // Move to (1, 0, 0), then turn: (0, 1, 0). The other order turns the origin in place, then moves.
    ExpectVectorNear((move * turn).TransformVector(origin), 0.0f, 1.0f, 0.0f);
    ExpectVectorNear((turn * move).TransformVector(origin), 1.0f, 0.0f, 0.0f);
    const KedoVector4 p(2.0f, -3.0f, 4.0f, 1.0f);
    // A point away from the origin, so that the turn matters on both paths: the move takes (2, -3,
    // 4) to (3, -3, 4), and the turn takes that to (3, 3, 4).
    const KedoVector4 twoSteps = turn.TransformVector(move.TransformVector(p));
    ExpectVectorNear((move * turn).TransformVector(p), twoSteps.x, twoSteps.y, twoSteps.z);
}

TEST(KedoMatrix, MultiplyIsTheFull4x4ProductAndMayOverwriteAnInput) {
    KedoMatrix a, b;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Values with no zero or unit pattern: a runs from 0.5 to 8 and b from -3 to 3. Since
            // neither fourth column is (0, 0, 0, 1), a product that assumed an affine matrix would
            // differ from the full sum. Element (0, 0), for example, is 0.5 * -1 + 1 * 0 + 1.5 * 1
            // + 2 * 2 = 5.
            a(r, c) = float(r * 4 + c + 1) * 0.5f;
            b(r, c) = float((r + 2) * (c + 1) % 7) - 3.0f;
        }
    }
    KedoMatrix expected = emptyMatrix;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += double(a(i, k)) * b(k, j);
            expected(i, j) = float(sum);
        }
    }
    ExpectMatrixNear(a * b, expected, 1e-5f);
    // The destination is first the left input and then the right one. Writing elements of the
    // result before the input has been read would spoil later sums, so both cases must match the
    // product made from separate matrices.
    KedoMatrix out = a;
    KedoMatrixMultiply(out, out, b);
    ExpectMatrixNear(out, expected, 1e-5f);
    out = b;
    KedoMatrixMultiply(out, a, out);
    ExpectMatrixNear(out, expected, 1e-5f);
}

TEST(KedoMatrix, TransformVectorsUsesWholeFloatStridesAndTouchesOnlyXYZ) {
    // The 99s fill the fourth float of each input point. They must be stepped over and never reach
    // the output.
    const float in[8] = {1.0f, 2.0f, 3.0f, 99.0f, 0.0f, 0.0f, 0.0f, 99.0f};
    float out[8];
    // The marker value shows which floats were written. Two points packed at three floats each
    // fill out[0] to out[5]; a four-float output stride would leave out[3] at -7 and overwrite
    // out[6].
    for (float& f : out) f = -7.0f;
    // 18 bytes act as 16 on the input side, 13 as 12 on the output side.
    kTurnAndMove.TransformVectors(out, 13, in, 18, 2, 0);
    ExpectVectorNear(KedoVector3(out[0], out[1], out[2]), 8.0f, 21.0f, 33.0f);
    // The second input point is the origin, so its result is the translation alone.
    ExpectVectorNear(KedoVector3(out[3], out[4], out[5]), 10.0f, 20.0f, 30.0f);
    EXPECT_EQ(out[6], -7.0f);
    EXPECT_EQ(out[7], -7.0f);

    // Source and destination are the same array, so each point's three inputs must be read before
    // its outputs are stored. The fourth floats, 42 and 43, have to survive.
    float inPlace[8] = {1.0f, 2.0f, 3.0f, 42.0f, 0.0f, 0.0f, 0.0f, 43.0f};
    kTurnAndMove.TransformVectors(inPlace, 16, inPlace, 16, 2, 0);
    ExpectVectorNear(KedoVector3(inPlace[0], inPlace[1], inPlace[2]), 8.0f, 21.0f, 33.0f);
    EXPECT_EQ(inPlace[3], 42.0f);
    EXPECT_EQ(inPlace[7], 43.0f);
}

TEST(KedoMatrix, TransformVectorsWithNoPointsChangesNothing) {
    // The count is signed, and a negative one acts like zero. A loop that tested its count only
    // after the first point would alter the data here.
    for (int count : {0, -1}) {
        float data[3] = {1.0f, 2.0f, 3.0f};
        kTurnAndMove.TransformVectors(data, 12, data, 12, count, 0);
        EXPECT_EQ(data[0], 1.0f);
        EXPECT_EQ(data[1], 2.0f);
        EXPECT_EQ(data[2], 3.0f);
    }
}

TEST(KedoMatrix, TransposeDropsTheTranslation) {
    const KedoMatrix t = kTurnAndMove.Transpose();
    // Rows and columns of the 3x3 part change places, which for a rotation is the inverse turn.
    // Row 3 becomes (0, 0, 0, 1); a plain 4x4 transpose would put 10, 20, 30 in the w column
    // instead.
    const KedoMatrix expected(KedoVector4(0.0f, -1.0f, 0.0f, 0.0f), KedoVector4(1.0f, 0.0f, 0.0f, 0.0f),
                              KedoVector4(0.0f, 0.0f, 1.0f, 0.0f), KedoVector4(0.0f, 0.0f, 0.0f, 1.0f));
    ExpectMatrixNear(t, expected, 0.0f);
}

TEST(KedoMatrix, InverseUndoesARigidTransform) {
    const KedoMatrix inverse = kTurnAndMove.Inverse();
    // Back-rotated negated translation: -(t.r0, t.r1, t.r2).
    ExpectVectorNear(inverse.position, -20.0f, 10.0f, -30.0f);
    EXPECT_EQ(inverse.position.w, 1.0f);
    // Together with the last check of this test, this covers the inverse on both sides of the
    // product.
    ExpectMatrixNear(kTurnAndMove * inverse, identityMatrix, 1e-6f);

    // The squares of the quaternion's components, 0.01 + 0.49 + 0.01 + 0.49, add up to 1, so it is
    // of unit length and stands for a pure rotation without scale.
    const KedoMatrix m(KedoQuaternion(0.1f, -0.7f, 0.1f, 0.7f), KedoVector3(3.0f, -4.0f, 5.0f));
    const KedoVector4 p(0.7f, 8.0f, -2.0f, 1.0f);
    ExpectVectorNear(m.Inverse().TransformVector(m.TransformVector(p)), p.x, p.y, p.z, 1e-5f);
    ExpectMatrixNear(m.Inverse() * m, identityMatrix, 1e-6f);
}

TEST(KedoMatrix, DirectionMatrixLooksAlongFront) {
    // front and up are the arguments; right, newUp and unitFront are the rows expected back. The
    // expected right is up x front and newUp is front x right: for a front along +x and up along
    // +y, right is (0, 0, -1).
    struct Case {
        KedoVector3 front, up, right, newUp, unitFront;
    };
    for (const Case& c : {
             Case{{0.0f, 0.0f, 2.0f},
                  {0.0f, 1.0f, 0.0f},
                  {1.0f, 0.0f, 0.0f},
                  {0.0f, 1.0f, 0.0f},
                  {0.0f, 0.0f, 1.0f}},
             Case{{3.0f, 0.0f, 0.0f},
                  {0.0f, 1.0f, 0.0f},
                  {0.0f, 0.0f, -1.0f},
                  {0.0f, 1.0f, 0.0f},
                  {1.0f, 0.0f, 0.0f}},
             // An up hint that leans forwards is straightened.
             Case{{0.0f, 0.0f, 1.0f},
                  {0.0f, 1.0f, 1.0f},
                  {1.0f, 0.0f, 0.0f},
                  {0.0f, 1.0f, 0.0f},
                  {0.0f, 0.0f, 1.0f}},
         }) {
        const KedoMatrix m = DirectionMatrix(c.front, c.up, KedoVector3(1.0f, 2.0f, 3.0f));
        ExpectVectorNear(m.right, c.right.x, c.right.y, c.right.z);
        ExpectVectorNear(m.up, c.newUp.x, c.newUp.y, c.newUp.z);
        ExpectVectorNear(m.front, c.unitFront.x, c.unitFront.y, c.unitFront.z);
        ExpectVectorNear(m.position, 1.0f, 2.0f, 3.0f);
        EXPECT_EQ(m.right.w, 0.0f);
        EXPECT_EQ(m.position.w, 1.0f);
        // Unit, perpendicular rows could still form a mirrored frame; +1 rules that out.
        EXPECT_NEAR(Determinant3(m), 1.0, 1e-6);
    }
}

TEST(KedoMatrix, DirectionMatrixIsARotationForANullFrontOrAParallelUpHint) {
    struct Case {
        const char* what;
        KedoVector3 front, up, right, newUp, unitFront;
    };
    for (const Case& c : {
             Case{"null front",
                  {0.0f, 0.0f, 0.0f},
                  {0.0f, 1.0f, 0.0f},
                  {1.0f, 0.0f, 0.0f},
                  {0.0f, 1.0f, 0.0f},
                  {0.0f, 0.0f, 1.0f}},
             // A null front along a hint that is the world's forward axis: both stand-ins at once.
             Case{"null front, forward hint",
                  {0.0f, 0.0f, 0.0f},
                  {0.0f, 0.0f, 1.0f},
                  {1.0f, 0.0f, 0.0f},
                  {0.0f, 1.0f, 0.0f},
                  {0.0f, 0.0f, 1.0f}},
             Case{"looking down",
                  {0.0f, -5.0f, 0.0f},
                  {0.0f, 1.0f, 0.0f},
                  {1.0f, 0.0f, 0.0f},
                  {0.0f, 0.0f, 1.0f},
                  {0.0f, -1.0f, 0.0f}},
             Case{"looking up",
                  {0.0f, 2.0f, 0.0f},
                  {0.0f, 1.0f, 0.0f},
                  {-1.0f, 0.0f, 0.0f},
                  {0.0f, 0.0f, 1.0f},
                  {0.0f, 1.0f, 0.0f}},
             Case{"hint along the front",
                  {1.0f, 0.0f, 0.0f},
                  {3.0f, 0.0f, 0.0f},
                  {0.0f, 0.0f, -1.0f},
                  {0.0f, 1.0f, 0.0f},
                  {1.0f, 0.0f, 0.0f}},
             Case{"null hint",
                  {0.0f, 0.0f, 1.0f},
                  {0.0f, 0.0f, 0.0f},
                  {1.0f, 0.0f, 0.0f},
                  {0.0f, 1.0f, 0.0f},
                  {0.0f, 0.0f, 1.0f}},
         }) {
        SCOPED_TRACE(c.what);
        const KedoMatrix m = DirectionMatrix(c.front, c.up, KedoVector3(-1.0f, 0.5f, 9.0f));
        ExpectVectorNear(m.right, c.right.x, c.right.y, c.right.z);
        ExpectVectorNear(m.up, c.newUp.x, c.newUp.y, c.newUp.z);
        ExpectVectorNear(m.front, c.unitFront.x, c.unitFront.y, c.unitFront.z);
        ExpectVectorNear(m.position, -1.0f, 0.5f, 9.0f);
        EXPECT_NEAR(Determinant3(m), 1.0, 1e-6);
    }
    // A slanted front parallel to its hint: still orthonormal and looking along the front.
    const KedoMatrix slanted = DirectionMatrix(
        KedoVector3(1.0f, 2.0f, 2.0f), KedoVector3(-0.5f, -1.0f, -1.0f), KedoVector3(0.0f, 0.0f, 0.0f));
    // (1, 2, 2) has length 3, hence the thirds. The hint is -0.5 times the front, so opposite
    // directions count as parallel too. The exact right row is left open here; it has to be
    // perpendicular to the front.
    ExpectVectorNear(slanted.front, 1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f);
    EXPECT_NEAR(DotProduct(slanted.right, slanted.front), 0.0f, 1e-6f);
    EXPECT_NEAR(Determinant3(slanted), 1.0, 1e-6);
}

TEST(KedoMatrix, PitchYawMatrixTurnsTheFrontByYawAndPitchesItDown) {
    const float kHalfPi = 1.5707964f;
    struct Case {
        float pitch, yaw;
        KedoVector3 right, up, front;
    };
    // Expected values come from the engine's own sine and cosine, so they carry the same
    // approximation as the matrix under test. The rows follow front = (sin yaw * cos pitch, -sin
    // pitch, cos yaw * cos pitch) and up = (sin yaw * sin pitch, cos pitch, cos yaw * sin pitch).
    const float s = Kedo_sin(0.6f), c = Kedo_cos(0.6f);
    for (const Case& t : {
             Case{0.0f, 0.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
             // Yaw is atan2(x, z) of the front: a quarter turn faces +x.
             Case{0.0f, kHalfPi, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
             Case{0.0f, -kHalfPi, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
             // A positive pitch points the front down: pitch is asin(-y).
             Case{kHalfPi, 0.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}},
             Case{0.6f, 0.0f, {1.0f, 0.0f, 0.0f}, {0.0f, c, s}, {0.0f, -s, c}},
             Case{0.6f, kHalfPi, {0.0f, 0.0f, -1.0f}, {s, c, 0.0f}, {c, -s, 0.0f}},
         }) {
        SCOPED_TRACE(testing::Message() << "pitch " << t.pitch << " yaw " << t.yaw);
        const KedoMatrix m = PitchYawMatrix(t.pitch, t.yaw, KedoVector3(7.0f, -8.0f, 9.0f));
        ExpectVectorNear(m.right, t.right.x, t.right.y, t.right.z, 1e-3f);
        ExpectVectorNear(m.up, t.up.x, t.up.y, t.up.z, 1e-3f);
        ExpectVectorNear(m.front, t.front.x, t.front.y, t.front.z, 1e-3f);
        EXPECT_EQ(m.position.x, 7.0f);
        EXPECT_EQ(m.position.w, 1.0f);
        EXPECT_EQ(m.front.w, 0.0f);
        // It is the three-angle builder without roll, bit for bit.
        ExpectMatrixNear(m, PitchYawRollMatrix(t.pitch, t.yaw, 0.0f, KedoVector3(7.0f, -8.0f, 9.0f)), 0.0f);
    }
}

TEST(KedoMatrix, PitchYawRollAppliesPitchThenYawThenRoll) {
    const KedoVector3 origin(0.0f, 0.0f, 0.0f);
    // Yaw alone turns the front (+z) to +x for a quarter turn.
    const KedoMatrix yaw = PitchYawRollMatrix(0.0f, 1.5707964f, 0.0f, origin);
    ExpectVectorNear(yaw.front, 1.0f, 0.0f, 0.0f);
    ExpectVectorNear(yaw.right, 0.0f, 0.0f, -1.0f);

    const float pitch = 0.3f, yawAngle = -0.7f, roll = 1.1f;
    const KedoMatrix combined = PitchYawRollMatrix(pitch, yawAngle, roll, KedoVector3(4.0f, 5.0f, 6.0f));
    // With row vectors the leftmost factor acts first, so pitch stands on the left and roll on the
    // right. Swapping two of them gives another orientation for these angles.
    KedoMatrix expected = PitchYawRollMatrix(pitch, 0.0f, 0.0f, origin) *
                          PitchYawRollMatrix(0.0f, yawAngle, 0.0f, origin) *
                          PitchYawRollMatrix(0.0f, 0.0f, roll, origin);
    // The three factors have no translation, so neither has their product. The builder stores its
    // position as given, without turning it by the angles.
    expected.position = KedoVector4(4.0f, 5.0f, 6.0f, 1.0f);
    ExpectMatrixNear(combined, expected, 1e-6f);
    // Pitch alone: a turn about x in the table's precision.
    const KedoMatrix p = PitchYawRollMatrix(pitch, 0.0f, 0.0f, origin);
    ExpectVectorNear(p.up, 0.0f, Kedo_cos(pitch), Kedo_sin(pitch));
    ExpectVectorNear(p.front, 0.0f, -Kedo_sin(pitch), Kedo_cos(pitch));
    // Each single-axis turn has determinant sin^2 + cos^2, which is not exactly 1 for table
    // values, and the three errors combine. That is why this bound is much wider than those on the
    // rows.
    EXPECT_NEAR(Determinant3(combined), 1.0, 5e-3);
}

TEST(KedoMatrix, EigenVectorsOfADiagonalMatrixAreTheAxes) {
    KedoMatrix m;
    m(0, 0) = 3.0f;
    m(1, 1) = -1.0f;
    m(2, 2) = 7.5f;
    KedoVector3 values;
    // With nothing off the diagonal there is nothing to rotate away, so the results are exact. The
    // eigenvalues keep the order of the diagonal, 3, -1, 7.5, and are not sorted by size.
    const KedoMatrix v = m.EigenVectors(values);
    EXPECT_EQ(values.x, 3.0f);
    EXPECT_EQ(values.y, -1.0f);
    EXPECT_EQ(values.z, 7.5f);
    ExpectMatrixNear(v, identityMatrix, 0.0f);
}

TEST(KedoMatrix, EigenVectorsSatisfyTheirDefinition) {
    // Symmetric, as the solver expects, with no zero off the diagonal, so the three axes are all
    // coupled.
    const double a[3][3] = {{4.0, 1.0, 2.0}, {1.0, 3.0, 0.5}, {2.0, 0.5, 5.0}};
    KedoMatrix m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m(r, c) = float(a[r][c]);
    }
    KedoVector3 values;
    const KedoMatrix v = m.EigenVectors(values);
    const float lambda[3] = {values.x, values.y, values.z};
    EXPECT_NEAR(double(values.x) + values.y + values.z, 12.0, 1e-5); // the trace
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Row i, not column i, holds the eigenvector that belongs to component i of the values.
        const KedoVector4& e = v.Row(i);
        EXPECT_NEAR(DotProduct(e, e), 1.0f, 1e-6f);
        for (int r = 0; r < 3; ++r) {
            // The definition itself: the matrix times e must equal lambda times e, checked one
            // component at a time against the double source values.
            const double av = a[r][0] * e.x + a[r][1] * e.y + a[r][2] * e.z;
            const double component = r == 0 ? e.x : (r == 1 ? e.y : e.z);
            EXPECT_NEAR(av, lambda[i] * component, 2e-5);
        }
    }
    EXPECT_NEAR(DotProduct(v.right, v.up), 0.0f, 1e-6f);
    EXPECT_NEAR(DotProduct(v.right, v.front), 0.0f, 1e-6f);
    // The sign of an eigenvector is free, so a valid set could also be mirrored; callers get a set
    // that can be used as a rotation.
    EXPECT_NEAR(Determinant3(v), 1.0, 1e-5); // a proper rotation
    EXPECT_EQ(v.position.x, 0.0f);
    EXPECT_EQ(v.position.w, 1.0f);
    EXPECT_EQ(v.right.w, 0.0f);
}

TEST(KedoMatrix, EigenVectorsReadOnlyTheUpperTriangleOfTheRotationPart) {
    KedoMatrix m;
    m(0, 0) = 2.0f;
    m(0, 1) = 1.0f;
    m(1, 1) = 2.0f;
    m(2, 2) = 1.0f;
    // The copy differs from m below the diagonal, in the position row and in the w column. Equal
    // results at tolerance 0 show that none of these are read.
    KedoMatrix noisy = m;
    noisy(1, 0) = 100.0f;
    noisy(2, 0) = -5.0f;
    noisy(2, 1) = 9.0f;
    noisy.position = KedoVector4(3.0f, 4.0f, 5.0f, 6.0f);
    noisy(0, 3) = 8.0f;
    KedoVector3 values, noisyValues;
    const KedoMatrix v = m.EigenVectors(values);
    const KedoMatrix nv = noisy.EigenVectors(noisyValues);
    ExpectMatrixNear(nv, v, 0.0f);
    EXPECT_EQ(noisyValues.x, values.x);
    EXPECT_EQ(noisyValues.y, values.y);
    EXPECT_EQ(noisyValues.z, values.z);
    // [[2, 1], [1, 2]] has eigenvalues 1 and 3 along the diagonals.
    EXPECT_NEAR(std::fabs(v.right.x), std::sqrt(0.5f), 1e-6f);
    // The order of the two values and the signs of the vectors are left open: a sum of 4 and a
    // difference of 2 fit just 1 and 3. Since m(1, 0) is 0 in m, reading it as well would give
    // [[2, 1], [0, 2]], whose eigenvalues are both 2.
    EXPECT_NEAR(values.x + values.y, 4.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(values.x - values.y), 2.0f, 1e-6f);
}

TEST(KedoMatrix, EigenVectorsGiveTheIdentityWhenTheyDoNotConverge) {
    // A NaN off-diagonal never drops below the convergence bound.
    KedoMatrix m;
    m(0, 0) = 1.0f;
    m(1, 1) = 2.0f;
    m(2, 2) = 3.0f;
    m(0, 1) = std::numeric_limits<float>::quiet_NaN();
    KedoVector3 values;
    const KedoMatrix v = m.EigenVectors(values);
    // On failure the caller gets the identity and the diagonal 1, 2, 3, not a half-rotated result.
    // A NaN that leaked into the vectors would fail this comparison.
    ExpectMatrixNear(v, identityMatrix, 0.0f);
    EXPECT_EQ(values.x, 1.0f);
    EXPECT_EQ(values.y, 2.0f);
    EXPECT_EQ(values.z, 3.0f);
}

} // namespace
