// The behaviour of a charge cannon: it turns a held trigger into a charge and the charge into one
// trigger pulse for the cannon underneath, at the moment the trigger is let go or the last level is
// reached, with the ordnance of the level reached. For a unit a local player drives, the charge
// shows on the special-ammunition gauge.
#pragma once

#include "game/weapons/CannonPhysics.h"
#include "game/weapons/guided/ChargeClass.h"

class SoundObject;
class StatusData;

class ChargePhysics : public CannonPhysics {
public:
    KEDO_TYPE(ChargePhysics, CannonPhysics)

    ChargePhysics(KedoObject* object, const KedoRigidBodyDesc& body, const ChargeClass& cls);
    // Levels, delay, effect, the charge running and a clone of the sound; not holding, no effect
    // object, the trigger released.
    ChargePhysics(const ChargePhysics& other, KedoObject* owner);
    ~ChargePhysics() override;

    using CannonPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void Kill() override;
    void ApplyDynamics(float dt) override;

    // Starts, advances or ends the charge; true asks the cannon to fire now.
    bool UpdateCharge(bool charge);

    bool IsCharging() const { return mCharging; }
    ParticleEmitterObject* GetChargeEffectObject() const { return mChargeEffectObject; }
    SoundObject* GetChargeSound() const { return mChargeSound; }

private:
    bool EndCharge();
    void StopChargeEffect();
    // The status data of the owning unit when a local player drives it: the gauge the charge shows on.
    StatusData* PlayersGauge() const;

    int mLevelCount = 0;
    GameObjectClass* mLevelOrdnance[ChargeClass::kMaxLevels] = {};
    float mLevelForce[ChargeClass::kMaxLevels] = {};
    float mLevelTime[ChargeClass::kMaxLevels] = {};
    bool mCharging = false;
    float mChargeStart = 0.0f;
    bool mHolding = false;
    float mPressTime = 0.0f;
    float mChargeDelay = 0.0f;
    bool mChargeTrigger = false;
    ParticleEmitterDesc* mChargeEffect = nullptr;         // one reference
    ParticleEmitterObject* mChargeEffectObject = nullptr; // one reference
    SoundObject* mChargeSound = nullptr;                  // one reference
};
