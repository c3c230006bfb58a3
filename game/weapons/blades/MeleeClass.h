// The class of blades (label "melee"): a weapon that makes no ordnance but hurts by touching. It
// reads the damage per second of contact, the factor on allies, the ammunition spent per second of
// swinging, the blade (a vector from the weapon object whose length is the reach), a hit effect
// and three sounds (hit, hit on a person, the idle hum), and gives its template a MeleePhysics.
#pragma once

#include "game/weapons/WeaponClass.h"

class ParticleEmitterDesc;
class SoundClass;

class MeleeClass : public WeaponClass {
public:
    KEDO_TYPE(MeleeClass, WeaponClass)

    // The AI asks the blade to be lined up only this close, whatever its reach.
    static constexpr float kLinedUpDistance = 100.0f;

    explicit MeleeClass(const char* label) : WeaponClass(label) {}
    MeleeClass(const char* name, const MeleeClass& prototype, const KedoFile& file);
    ~MeleeClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    bool AbleToHit(const GameObject* shooter, const KedoObject* target, const KedoVector3& from,
                   const KedoVector3& to) const override;
    bool IsLinedUp(const KedoVector3& aim, float distance, float toleranceX, float toleranceY) const override;

    float damageRate = 0.0f; // per second of contact
    float friendScale = 0.0f;
    float ammoRate = 0.0f; // per second of swinging
    KedoVector3 blade{0.0f, 0.0f, 1.0f};
    ParticleEmitterDesc* hitEmitter = nullptr; // one reference
    SoundClass* hitSound = nullptr;            // one reference each
    SoundClass* hitVrokSound = nullptr;
    SoundClass* idleSound = nullptr;
};

extern MeleeClass gMelee;
