// The class of tractor weapons (label "tractor"): a beam like the stream's that does no harm but
// pins what it touches where it first caught it, for as long as the beam stays on it. It spends
// ammunition per second and aims as the stream does.
#pragma once

#include "game/weapons/WeaponClass.h"

class ParticleEmitterDesc;

class TractorClass : public WeaponClass {
public:
    KEDO_TYPE(TractorClass, WeaponClass)

    explicit TractorClass(const char* label) : WeaponClass(label) {}
    TractorClass(const char* name, const TractorClass& prototype, const KedoFile& file);
    ~TractorClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    bool AbleToHit(const GameObject* shooter, const KedoObject* target, const KedoVector3& from,
                   const KedoVector3& to) const override;
    bool IsLinedUp(const KedoVector3& aimPoint, float spare, float toleranceX,
                   float toleranceY) const override;

    float tractorCost = 0.0f;                   // ammunition per second
    ParticleEmitterDesc* effectStart = nullptr; // one reference each
    ParticleEmitterDesc* effectStream = nullptr;
    ParticleEmitterDesc* effectEnd = nullptr;
};

extern TractorClass gTractor;
