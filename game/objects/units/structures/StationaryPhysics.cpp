/*
 * Steps a stationary unit as a craft that only plays its scripted animation and updates its
 * status. CreateClone copies the class's template for a placed unit, and that copy starts its
 * animation; later steps drain the input port into mAnimation before stepping the channel. A
 * collision turns its impulse into hull or shield damage and, for a player's unit, a force on that
 * player's pad.
 */
#include "game/objects/units/structures/StationaryPhysics.h"

#include <algorithm>

#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "game/app/PlayerPad.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/units/structures/StationaryClass.h"
#include "platform/input/Input.h"

KEDO_TYPE_DEFINE(StationaryPhysics);

StationaryPhysics::StationaryPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc,
                                     const StationaryClass& cls)
    : CraftPhysics(owner, desc, cls), mAnimation(cls.animLoop, cls.animSpawn, kInitialRateFactor) {}

StationaryPhysics::StationaryPhysics(const StationaryPhysics& other, KedoObject* owner)
    : CraftPhysics(other, owner),
      mAnimation(other.mAnimation.loopAnimation, other.mAnimation.spawnAnimation, kInitialRateFactor) {
    if (!skeleton || !owner) return;
    auto& animations = const_cast<GameObjectClass*>(GetClass())->GetAnimations();
    mAnimation.Start(*skeleton, skeleton->GetPrimaryChannel(), animations, geometryScale);
}

KedoTransform* StationaryPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) StationaryPhysics(*this, owner);
}

void StationaryPhysics::ApplyDynamics(float dt) {
    // Emptied even without a skeleton or at lower priority, so messages do not pile up; a request
    // read now waits in mAnimation for the next step at priority 2.
    mAnimation.ReadPort(GetInputPort());
    if (skeleton) {
        auto& animations = const_cast<GameObjectClass*>(GetClass())->GetAnimations();
        mAnimation.Step(*skeleton, skeleton->GetPrimaryChannel(), animations, geometryScale, dt,
                        PhysicsManager::sCurrentPrio == 2);
    }
    if (StatusData* status = StatusData::Get(GetOwner())) status->Update(dt);
}

void StationaryPhysics::CollisionCallBack(KedoTransform*, float impulse, const KedoVector3&,
                                          const KedoVector3&) {
    const float damage = kCollisionScale * impulse * impulse - 1.0f;
    // Impulses up to about 20 do nothing: 0.0025 × 20² − 1 is 0. Written as a negation so that a
    // NaN also returns here.
    if (!(damage > 0.0f)) return;
    StatusData* status = StatusData::Get(GetOwner());
    if (status) status->ApplyDamage(damage);
    const auto* self = KedoCast<GameObject>(GetOwner());
    const int player = self ? self->GetPlayerIndex() : -1;
    if (player < 0) return;
    const float toughness = status ? status->maxHull + status->maxShield : 0.0f;
    // Full strength comes at a tenth of hull plus shield: damage 3 against 100 gives 0.3, and 10
    // or more gives 1. A unit without status data or with no toughness gets 1, which also avoids a
    // division by zero.
    const float strength = toughness > 0.0f ? std::min(10.0f * damage / toughness, 1.0f) : 1.0f;
    Input::StartForce(PlayerPad::Of(player), strength, true);
}
