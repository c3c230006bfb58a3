/*
 * Checks the rigid body against values worked out by hand or recomputed from its formulas. A test
 * gives a box-shaped owner and a density to the constructor, sets forces, torques or velocities,
 * and calls the steps directly. ApplyDynamics changes just the body's own velocities, while
 * ApplyKinematics writes the result to the owner's rotation and position, so the tests read the
 * body after the first and the owner after the second. Many of them use the 1 x 2 x 3 box, whose
 * three inertias differ, so that mixed-up axes show.
 */
#include "engine/scene/collision/KedoRigidBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/KedoTrig.h"
#include "engine/scene/objects/KedoObject.h"

namespace {

// An owner with dimensions, as entities have.
class BoxObject : public KedoObject {
public:
    // The arguments are half sizes: the body doubles them, so 0.5 stands for an edge of 1.
    explicit BoxObject(float hx = 0.0f, float hy = 0.0f, float hz = 0.0f) : dims(hx, hy, hz, 1.0f) {}
    const KedoVector4& GetDimensions() const override { return dims; }
    KedoVector4 dims;
};

// The flags the constructor is expected to set, for any owner and density.
constexpr uint32_t kAllFlags =
    KedoTransform::kActive | KedoTransform::kDynamic | KedoTransform::kCollidable | KedoTransform::kPushable;

// With the default tolerance of 0 the components must match exactly; pass one where rounding is
// expected.
void ExpectVector(const KedoVector3& v, float x, float y, float z, float tolerance = 0.0f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

} // namespace

TEST(KedoRigidBody, BoxMassAndInertiaFromDensityAndSize) {
    BoxObject owner(0.5f, 1.0f, 1.5f); // a 1 x 2 x 3 box
    KedoRigidBody body(&owner, {2.0f});
    EXPECT_EQ(body.GetFlags(), kAllFlags);
    EXPECT_EQ(body.GetOwner(), &owner);
    EXPECT_EQ(body.GetTypeID(), CalcLowerCRC("KedoRigidBody", 0));
    EXPECT_TRUE(body.IsTypeID(KedoTransform::rtti));
    EXPECT_TRUE(body.IsTypeID(KedoUnknown::rtti));

    const float m = 2.0f * 1.0f * 2.0f * 3.0f;
    EXPECT_FLOAT_EQ(body.GetMass(), m);
    EXPECT_FLOAT_EQ(body.GetMassInv(), 1.0f / m);
    // Half of the solid box's inertia: m/24 (b^2 + c^2).
    const KedoVector3 inertia = body.GetInertia();
    // With m = 12 the factor m/24 is 0.5, which gives 6.5, 5 and 2.5 for x, y and z.
    EXPECT_FLOAT_EQ(inertia.x, m / 24.0f * (4.0f + 9.0f));
    EXPECT_FLOAT_EQ(inertia.y, m / 24.0f * (1.0f + 9.0f));
    EXPECT_FLOAT_EQ(inertia.z, m / 24.0f * (1.0f + 4.0f));
    // Still the identity, because the constructor does not call UpdateInertiaMatrix.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(body.GetInertialMatrixInv()(r, c), r == c ? 1.0f : 0.0f);
    ExpectVector(body.GetVelocity(), 0.0f, 0.0f, 0.0f);
    ExpectVector(body.GetOmega(), 0.0f, 0.0f, 0.0f);
}

TEST(KedoRigidBody, FlatOwnerGetsTinyButFiniteSizes) {
    BoxObject owner; // (0, 0, 0): sizes of 0.0001 each
    KedoRigidBody body(&owner, {1000.0f});
    // Doubling 0 gives 0, which the constructor raises to 0.0001 per edge. The mass is then about
    // 1e-9 and its inverse about 1e9, still well inside float range.
    EXPECT_FLOAT_EQ(body.GetMass(), 1000.0f * 0.0001f * 0.0001f * 0.0001f);
    EXPECT_TRUE(std::isfinite(body.GetMassInv()));
    EXPECT_GT(body.GetMassInv(), 0.0f);
}

TEST(KedoRigidBody, DensitiesWithoutAFiniteMassMakeAnImmovableBody) {
    struct Case {
        float density;
        bool reported; // a density that gives no mass at all is a descriptor fault
    };
    // The box has volume 6, so the first case weighs 1.2e10 and passes the limit without a report.
    // The others give 0, -6 and NaN; NaN is caught because the constructor tests for "not above
    // 0", which is true for NaN as well.
    const Case cases[] = {
        {2e9f, false}, // mass 2e9 * 1 * 2 * 3: at or above 1e10
        {0.0f, true},
        {-1.0f, true},
        {std::numeric_limits<float>::quiet_NaN(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.density);
        BoxObject owner(0.5f, 1.0f, 1.5f);
        // The capture has to start before the body is built, since the report comes from the
        // constructor.
        testing::internal::CaptureStderr();
        KedoRigidBody body(&owner, {c.density});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("immovable") != std::string::npos, c.reported) << err;
        EXPECT_EQ(body.GetMass(), 1.1e10f);
        // Exactly 0 and not 1/1.1e10: the inverse is what turns force into acceleration, so no
        // force, however large, can move the body.
        EXPECT_EQ(body.GetMassInv(), 0.0f);
        ExpectVector(body.GetInertia(), 1.1e10f, 1.1e10f, 1.1e10f);

        // A push changes nothing and the collision matrix adds nothing to a contact.
        body.SetForce({5.0f, 5.0f, 5.0f});
        body.ApplyDynamics(0.1f);
        ExpectVector(body.GetVelocity(), 0.0f, 0.0f, 0.0f);
        KedoMatrix k;
        body.SetCollisionMatrix(k, {1.0f, 2.0f, 3.0f});
        // The expected matrix has a zero 3x3 part, since both the inverse mass and the inverse
        // inertia are 0. The 1s in the last column are fixed entries that SetCollisionMatrix
        // writes for every body.
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col) EXPECT_EQ(k(r, col), col == 3 ? 1.0f : 0.0f);
    }
}

