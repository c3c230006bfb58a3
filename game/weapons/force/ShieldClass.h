// The class of the shield power (label "shield"): a use makes the unit invincible for "shieldTime"
// seconds, with a looping sound and an effect on the unit.
#pragma once

#include "game/weapons/force/ForceClass.h"

class ShieldClass : public ForceClass {
public:
    KEDO_TYPE(ShieldClass, ForceClass)

    explicit ShieldClass(const char* label) : ForceClass(label) {}
    ShieldClass(const char* name, const ShieldClass& prototype, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;

    float fireDelay = 0.0f;
    float shieldTime = 0.0f;
};

extern ShieldClass gShield;
