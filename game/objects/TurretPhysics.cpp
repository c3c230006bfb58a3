/*
 * Builds a turret's physics from its description, or as a copy for another owner, and collects its
 * fire points up to a fixed limit.
 */
#include "game/objects/TurretPhysics.h"

KEDO_TYPE_DEFINE(TurretPhysics);

TurretPhysics::TurretPhysics(KedoObject* node, const TurretDesc& desc, const GameObjectClass& cls)
    : Physics(node, KedoRigidBodyDesc{1.0f}, cls, PORT_TURRET), mDesc(desc) {}

// ownerUnit and the fire points are not carried over: the copy starts with a null unit and an
// empty list from the member initialisers.
TurretPhysics::TurretPhysics(const TurretPhysics& other, KedoObject* owner)
    : Physics(other, owner), strafe(other.strafe), leveling(other.leveling), weaponClass(other.weaponClass),
      mDesc(other.mDesc) {}

KedoTransform* TurretPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) TurretPhysics(*this, owner);
}

void TurretPhysics::AddFirePoint(KedoObject* point) {
    if (mFirePointCount < kMaxFirePoints) mFirePoints[mFirePointCount++] = point;
}
