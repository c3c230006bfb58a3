// The effects and the sound of a tumbling death, loaded before a mission loads and let go when it
// ends.
#pragma once

class ParticleEmitterDesc;
class Sound;

class DeathTumblePhysicsGlobals {
public:
    static constexpr int kFeatureKey = 6541;

    static void Initialize();
    static void Release();

    static ParticleEmitterDesc* mSmokeTrailDesc;
    static ParticleEmitterDesc* mStartBoomDesc;
    static ParticleEmitterDesc* mGroundHitDesc;
    static Sound* mSound;
};
