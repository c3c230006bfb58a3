// The behaviour of a thrown object. Each step it finds its thrower by the owner sequence (and is
// removed when the thrower is gone), reads the throwing trigger and the turning stick of the pad
// that drives the thrower, and steers by force: out along the line from the thrower while its life
// lasts, back toward where the thrower will be once it has run out (or once it moves back), held
// 2.5 above the ground, sideways by the stick, slowing as it arrives. Within 2 units of its thrower
// on the way back it is caught. A unit it touches is cut on every contact; a shielded one, or one
// deflecting from the front, lets it fly on.
#pragma once

#include "game/weapons/BulletPhysics.h"

class ThrownClass;

class ThrownPhysics : public BulletPhysics {
public:
    KEDO_TYPE(ThrownPhysics, BulletPhysics)

    // Within this squared horizontal distance of its thrower the object is home.
    static constexpr float kCatchRange2 = 4.0f;
    static constexpr float kHoverHeight = 2.5f;
    static constexpr float kGroundProbe = 1024.0f;

    // The pad state a thrown object reads: the thrower's pad when a local player drives it; a
    // computer-driven thrower gives its blade no stick and no buttons.
    struct Controls {
        float steer = 0.0f;
        bool buttons[3] = {false, false, false};
    };
    static Controls ReadControls(const GameObject* thrower);

    ThrownPhysics(KedoObject* object, const KedoRigidBodyDesc& body, const ThrownClass& c);
    ThrownPhysics(const ThrownPhysics& other, KedoObject* newObject);

    using BulletPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void ApplyDynamics(float dt) override;
    using BulletPhysics::CollisionCallBack;
    void CollisionCallBack(KedoTransform* other, float impulse, const KedoVector3& point,
                           const KedoVector3& normal) override;
    int GetChannel() const override { return mChannel; }
    void SetChannel(int channel) override { mChannel = channel; }

private:
    float mLifeMin = 0.0f;
    float mReturnTime = 3.4028235e38f;
    float mTurnSpeed = 0.0f;
    float mSeekSpeed = 0.0f;
    float mSpinRate = 0.0f;
    int mChannel = 0;
};
