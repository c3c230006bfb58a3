// The class of the ordinary shot (label "bullet"): flies straight at its forward speed, may go off
// near its target, and on its first contact damages, pushes and spins what it hit, then ends in its
// explosion class. The base of grenades, detonators, missiles and thrown ordnance.
#pragma once

#include "game/weapons/OrdnanceClass.h"

class BulletClass : public OrdnanceClass {
public:
    KEDO_TYPE(BulletClass, OrdnanceClass)

    explicit BulletClass(const char* label) : OrdnanceClass(label) {}
    BulletClass(const char* name, const BulletClass& prototype, const KedoFile& file);
    ~BulletClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    // The flight effect's own time value, so that a shot leaves the muzzle with its trail drawn.
    float GetPreSimulationTime() override;
    float GetVelocForward() const override { return velocForward; }

    ParticleEmitterDesc* GetDeflectEmitter() const { return mDeflectEmitter; }
    ParticleEmitterDesc* GetShieldedEmitter() const { return mShieldedEmitter; }

    float velocForward = 0.0f;
    float damageValue = 0.0f;
    float friendScale = 0.0f;
    float inheritRatio = 0.0f;
    float triggerRange = 0.0f;
    int triggerClosest = 1;
    GameObjectClass* detonateClass = nullptr; // owned by the class loader

private:
    ParticleEmitterDesc* mDeflectEmitter = nullptr;  // one reference
    ParticleEmitterDesc* mShieldedEmitter = nullptr; // one reference
};

extern BulletClass gBullet;