TEST(KedoRigidBody, FallingBodyGainsHalfOfEachStepsAcceleration) {
    BoxObject owner(0.5f, 0.5f, 0.5f);
    owner.SetPosition({0.0f, 100.0f, 0.0f});
    KedoRigidBody body(&owner, {3.0f});
    const float g = -9.8f, dt = 0.05f;
    // Scaling by the mass makes the acceleration g whatever the density. The force is set once and
    // drives all six steps.
    body.SetForce(KedoVector3(0.0f, g, 0.0f) * body.GetMass());
    float y = 100.0f;
    for (int n = 1; n <= 6; ++n) {
        body.ApplyDynamics(dt);
        // Half of the previous step's and half of this one's: (2n - 1)/2 a dt.
        const float v = (2.0f * float(n) - 1.0f) * 0.5f * g * dt;
        // The first step gives 0.5 * -9.8 * 0.05 = -0.245, the second -0.735: each later step adds
        // a full g * dt, made of the stored half and the new half.
        ExpectVector(body.GetAcceleration(), 0.0f, g, 0.0f, 1e-5f);
        ExpectVector(body.GetVelocity(), 0.0f, v, 0.0f, 1e-5f);
        body.ApplyKinematics(dt);
        // The position moves by the velocity just updated, so ApplyDynamics has to run before
        // ApplyKinematics in each step.
        y += v * dt;
        EXPECT_NEAR(owner.GetPosition().y, y, 1e-4f);
    }
    // The force is left as set.
    EXPECT_FLOAT_EQ(body.GetForce().y, g * body.GetMass());
}

