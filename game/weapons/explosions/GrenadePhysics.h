// The behaviour of a grenade: a bullet under a constant downward force of its gravity scale times
// its mass, which nothing clears, so it accelerates at 9.8 m/s² times the scale its whole flight.
#pragma once

#include "game/weapons/BulletPhysics.h"

class GrenadeClass;

class GrenadePhysics : public BulletPhysics {
public:
    KEDO_TYPE(GrenadePhysics, BulletPhysics)

    GrenadePhysics(KedoObject* object, const KedoRigidBodyDesc& body, const GrenadeClass& cls);
    GrenadePhysics(const GrenadePhysics& other, KedoObject* newObject);

    using BulletPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;

    float GetGravityScale() const { return mGravityScale; }

private:
    void SetFall();

    float mGravityScale = 1.0f;
};
