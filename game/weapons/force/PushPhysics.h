// The behaviour of the push power: a use fires for its life span; on every step of it the objects
// within the current radius and cone that the weapon can see are kicked away from it, spun and
// damaged by the values interpolated between centre and edge, scaled by what they are (organic or
// not, friend or foe), and a bolt of particles runs to each.
#pragma once

#include "game/objects/model/RayFan.h"
#include "game/weapons/force/ForcePhysics.h"

#include <vector>

class PushClass;
class SoundController;

class PushPhysics : public ForcePhysics {
public:
    KEDO_TYPE(PushPhysics, ForcePhysics)

    static constexpr int kMaxCandidates = 1024;

    // A value at elapsed time t is start + rate × t.
    struct Linear {
        float start = 0.0f;
        float rate = 0.0f;
        float At(float t) const { return start + rate * t; }
    };

    PushPhysics(KedoObject* weaponObject, const PushClass& c);
    PushPhysics(const PushPhysics& other, KedoObject* newObject);
    ~PushPhysics() override;

    using ForcePhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void ApplyDynamics(float dt) override;
    bool IsFiring() const override { return mFiring; }

    // One step of the push's effect from the origin along the direction.
    void ApplyPush(float dt, const KedoVector3& origin, const KedoVector3& direction);

    float GetElapsed() const { return mElapsed; }
    float GetRadius() const { return mRadius.At(mElapsed); }
    // How many objects the last step struck.
    int GetStruck() const { return mStruck; }

private:
    void OwnStart() override;
    void ShowEffect() override;
    void CostFailed() override;
    void Bolt(const KedoVector3& origin, const KedoVector3& n, float dist);

    ParticleEmitterDesc* mBoltEffect = nullptr; // one reference
    float mFireDelay = 0.0f;
    float mLifeSpan = 0.0f;
    Linear mRadius, mAngle, mDamageCenter, mDamageEdge, mPushCenter, mPushEdge, mShakeCenter, mShakeEdge;
    float mFriendScale = 0.0f;
    float mOrganicScale = 1.0f;
    float mInorganicScale = 1.0f;
    bool mAimRoot = true;
    bool mFiring = false;
    float mElapsed = 0.0f;
    SoundController* mEmptySound = nullptr; // one reference
    int mStruck = 0;
    std::vector<const KedoObject*> mTraced; // struck in this use, for the event trace
    // The line-of-sight rays of one step all start at the weapon: gathered once a step.
    RayFan mSight;
};
