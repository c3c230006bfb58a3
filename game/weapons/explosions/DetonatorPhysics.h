// The behaviour of a detonator: each step it reads the trigger of its shooter's weapon group (its
// channel) and goes off on a fresh press; the press that threw it, still held, does not count. It
// vanishes without going off when its shooter is gone, and contacts leave it alone.
#pragma once

#include "game/weapons/explosions/GrenadePhysics.h"

class DetonatorClass;

class DetonatorPhysics : public GrenadePhysics {
public:
    KEDO_TYPE(DetonatorPhysics, GrenadePhysics)

    DetonatorPhysics(KedoObject* object, const KedoRigidBodyDesc& body, const DetonatorClass& cls);
    DetonatorPhysics(const DetonatorPhysics& other, KedoObject* newObject);

    using GrenadePhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void ApplyDynamics(float dt) override;
    using GrenadePhysics::CollisionCallBack;
    void CollisionCallBack(KedoTransform*, float, const KedoVector3&, const KedoVector3&) override {}
    int GetChannel() const override { return mChannel; }
    void SetChannel(int channel) override { mChannel = channel; }

    // Whether the trigger of the channel's group is held on the pad that drives the shooter; no
    // pad outside 0 to 3 is ever read.
    static bool IsPressed(const GameObject* shooter, int channel);

private:
    int mPressedBefore = 1;
    int mChannel = 0;
};