TEST(KedoRigidBody, SetVelocityStillReceivesTheStoredHalfStep) {
    BoxObject owner(1.0f, 1.0f, 1.0f);
    KedoRigidBody body(&owner, {1.0f});
    body.SetForce(KedoVector3(2.0f, 0.0f, 0.0f) * body.GetMass()); // a = 2
    body.ApplyDynamics(0.5f);                                      // half step 0.5
    body.SetVelocity({10.0f, 0.0f, 0.0f});
    body.SetForce({0.0f, 0.0f, 0.0f});
    body.ApplyDynamics(0.5f);
    // The 10 set from outside gains the stored 2 * 0.5 * 0.5 = 0.5 and nothing from the new step,
    // whose force is 0.
    ExpectVector(body.GetVelocity(), 10.5f, 0.0f, 0.0f, 1e-6f);
    // The copy carries the half steps over.
    body.SetForce(KedoVector3(2.0f, 0.0f, 0.0f) * body.GetMass());
    body.ApplyDynamics(0.5f);
    // A null owner is enough here, as ApplyDynamics does not use the owner; ApplyKinematics would
    // return without doing anything.
    KedoRigidBody copy(body, nullptr);
    body.SetForce({0.0f, 0.0f, 0.0f});
    copy.SetForce({0.0f, 0.0f, 0.0f});
    body.ApplyDynamics(0.5f);
    copy.ApplyDynamics(0.5f);
    // Both go from 11 to 11.5. A copy that lost its stored half step would stay at 11.
    ExpectVector(copy.GetVelocity(), body.GetVelocity().x, 0.0f, 0.0f);
}

TEST(KedoRigidBody, TorqueTurnsAboutAPrincipalAxisWithoutGyroscopicChange) {
    BoxObject owner(0.5f, 1.0f, 1.5f);
    KedoRigidBody body(&owner, {1.0f});
    const float izz = body.GetInertia().z, dt = 0.1f;
    body.SetTorque({0.0f, 0.0f, 3.0f});
    body.ApplyDynamics(dt);
    ExpectVector(body.GetAlpha(), 0.0f, 0.0f, 3.0f / izz, 1e-6f);
    // Izz is 1.25, so alpha is 2.4 and omega 0.12 after one step, then 0.36 after two. The
    // gyroscopic step does run, but its terms are products of two different omega components, and
    // two of the three are 0.
    ExpectVector(body.GetOmega(), 0.0f, 0.0f, 3.0f / izz * dt * 0.5f, 1e-6f);
    body.ApplyDynamics(dt);
    ExpectVector(body.GetOmega(), 0.0f, 0.0f, 3.0f / izz * dt * 1.5f, 1e-6f);
}

TEST(KedoRigidBody, GyroscopicStepKeepsTheAngularMomentumMagnitude) {
    BoxObject owner(0.5f, 1.0f, 1.5f);
    KedoRigidBody body(&owner, {1.0f});
    const KedoVector3 I = body.GetInertia();
    const float dt = 0.1f;
    const KedoVector3 w(2.0f, 3.0f, 0.5f);
    body.SetOmega(w);
    body.ApplyDynamics(dt); // no torque: only the gyroscopic step moves omega
    const float k1 = (I.y - I.z) / I.x, k2 = (I.z - I.x) / I.y, k3 = (I.x - I.y) / I.z;
    // The coefficients are about 0.385, -0.8 and 0.6, which turn (2, 3, 0.5) into about (2.058,
    // 2.92, 0.86) before scaling.
    const KedoVector3 turned(w.x + dt * k1 * w.y * w.z, w.y + dt * k2 * w.z * w.x, w.z + dt * k3 * w.x * w.y);
    auto momentum = [&](const KedoVector3& v) {
        return std::sqrt(I.x * v.x * I.x * v.x + I.y * v.y * I.y * v.y + I.z * v.z * I.z * v.z);
    };
    const KedoVector3 got = body.GetOmega();
    EXPECT_NEAR(momentum(got), momentum(w), 1e-4f * momentum(w));
    // Along the turned direction.
    const float s = got.x / turned.x;
    ExpectVector(got, turned.x * s, turned.y * s, turned.z * s, 1e-5f);
    // The unscaled step raises the momentum slightly, so the factor comes out near 0.9986. A
    // factor of exactly 1 would mean that the scaling had not been exercised.
    EXPECT_NE(s, 1.0f);

    // Below the threshold the step leaves omega alone.
    KedoRigidBody slow(&owner, {1.0f});
    // The squared momentum is about 1.8e-7, below the 0.0001 at which ApplyDynamics returns early,
    // so omega must come back bit for bit.
    const KedoVector3 small(1e-4f, 1e-4f, 1e-4f);
    slow.SetOmega(small);
    slow.ApplyDynamics(dt);
    ExpectVector(slow.GetOmega(), small.x, small.y, small.z);
}

