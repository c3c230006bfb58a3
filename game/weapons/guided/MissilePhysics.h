// The behaviour of a missile: each step it turns its nose towards its target's collision centre
// (no roll, at most its turn rate), adds a sinusoidal waver, and sets its velocity along its nose,
// speeding up or braking towards its cruising speed. Without a target it steers back to the last
// heading it had with one (its launch direction at first). Trigger, hits and explosion are the
// bullet's.
#pragma once

#include "game/weapons/BulletPhysics.h"

class MissileClass;

class MissilePhysics : public BulletPhysics {
public:
    KEDO_TYPE(MissilePhysics, BulletPhysics)

    MissilePhysics(KedoObject* object, const KedoRigidBodyDesc& body, const MissileClass& cls);
    MissilePhysics(const MissilePhysics& other, KedoObject* newObject);

    using BulletPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void ApplyDynamics(float dt) override;

    const KedoVector3& GetHeading() const { return mHeading; }

private:
    // The heading and the waver phases of a new missile, and its start speed along its nose.
    void Launch();

    float mStartSpeed = 0.0f;
    float mThrust = 0.0f;
    float mTurnRate = 0.0f;
    float mWaver = 0.0f;
    float mWaverRate = 0.0f;
    float mWaverRateVar = 0.0f;
    KedoVector3 mHeading{0.0f, 0.0f, 1.0f};
    float mPhase[2] = {0.0f, 0.0f};
};
