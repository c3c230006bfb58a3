// The behaviour every force power shares: the firing cycle (the trigger holds only on steps that
// bring a trigger message; a cooldown that an idle power cannot bank beyond 0; the cost checked and
// spent once per use; the start sound; the force effect on the weapon) and the running effect.
// Each power adds its own start, its active phase and what makes it idle.
#pragma once

#include "game/weapons/WeaponPhysics.h"

class ForceClass;
class ParticleEmitterDesc;
class ParticleEmitterObject;

class ForcePhysics : public WeaponPhysics {
public:
    KEDO_TYPE(ForcePhysics, WeaponPhysics)

    ForcePhysics(KedoObject* weaponObject, const ForceClass& c);
    ForcePhysics(const ForcePhysics& other, KedoObject* newObject);
    ~ForcePhysics() override;
    ForcePhysics& operator=(const ForcePhysics&) = delete;

    using WeaponPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void Kill() override;

    bool IsReady() const override { return mCooldown >= 0.0f; }
    float GetCooldown() const { return mCooldown; }
    ParticleEmitterObject* GetRunningEffect() const { return mRunningEffect; }
    // How many uses the power has started.
    int GetUses() const { return mUses; }

protected:
    // Steps 1 to 3 of the cycle: reads the trigger, runs the cooldown and, when the power is idle,
    // ready, held and affordable, starts a use. True when a use started on this step.
    bool Cycle(float dt, bool idle, float fireDelay);
    // A use, in order: the power's own start, the cost, the start sound, the force effect, the
    // power's after-effect.
    virtual void OwnStart() {}
    virtual void StartSounds() { PlaySound(WeaponClass::SOUND_START, PLAY_START, false, false); }
    virtual void ShowEffect() { ShowRunningEffect(KedoQuaternion()); }
    virtual void AfterEffect() {}
    virtual void CostFailed() {}
    // Makes the running effect on the weapon object's origin with the rotation, unless one runs.
    void ShowRunningEffect(const KedoQuaternion& rotation);
    // Stops, detaches and releases the running effect.
    void EndRunningEffect(bool fromManager);

    ParticleEmitterDesc* mForceEffect = nullptr;     // one reference
    ParticleEmitterObject* mRunningEffect = nullptr; // one reference
    float mCooldown = 0.0f;
    int mUses = 0;
};