TEST(KedoRigidBody, KinematicsTurnsByOmegaAndMovesByVelocity) {
    BoxObject owner(1.0f, 1.0f, 1.0f);
    owner.SetPosition({1.0f, 2.0f, 3.0f});
    KedoRigidBody body(&owner, {1.0f});
    body.SetOmega({0.0f, 0.0f, 2.0f});
    body.SetVelocity({1.0f, 0.0f, -2.0f});
    body.ApplyKinematics(0.25f);
    // Half angle 0.5 * 2 * 0.25 about z, with the table sine.
    const float h = 0.25f;
    // ApplyKinematics normalises the quaternion product, so the expected values are divided by the
    // same length. The table's sine and cosine need not square to a sum of exactly 1.
    const float n = std::sqrt(Kedo_sin(h) * Kedo_sin(h) + Kedo_cos(h) * Kedo_cos(h));
    const KedoQuaternion& q = owner.GetRotation();
    EXPECT_NEAR(q.x, 0.0f, 1e-7f);
    EXPECT_NEAR(q.y, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(q.z, Kedo_sin(h) / n);
    EXPECT_FLOAT_EQ(q.w, Kedo_cos(h) / n);
    // The velocity is in world axes and is not turned with the body: x is 1 + 1 * 0.25 and z is 3
    // - 2 * 0.25.
    ExpectVector(owner.GetPosition(), 1.25f, 2.0f, 2.5f, 1e-6f);

    // Omega of 0.0001 or less leaves the rotation as it is.
    const KedoQuaternion before = owner.GetRotation();
    // The threshold is a strict "greater than", so exactly 0.0001 does not turn the owner. The
    // velocity is still set, so this call does move it.
    body.SetOmega({0.0001f, 0.0f, 0.0f});
    body.ApplyKinematics(1.0f);
    EXPECT_EQ(owner.GetRotation().z, before.z);
    EXPECT_EQ(owner.GetRotation().w, before.w);
}

TEST(KedoRigidBody, WorldInverseInertiaFollowsTheOwnersRotation) {
    BoxObject owner(0.5f, 1.0f, 1.5f);
    // A quarter turn about z: body x lies along world y.
    const float c = std::sqrt(0.5f);
    owner.SetRotation(KedoQuaternion(0.0f, 0.0f, c, c));
    KedoRigidBody body(&owner, {1.0f});
    body.UpdateInertiaMatrix();
    const KedoVector3 I = body.GetInertia();
    const KedoMatrix& w = body.GetInertialMatrixInv();
    // The turn swaps the x and y entries: 1/2.5 = 0.4 comes first and 1/3.25 second, while z keeps
    // 1/1.25 = 0.8.
    EXPECT_NEAR(w(0, 0), 1.0f / I.y, 1e-5f);
    EXPECT_NEAR(w(1, 1), 1.0f / I.x, 1e-5f);
    EXPECT_NEAR(w(2, 2), 1.0f / I.z, 1e-5f);
    // The off-diagonal terms vanish because a quarter turn lays the box's axes along world axes
    // again.
    EXPECT_NEAR(w(0, 1), 0.0f, 1e-6f);
    EXPECT_NEAR(w(1, 2), 0.0f, 1e-6f);
    // The 3x3 product leaves the last row and column alone, so the identity's 1 stays.
    EXPECT_EQ(w(3, 3), 1.0f);
}

TEST(KedoRigidBody, CollisionMatrixMapsAnImpulseToThePointsVelocityChange) {
    BoxObject owner(0.5f, 1.0f, 1.5f);
    KedoRigidBody body(&owner, {1.0f});
    const KedoVector3 I = body.GetInertia();
    const float m = body.GetMassInv();
    KedoMatrix k;
    // No UpdateInertiaMatrix call is needed first: SetCollisionMatrix refreshes the world inverse
    // inertia itself.
    body.SetCollisionMatrix(k, {0.0f, 2.0f, 0.0f});
    // r = (0, 2, 0): a push along x also spins about z, along z spins about x; along y only moves.
    const float expected[3][3] = {
        {m + 4.0f / I.z, 0.0f, 0.0f}, {0.0f, m, 0.0f}, {0.0f, 0.0f, m + 4.0f / I.x}};
    // With 1/m about 0.167, the x entry is 0.167 + 4/1.25 = 3.367 and the z entry 0.167 + 4/3.25 =
    // 1.397. The 4 is the arm of 2 squared: once for the torque, once for the point's speed.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(k(r, c), expected[r][c], 1e-5f) << r << "," << c;
        EXPECT_EQ(k(r, 3), 1.0f);
    }
    // Against the definition for an arbitrary r: k v = v/m + (I^-1 (r x v)) x r.
    const KedoVector3 r(0.3f, -1.2f, 0.7f), v(1.0f, 0.5f, -2.0f);
    body.SetCollisionMatrix(k, r);
    const KedoVector3 l = CrossProduct(r, v);
    // Dividing per axis works because the owner is not rotated, so body and world axes agree.
    const KedoVector3 spin(l.x / I.x, l.y / I.y, l.z / I.z);
    const KedoVector3 want = v * m + CrossProduct(spin, r);
    // The vector is a row on the left of the matrix, so each result component sums down a column.
    const KedoVector3 got(v.x * k(0, 0) + v.y * k(1, 0) + v.z * k(2, 0),
                          v.x * k(0, 1) + v.y * k(1, 1) + v.z * k(2, 1),
                          v.x * k(0, 2) + v.y * k(1, 2) + v.z * k(2, 2));
    ExpectVector(got, want.x, want.y, want.z, 1e-5f);
}

