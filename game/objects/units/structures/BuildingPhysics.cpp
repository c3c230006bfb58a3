/*
 * Gives each placed building a skeleton of its own and steps its scripted animation. The class's
 * template holds an unbound skeleton; cloning it copies that skeleton, binds the copy to the new
 * owner and starts the animation. Each step then reads the port before animating, so a request can
 * act in the step it arrives.
 */
#include "game/objects/units/structures/BuildingPhysics.h"

#include "engine/scene/skeleton/KedoSkeleton.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/units/structures/BuildingClass.h"

KEDO_TYPE_DEFINE(BuildingPhysics);

BuildingPhysics::BuildingPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const BuildingClass& cls)
    : Physics(owner, desc, cls), mGeometryScale(cls.GetGeometryScale()),
      mAnimation(cls.animLoop, cls.animSpawn, 1.0f) {
    if (cls.skeleton) mSkeleton = new (true) KedoSkeleton(*cls.skeleton);
}

BuildingPhysics::BuildingPhysics(const BuildingPhysics& other, KedoObject* owner)
    : Physics(other, owner), mGeometryScale(other.mGeometryScale),
      mAnimation(other.mAnimation.loopAnimation, other.mAnimation.spawnAnimation, 1.0f) {
    if (!other.mSkeleton) return;
    mSkeleton = new (true) KedoSkeleton(*other.mSkeleton);
    // Without an owner there are no nodes to bind, so the copy keeps its skeleton but starts no
    // animation.
    if (!owner) return;
    mSkeleton->AttachObject(owner);
    auto& animations = const_cast<GameObjectClass*>(GetClass())->GetAnimations();
    mAnimation.Start(*mSkeleton, mSkeleton->GetPrimaryChannel(), animations, mGeometryScale);
}

BuildingPhysics::~BuildingPhysics() {
    if (mSkeleton) mSkeleton->Release();
}

KedoTransform* BuildingPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) BuildingPhysics(*this, owner);
}

void BuildingPhysics::ApplyDynamics(float dt) {
    mAnimation.ReadPort(GetInputPort());
    if (mSkeleton) {
        auto& animations = const_cast<GameObjectClass*>(GetClass())->GetAnimations();
        // Below priority 2 the step still runs, but requests read from the port wait.
        mAnimation.Step(*mSkeleton, mSkeleton->GetPrimaryChannel(), animations, mGeometryScale, dt,
                        PhysicsManager::sCurrentPrio == 2);
    }
    UpdateSounds();
}

void BuildingPhysics::CollisionCallBack(KedoTransform*, float impulse, const KedoVector3&,
                                        const KedoVector3&) {
    // Written as a negation so that an impulse that is not a number is dropped too.
    if (!(impulse > kDamageImpulse)) return;
    if (StatusData* status = StatusData::Get(GetOwner())) status->ApplyDamage(impulse / kDamageImpulse);
}
