// The class of pull weapons (label "pull"): a weapon that draws the first player's unit towards
// itself while that unit is within 30 units on the ground plane, lifts it when it is far below,
// sways it and hurts it while it is at about the weapon's height. No cost, sound or effect.
#pragma once

#include "game/weapons/WeaponClass.h"

class PullClass : public WeaponClass {
public:
    KEDO_TYPE(PullClass, WeaponClass)

    explicit PullClass(const char* label) : WeaponClass(label) {}
    PullClass(const char* name, const PullClass& prototype, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;

    float damageRate = 0.0f; // per second
    float damageDist = 10.0f;
    float riseFactor = 0.0f;
};

extern PullClass gPull;