TEST(KedoRigidBody, SweptVolumeCoversTheStepsTravel) {
    BoxObject owner(1.0f, 2.0f, 3.0f);
    owner.SetPosition({10.0f, 0.0f, -5.0f});
    KedoRigidBody body(&owner, {1.0f});
    body.SetVelocity({4.0f, -2.0f, 0.0f});
    KedoVector3 lo, hi;
    body.SweptVolume(0.5f, lo, hi);
    // The centre goes from (10, 0, -5) to (12, -1, -5). The lower corner takes the smaller
    // coordinate on each axis less the half sizes (1, 2, 3), the upper one the larger plus them.
    ExpectVector(lo, 9.0f, -3.0f, -8.0f);
    ExpectVector(hi, 13.0f, 2.0f, -2.0f);
}

TEST(KedoRigidBody, ClonesCopyEverythingForTheirOwner) {
    BoxObject a(1.0f, 1.0f, 1.0f), b(2.0f, 2.0f, 2.0f);
    KedoRigidBody* body = new (true) KedoRigidBody(&a, {1.0f});
    body->SetName("chunk");
    body->SetFlags(kAllFlags | 0x3);
    body->SetForce({0.0f, -8.0f, 0.0f});
    // One step leaves a velocity of -0.05 along y, so the clones have more than starting values to
    // copy.
    body->ApplyDynamics(0.1f);
    for (bool side : {false, true}) {
        auto* same = KedoCast<KedoRigidBody>(body->CreateClone(side));
        auto* other = KedoCast<KedoRigidBody>(body->CreateClone(&b, side));
        ASSERT_NE(same, nullptr);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(same->GetOwner(), &a);
        EXPECT_EQ(other->GetOwner(), &b);
        for (const KedoRigidBody* copy : {same, other}) {
            EXPECT_EQ(copy->GetNameCRC(), body->GetNameCRC());
            EXPECT_EQ(copy->GetFlags(), kAllFlags | 0x3);
            // The source weighs 8. A body built afresh for the larger owner would weigh 64, so
            // this shows that cloning does not recompute the mass.
            EXPECT_EQ(copy->GetMass(), body->GetMass()); // the source's, not the new owner's
            EXPECT_EQ(copy->GetVelocity().y, body->GetVelocity().y);
            EXPECT_EQ(copy->GetRefCount(), 1);
        }
        // Gives back the single reference that each clone starts with, before the next pass makes
        // new ones.
        same->Release();
        other->Release();
    }
    body->Release();
}
