// The moving physics body of a scene object: a box-shaped rigid body whose mass and diagonal inertia
// come from the owner's dimensions and a density, stepped in two halves each fixed step (dynamics:
// forces to velocities; kinematics: velocities to the owner's rotation and position). The game's
// moving kinds set its force and torque and read the velocities back.
//
// The integrator keeps state: each dynamics step adds half of the previous step's acceleration and
// half of the current one, so a velocity set from outside still receives the stored half step.
#pragma once

#include "engine/scene/objects/KedoTransform.h"

// Filled by the game's object classes, which may derive their own descriptors from it; the body reads
// only the density.
struct KedoRigidBodyDesc {
    float density;
};

class KedoRigidBody : public KedoTransform {
public:
    KEDO_TYPE(KedoRigidBody, KedoTransform)

    // All four flags set, at rest. A density whose mass is not above 0 (0, negative, NaN) would
    // divide by zero: such a body is made immovable and reported.
    KedoRigidBody(KedoObject* owner, const KedoRigidBodyDesc& desc);
    // Copies everything (half steps included) for the given owner.
    KedoRigidBody(const KedoRigidBody& source, KedoObject* owner);
    KedoRigidBody(const KedoRigidBody& source) = default;
    KedoRigidBody& operator=(const KedoRigidBody&) = delete;

    // A copy with the same owner.
    KedoUnknown* CreateClone(bool side) override;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    // The owner's extents swept from its position to where its velocity takes it in dt; the turn
    // during the step is not considered.
    void SweptVolume(float dt, KedoVector3& min, KedoVector3& max) const override;
    KedoVector3 GetVelocity() const override { return mVelocity; }
    void SetVelocity(const KedoVector3& v) override { mVelocity = v; }
    KedoVector3 GetOmega() const override { return mOmega; }
    void SetOmega(const KedoVector3& w) override { mOmega = w; }
    KedoVector3 GetAcceleration() const override { return mAcceleration; }
    KedoVector3 GetAlpha() const override { return mAlpha; }
    float GetMass() const override { return mMass; }
    float GetMassInv() const override { return mMassInv; }
    // As last computed by UpdateInertiaMatrix (the identity before).
    const KedoMatrix& GetInertialMatrixInv() const override { return mInertiaInvWorld; }
    // Forces to velocities, keeping the angular momentum's magnitude through the gyroscopic step.
    void ApplyDynamics(float dt) override;
    // Turns the owner by omega and moves it by the velocity.
    void ApplyKinematics(float dt) override;
    // The matrix that maps an impulse at r (from the centre, world axes) to the change of that
    // point's velocity: (1/m)Id - S I^-1 S, S being r's cross-product matrix. Its 3x3 part and a 1
    // at the end of each of its first three rows; the last row is (0, 0, 0, 1).
    void SetCollisionMatrix(KedoMatrix& k, const KedoVector3& r) override;
    // The owner's box (its own rotation and position, its dimensions as half sizes) in world space;
    // the matrix argument is not used.
    void DebugRender(const KedoCamera* camera, const KedoMatrix& matrix, KedoColor colour) const override;

    // The world inverse inertia from the owner's current rotation.
    void UpdateInertiaMatrix();

    // World axes; kept as set, the steps only read it.
    const KedoVector3& GetForce() const { return mForce; }
    void SetForce(const KedoVector3& f) { mForce = f; }
    // Body axes.
    const KedoVector3& GetTorque() const { return mTorque; }
    void SetTorque(const KedoVector3& t) { mTorque = t; }
    // Principal inertia about the body's x, y and z axes.
    KedoVector3 GetInertia() const { return {mIxx, mIyy, mIzz}; }

private:
    void MakeImmovable();

    float mMass = 0.0f;
    float mMassInv = 0.0f;
    KedoVector3 mForce{0.0f, 0.0f, 0.0f};
    KedoVector3 mTorque{0.0f, 0.0f, 0.0f};
    float mIxx = 0.0f, mIyy = 0.0f, mIzz = 0.0f, mIMin = 0.0f;
    float mIxxInv = 0.0f, mIyyInv = 0.0f, mIzzInv = 0.0f, mIMinInv = 0.0f;
    // Euler coefficients (Iyy - Izz)/Ixx, (Izz - Ixx)/Iyy, (Ixx - Iyy)/Izz.
    float mK1 = 0.0f, mK2 = 0.0f, mK3 = 0.0f;
    KedoMatrix mInertiaInvWorld;
    KedoVector3 mVelocity{0.0f, 0.0f, 0.0f};
    KedoVector3 mAcceleration{0.0f, 0.0f, 0.0f};
    KedoVector3 mOmega{0.0f, 0.0f, 0.0f}; // body axes
    KedoVector3 mAlpha{0.0f, 0.0f, 0.0f};
    KedoVector3 mVelocityHalf{0.0f, 0.0f, 0.0f};
    KedoVector3 mOmegaHalf{0.0f, 0.0f, 0.0f};
};
