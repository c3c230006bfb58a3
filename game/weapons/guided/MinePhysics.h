// The behaviour of a mine: every step it scans for the nearest enemy in range (an enemy a local
// player drives is taken first), hovers on a damped spring at its set height along the ground's
// normal, turns its up axis towards that normal, and drifts over the ground towards its target.
// It goes off when the target comes inside its trigger range (or, with "triggerClosest", at the
// closest approach inside it) or when an enemy with status data touches it.
#pragma once

#include "game/weapons/OrdnancePhysics.h"

class MineClass;

class MinePhysics : public OrdnancePhysics {
public:
    KEDO_TYPE(MinePhysics, OrdnancePhysics)

    // The most objects one scan looks at.
    static constexpr int kMaxCandidates = 128;

    MinePhysics(KedoObject* object, const KedoRigidBodyDesc& body, const MineClass& cls);
    MinePhysics(const MinePhysics& other, KedoObject* newObject);

    using OrdnancePhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void ApplyDynamics(float dt) override;
    using OrdnancePhysics::CollisionCallBack;
    void CollisionCallBack(KedoTransform* other, float, const KedoVector3&, const KedoVector3&) override;
    void ApplyDamageMultiplier(float factor) override { mDamage *= factor; }

    // The scan: the target becomes the chosen enemy, or none.
    void UpdateTarget();
    // The choice of the scan among objects in the order listed: the first enemy a local player
    // drives replaces any computer-driven choice; after that the nearest enemy inside the scan
    // range wins. Null when none qualifies.
    GameObject* ChooseTarget(KedoObject* const* candidates, int count) const;

    float GetAltitudeFraction() const { return mAltitudeFraction; }
    bool IsTriggered() const { return mTriggered; }
    float GetSignedTriggerRange() const { return mTriggerRange; }

private:
    // The share of the way from the set altitude to the maximum altitude, 0 to 1.
    float AltitudeFraction(float height) const;
    void Detonate();

    float mGravityScale = 0.0f;
    float mSetAltitude = 0.0f;
    float mMaxAltitude = 0.0f;
    float mSpring = 0.0f;
    float mDamping = 0.0f;
    float mAlignment = 0.0f;
    float mAlignmentDamping = 0.0f;
    float mForwardSpeed = 0.0f;
    float mThrust = 0.0f;
    float mDamage = 0.0f;
    float mScanRange = 0.0f;
    float mTriggerRange = 0.0f; // negative: at the closest approach
    GameObjectClass* mDetonateClass = nullptr;
    float mAltitudeFraction = 0.0f;
    bool mTriggered = false;
};
