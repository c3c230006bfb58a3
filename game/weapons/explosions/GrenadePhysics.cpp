/*
 * Gives a bullet its constant fall, set once by each constructor.
 */
#include "game/weapons/explosions/GrenadePhysics.h"

#include "game/weapons/explosions/GrenadeClass.h"

KEDO_TYPE_DEFINE(GrenadePhysics);

GrenadePhysics::GrenadePhysics(KedoObject* object, const KedoRigidBodyDesc& body, const GrenadeClass& cls)
    : BulletPhysics(object, body, cls), mGravityScale(cls.GetGravityScale()) {
    SetFall();
}

GrenadePhysics::GrenadePhysics(const GrenadePhysics& other, KedoObject* newObject)
    : BulletPhysics(other, newObject), mGravityScale(other.mGravityScale) {
    // A clone sets its force from its own scale and mass.
    SetFall();
}

void GrenadePhysics::SetFall() {
    // Multiplying by the mass makes the acceleration independent of it: a heavy grenade falls like
    // a light one.
    SetForce(GravityVector * (mGravityScale * GetMass()));
}

KedoTransform* GrenadePhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) GrenadePhysics(*this, owner);
}
