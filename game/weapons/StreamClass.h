// The class of stream weapons (label "stream"): a weapon that fires a continuous beam instead of
// shots. While its trigger is held it charges, then burns along a ray from each fire point,
// damaging what the ray meets at a rate per second and spending ammunition per second; a minimum
// and a maximum beam time bound each beam. Its aiming answers are also the tractor's.
#pragma once

#include "game/weapons/WeaponClass.h"

class ParticleEmitterDesc;
class Sound;

class StreamClass : public WeaponClass {
public:
    KEDO_TYPE(StreamClass, WeaponClass)

    explicit StreamClass(const char* label) : WeaponClass(label) {}
    StreamClass(const char* name, const StreamClass& prototype, const KedoFile& file);
    ~StreamClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    bool AbleToHit(const GameObject* shooter, const KedoObject* target, const KedoVector3& from,
                   const KedoVector3& to) const override;
    bool IsLinedUp(const KedoVector3& aimPoint, float spare, float toleranceX,
                   float toleranceY) const override;
    bool IsChargeWeapon() const override { return chargeTime > 0.0001f; }

    // A beam of the range reaches the target from `from` towards `to`: within the range on the
    // ground plane and with the target's root the first thing on the way.
    static bool BeamReaches(float range, const GameObject* shooter, const KedoObject* target,
                            const KedoVector3& from, const KedoVector3& to);
    // The aim point lies ahead within the tolerances.
    static bool BeamLinedUp(const KedoVector3& aimPoint, float toleranceX, float toleranceY);
    // Reads an effect key over the held description: a key that converts replaces it.
    static void ReadEffect(const KedoFile& file, const char* key, ParticleEmitterDesc*& effect);

    float damageValue = 0.0f; // per second
    float friendScale = 0.0f;
    float streamCost = 0.0f; // ammunition per second
    float chargeTime = 0.0f;
    float minTime = -3.4028235e38f;
    float maxTime = 3.4028235e38f;
    ParticleEmitterDesc* effectCharge = nullptr; // one reference each
    ParticleEmitterDesc* effectStart = nullptr;
    ParticleEmitterDesc* effectStream = nullptr;
    ParticleEmitterDesc* effectEnd = nullptr;
    Sound* hitTerrainSound = nullptr; // one reference each
    Sound* hitObjectSound = nullptr;
};

extern StreamClass gStream;
