// The physics of buildings: an immovable body that takes damage only from very hard impacts and
// plays a skeleton animation that mission scripts can change (see ScriptedAnimation). Nothing is
// integrated: a building never moves.
#pragma once

#include "game/objects/model/ImmovableBody.h"
#include "game/objects/model/Physics.h"
#include "game/objects/units/structures/ScriptedAnimation.h"

class BuildingClass;
class KedoSkeleton;

class BuildingPhysics : public Physics {
public:
    KEDO_TYPE(BuildingPhysics, Physics)

    // Impacts up to this much do nothing; above it each multiple is one point of damage.
    static constexpr float kDamageImpulse = 262144.0f;

    BuildingPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const BuildingClass& cls);
    // The copy for a placed building: its own skeleton bound to it, showing its first pose at once.
    BuildingPhysics(const BuildingPhysics& other, KedoObject* owner);
    ~BuildingPhysics() override;
    BuildingPhysics& operator=(const BuildingPhysics&) = delete;

    using Physics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    // The scripted animation, then the sounds.
    void ApplyDynamics(float dt) override;

    KEDO_IMMOVABLE_BODY()
    float GetNormalRestitution() override { return 0.2f; }
    float GetTangentRestitution() override { return 1.0f; }
    using Physics::CollisionCallBack;
    void CollisionCallBack(KedoTransform* other, float impulse, const KedoVector3& point,
                           const KedoVector3& normal) override;

    KedoSkeleton* GetSkeleton() const { return mSkeleton; }
    const ScriptedAnimation& GetAnimation() const { return mAnimation; }

private:
    float mGeometryScale;
    KedoSkeleton* mSkeleton = nullptr; // owned
    ScriptedAnimation mAnimation;
};
