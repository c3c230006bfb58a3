// The behaviour of a stream weapon. While the trigger flag is set it charges for the charge time
// (the stream timer runs from minus the charge time up to 0), then every step casts the beam from
// each fire point and damages what it meets, spending ammunition per second while the beam is
// live. The flag keeps the last trigger state received; the minimum time holds it set once a
// charge has begun, the maximum time, a missing status record or too little ammunition clear it.
#pragma once

#include "game/weapons/StreamBeam.h"
#include "game/weapons/WeaponPhysics.h"

class Sound;
class SoundController;
class StreamClass;

class StreamPhysics : public WeaponPhysics {
public:
    KEDO_TYPE(StreamPhysics, WeaponPhysics)

    StreamPhysics(KedoObject* weaponObject, const StreamClass& cls);
    StreamPhysics(const StreamPhysics& other, KedoObject* owner);
    ~StreamPhysics() override;
    StreamPhysics& operator=(const StreamPhysics&) = delete;

    using WeaponPhysics::CreateClone;
    KedoTransform* CreateClone(KedoObject* owner, bool side) override;
    void Kill() override;
    void ApplyDynamics(float dt) override;
    void SetRecoilPort(int firePoint, MessagePort* port) override { mBeam.SetRecoilPort(firePoint, port); }

    float GetStreamTimer() const { return mTimer; }
    const StreamBeam& GetBeam() const { return mBeam; }
    ParticleEmitterObject* GetChargeEmitter(int i) const { return mCharge[i]; }
    SoundController* GetHitSound() const { return mHitSound; }

    float damageValue = 0.0f;
    float friendScale = 0.0f;
    float streamCost = 0.0f;
    float range = 0.0f;
    float chargeTime = 0.0f;
    float minTime = 0.0f;
    float maxTime = 0.0f;

private:
    void BeamOff();
    void Damage(const StreamBeam::Cast& cast, float dt);

    StreamBeam mBeam;
    float mTimer = 0.0f;
    ParticleEmitterDesc* mChargeEffect = nullptr; // one reference
    ParticleEmitterObject* mCharge[kMaxFirePoints] = {};
    Sound* mHitTerrainSound = nullptr; // one reference each
    Sound* mHitObjectSound = nullptr;
    SoundController* mHitSound = nullptr; // one reference
};
