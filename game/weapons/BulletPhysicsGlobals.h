// What all bullets share: the dirt spray started where a bullet hits the ground, and the impact
// sounds still playing after their bullets ended, reaped once a frame after the simulation.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/core/KedoRef.h"

class ParticleEmitterDesc;
class SoundController;

// One impact sound that outlives its bullet.
class BulletImpactSound : public KedoRef {
public:
    explicit BulletImpactSound(SoundController* controller) : controller(controller) {}
    ~BulletImpactSound() override;
    BulletImpactSound(const BulletImpactSound&) = delete;
    BulletImpactSound& operator=(const BulletImpactSound&) = delete;

    SoundController* controller; // one reference, may be null
};

class BulletPhysicsGlobals {
public:
    // Mission hooks: the dirt spray is loaded after each load and released, with every impact
    // sound, at the end of the run.
    static void Initialize();
    static void Release();
    // Drops the impact sounds that have finished.
    static void Update(float dt);
    static void AddSound(SoundController* controller);
    static int GetSoundCount() { return SoundList().GetCount(); }
    // Made on first use, so that no pool is asked for during static initialisation; never freed.
    static KedoVisList<BulletImpactSound*>& SoundList();

    static ParticleEmitterDesc* mDirtSprayDesc;
};
