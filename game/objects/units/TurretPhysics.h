// The physics of a unit's turret part: a node that turns on its own towards the target its
// controller names, within yaw and pitch limits and at limited rates, and that the unit's weapons
// fire through. A turret does not move by dynamics: it answers every rigid-body question as an
// immovable body and only turns its node. A head turret leans towards its limits as the unit
// strafes; a levelling turret keeps its fire line level with the unit; a ground-speed turret
// sweeps its impact point across the ground at a limited speed.
#pragma once

#include <cstdint>

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoQuaternion.h"
#include "game/app/ControlChannels.h"
#include "game/objects/model/ImmovableBody.h"
#include "game/objects/model/Physics.h"
#include "game/objects/units/CraftClass.h"

class WeaponClass;

class TurretPhysics : public Physics {
public:
    KEDO_TYPE(TurretPhysics, Physics)

    // The input channels a turret reads; all others are dropped.
    enum : unsigned int {
        kChannelStrafe = ControlChannel::kStrafe,
        kChannelFire = ControlChannel::kTurretFire,
        kChannelTarget = ControlChannel::kTarget
    };

    TurretPhysics(KedoObject* node, const TurretDesc& desc, const GameObjectClass& cls);
    // The copy for a copied node: limits, flags, speeds, weapon class and fire frame; a fresh port,
    // the rest pose of the new node, angles 0, no target and no inputs.
    TurretPhysics(const TurretPhysics& other, KedoObject* node);
    ~TurretPhysics() override;
    TurretPhysics& operator=(const TurretPhysics&) = delete;

    // Releases the target.
    void Kill() override;
    using Physics::CreateClone;
    KedoTransform* CreateClone(KedoObject* node, bool side) override;
    // Reads the port, chooses the goal angles, turns towards them at the rates and poses the node.
    void ApplyDynamics(float dt) override;
    // The turret plays no sound of its own: the unit's physics plays the class's.
    void UpdateSounds() override {}

    KEDO_IMMOVABLE_BODY()

    // Poses the node for the current angles.
    virtual void ApplyAim(float dt);
    bool IsReady() const override { return true; }

    // Adds a fire point of a weapon that fires through this turret: the fire frame becomes the
    // running average of the fire points' orientations and of their fire lines' points nearest the
    // turret's origin, the muzzle offset the running average of their distances along the line.
    void AddFirePoint(KedoObject* firePoint);

    // Where a ground-speed turret aims this step: the barrel (world matrix w) meets the aim height
    // at a ground point g, which moves towards the aim point a at most `speed` × dt a step, the
    // far speed from 30 m on and the near speed closer.
    static KedoVector3 SweepAimPoint(const KedoMatrix& w, const KedoVector3& a, float nearSpeed,
                                     float farSpeed, float dt);

    // The trace text of a unit's turrets, in the order of its node tree, each
    // " turret <target seq or -> <yaw> <pitch> goal <yaw goal> <pitch goal>" (radians); its length.
    static int FormatTrace(const GameObject& unit, char* out, int size);

    float GetAimYaw() const { return mYaw; }
    float GetAimPitch() const { return mPitch; }
    void SetAngles(float yaw, float pitch) {
        mYaw = yaw;
        mPitch = pitch;
    }
    float GetYawMin() const { return mYawMin; }
    float GetYawMax() const { return mYawMax; }
    float GetYawRate() const { return mYawRate; }
    float GetPitchMin() const { return mPitchMin; }
    float GetPitchMax() const { return mPitchMax; }
    float GetPitchRate() const { return mPitchRate; }
    float GetNearGroundSpeed() const { return mNearGroundSpeed; }
    float GetFarGroundSpeed() const { return mFarGroundSpeed; }
    bool AimsAtTarget() const { return mAimsAtTarget != 0; }
    bool IsGroundSpeed() const { return mGroundSpeed != 0; }
    KedoObject* GetTarget() const { return mTarget; }
    float GetStrafeInput() const { return mStrafeInput; }
    bool GetFireFlag() const { return mFire != 0; }
    int GetFirePointCount() const { return mFirePointCount; }
    const KedoQuaternion& GetFireRotation() const { return mFireRotation; }
    const KedoVector3& GetFireOrigin() const { return mFireOrigin; }
    const KedoVector3& GetMuzzleOffset() const { return mMuzzleOffset; }
    const KedoMatrix& GetRestMatrix() const { return mRestMatrix; }

    GameObject* ownerUnit = nullptr;          // the unit the turret belongs to, set by the builder
    bool strafe = false;                      // the head flag: leans with the unit's strafing
    bool leveling = false;                    // keeps the fire line level with the unit
    const WeaponClass* weaponClass = nullptr; // the first weapon firing through it, or null

protected:
    // The target, once it died, turned invisible or exploded, is let go.
    void DropLostTarget();
    // The goal angles of this step (clamped to the limits, head lean applied), then the turn.
    void Turn(float dt);
    void SetRestMatrix(const KedoMatrix& m) { mRestMatrix = m; }
    void SetLimits(float yawMin, float yawMax, float pitchMin, float pitchMax) {
        mYawMin = yawMin;
        mYawMax = yawMax;
        mPitchMin = pitchMin;
        mPitchMax = pitchMax;
    }

private:
    void ReadPort();
    void SetTarget(KedoObject* target);
    // The fire frame carried to where the fire origin now is, in the rest pose's axes, placed by
    // the turret node's parent relative to `relativeTo` (world when null).
    KedoMatrix FireChain(const KedoObject* relativeTo) const;
    void GoalTowardsTarget(float dt, float& yawGoal, float& pitchGoal) const;
    // The turn of the present angles; the pose of one step and the fire line of the next ask for the
    // same angles, so it is worked out once for each pair (compared bit for bit), its inverse when
    // first asked for.
    const KedoMatrix& AimMatrix() const;
    const KedoMatrix& AimInverse() const;

    float mStrafeInput = 0.0f;
    unsigned char mFire = 0;
    KedoObject* mTarget = nullptr; // one reference
    float mYawMin, mYawMax, mYawRate;
    float mPitchMin, mPitchMax, mPitchRate;
    unsigned char mAimsAtTarget;
    unsigned char mGroundSpeed;
    float mNearGroundSpeed;
    float mFarGroundSpeed;
    KedoQuaternion mFireRotation;
    KedoVector3 mFireOrigin{0.0f, 0.0f, 0.0f};
    KedoVector3 mMuzzleOffset{0.0f, 0.0f, 0.0f};
    int mFirePointCount = 0;
    // KedoMatrix(mFireRotation, mFireOrigin), kept with them.
    KedoMatrix mFireMatrix{mFireRotation, mFireOrigin};
    KedoMatrix mRestMatrix;
    float mYaw = 0.0f;
    float mPitch = 0.0f;
    // The goal of the last turn, within the limits; what a trace shows the turret turning towards.
    float mYawGoal = 0.0f;
    float mPitchGoal = 0.0f;
    // AimMatrix's answer, the bits of the angles it is for, and whether it and its inverse are held.
    mutable KedoMatrix mAim;
    mutable KedoMatrix mAimInverse;
    mutable uint32_t mAimPitchBits = 0;
    mutable uint32_t mAimYawBits = 0;
    mutable bool mAimHeld = false;
    mutable bool mAimInverseHeld = false;
};
