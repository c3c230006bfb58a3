// The effects and sounds of the crash, topple, jump and big-crash deaths, loaded after a mission
// loads and let go when it ends.
#pragma once

class ParticleEmitterDesc;
class Sound;

class DeathCrashPhysicsGlobals {
public:
    static constexpr int kFeatureKey = 3214;

    static void Initialize();
    static void Release();

    static ParticleEmitterDesc* mSmokeTrailDesc;
    static ParticleEmitterDesc* mStartBoomDesc;
    static ParticleEmitterDesc* mBigCrashDesc;
    static Sound* mCrashSound;
    static Sound* mBigCrashSound;
    static Sound* mToppleSound;
    static Sound* mJumpSound;
    static Sound* mMiniExplosionSound;
};
