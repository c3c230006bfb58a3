// The class of charge cannons (label "charge"): a cannon whose shot grows with the time its trigger
// is held. After the charge delay it starts charging, shows its charge effect at the fire point and
// plays its charge sound, climbs through up to six levels, each with its own ordnance, and fires
// the level reached when the trigger is let go or the last level is reached.
#pragma once

#include "game/weapons/CannonClass.h"

class SoundClass;

class ChargeClass : public CannonClass {
public:
    KEDO_TYPE(ChargeClass, CannonClass)

    static constexpr int kMaxLevels = 6;

    explicit ChargeClass(const char* label) : CannonClass(label) {}
    ChargeClass(const char* name, const ChargeClass& prototype, const KedoFile& file);
    ~ChargeClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    bool IsChargeWeapon() const override { return true; }

    ParticleEmitterDesc* GetChargeEffect() const { return mChargeEffect; }
    SoundClass* GetChargeSound() const { return mChargeSound; }

    int levelCount = 0;
    GameObjectClass* levelOrdnance[kMaxLevels] = {}; // owned by the class loader
    // The rumble of each level's shot. No key sets them.
    float levelForce[kMaxLevels] = {};
    // Seconds of charging, after the delay, that reach each level.
    float levelTime[kMaxLevels] = {};
    float chargeDelay = 0.0f;

private:
    ParticleEmitterDesc* mChargeEffect = nullptr; // one reference
    SoundClass* mChargeSound = nullptr;           // one reference
};

extern ChargeClass gCharge;
