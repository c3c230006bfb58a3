// The physics of stationary units: a craft that answers every rigid-body question as an immovable
// body, takes collision damage at the default scale, and plays a script-controlled animation on
// its skeleton's primary channel as a building does. The craft controls are never read.
#pragma once

#include "game/objects/model/ImmovableBody.h"
#include "game/objects/units/CraftPhysics.h"
#include "game/objects/units/structures/ScriptedAnimation.h"

class StationaryClass;

class StationaryPhysics : public CraftPhysics {
public:
    KEDO_TYPE(StationaryPhysics, CraftPhysics)

    // Damage from an impulse i is this × i² − 1 whatever the class's collision scale.
    static constexpr float kCollisionScale = 0.0025f;

    StationaryPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const StationaryClass& cls);
    // The copy for a placed unit shows its first pose at once.
    StationaryPhysics(const StationaryPhysics& other, KedoObject* owner);

    using CraftPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    // The scripted animation and the status data's regeneration; no integration, sounds or effects.
    void ApplyDynamics(float dt) override;

    KEDO_IMMOVABLE_BODY()
    float GetNormalRestitution() override { return 0.2f; }
    float GetTangentRestitution() override { return 1.0f; }
    using CraftPhysics::CollisionCallBack;
    void CollisionCallBack(KedoTransform* other, float impulse, const KedoVector3& point,
                           const KedoVector3& normal) override;

    const ScriptedAnimation& GetAnimation() const { return mAnimation; }

private:
    // The spawn animation is selected at this rate and holds its first frame until a script sends
    // a rate of its own.
    static constexpr float kInitialRateFactor = 0.0f;

    ScriptedAnimation mAnimation;
};
