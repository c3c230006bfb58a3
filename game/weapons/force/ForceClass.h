// The class of force powers (label "force"): weapons whose shot is an effect around the unit. It adds
// the force effect ("effectEmitterFile") to the weapon keys; the powers (push, warp, confuse,
// shield) build on it. A plain "force" weapon never fires.
#pragma once

#include "game/weapons/WeaponClass.h"

class ParticleEmitterDesc;

class ForceClass : public WeaponClass {
public:
    KEDO_TYPE(ForceClass, WeaponClass)

    explicit ForceClass(const char* label);
    ForceClass(const char* name, const ForceClass& prototype, const KedoFile& file);
    ~ForceClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;

    ParticleEmitterDesc* forceEffect = nullptr; // one reference
};

extern ForceClass gForce;
