// The behaviour of the shield power: a use raises the protected flag of the unit's status data for
// the shield time (no damage gets through while it is up) and lowers it on the step the time runs
// out, or when the power is removed; the other protections of the unit are left alone.
#pragma once

#include "game/weapons/force/ForcePhysics.h"

class ShieldClass;

class ShieldPhysics : public ForcePhysics {
public:
    KEDO_TYPE(ShieldPhysics, ForcePhysics)

    ShieldPhysics(KedoObject* weaponObject, const ShieldClass& c);
    ShieldPhysics(const ShieldPhysics& other, KedoObject* newObject);

    using ForcePhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void Kill() override;
    void ApplyDynamics(float dt) override;

    float GetShieldLeft() const { return mLeft; }

private:
    void OwnStart() override;
    void StartSounds() override;
    void ShowEffect() override;

    float mFireDelay = 0.0f;
    float mShieldTime = 0.0f;
    float mLeft = 0.0f;
};
