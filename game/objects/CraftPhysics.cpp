/*
 * Gives craft their own physics type on top of Physics. Stepping, sounds and killing go straight
 * to the base, while collision callbacks and hits have no effect here.
 */
#include "game/objects/CraftPhysics.h"

#include "game/objects/CraftClass.h"
#include "game/objects/GameObject.h"

KEDO_TYPE_DEFINE(CraftPhysics);

CraftPhysics::CraftPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const CraftClass& cls)
    : Physics(owner, desc, cls) {}

CraftPhysics::CraftPhysics(const CraftPhysics& other, KedoObject* owner) : Physics(other, owner) {}

CraftPhysics::~CraftPhysics() = default;

void CraftPhysics::Kill() {
    Physics::Kill();
}

KedoTransform* CraftPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) CraftPhysics(*this, owner);
}

const CraftClass& CraftPhysics::GetCraftClass() const {
    // The cast is unchecked; it relies on the constructor accepting nothing but a CraftClass,
    // which a clone takes over from its source.
    return static_cast<const CraftClass&>(*GetClass());
}

void CraftPhysics::ApplyDynamics(float dt) {
    Physics::ApplyDynamics(dt);
}

void CraftPhysics::ApplyKinematics(float dt) {
    Physics::ApplyKinematics(dt);
}

void CraftPhysics::CollisionCallBack(KedoTransform*, float, const KedoVector3&, const KedoVector3&) {}

void CraftPhysics::UpdateSounds() {
    Physics::UpdateSounds();
}

void CraftPhysics::ApplyHit(const KedoVector3&, const KedoVector3&, float) {}
