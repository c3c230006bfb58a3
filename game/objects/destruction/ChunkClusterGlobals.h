// What every debris cluster of a mission shares: the burst effect of a piece that explodes on the
// ground, the three hit sounds by piece size and the few hit sounds that may play at once. Loaded
// after a mission loads, let go when it ends.
#pragma once

class ParticleEmitterDesc;
class Sound;
class SoundController3D;

class ChunkClusterGlobals {
public:
    static constexpr int kFeatureKey = 9812;
    static constexpr float mLargeSize = 3.0f;
    static constexpr float mMediumSize = 1.5f;
    static constexpr float mHitRangeCoeff = 2.0f;
    static constexpr float mRangeCutoff = 40.0f;
    static constexpr int mMaxSounds = 4;

    static void Initialize();
    static void Release();
    // Frees the slots of hit sounds that have finished.
    static void Update(float dt);

    // The hit sound of a piece of that scale (not referenced for the caller).
    static Sound* HitSoundFor(float scale);
    // The first free hit-sound slot, or null when all are playing.
    static SoundController3D** FreeSoundSlot();

    static ParticleEmitterDesc* mChunkExplosionDesc;
    static Sound* mSmallHitSound;
    static Sound* mMediumHitSound;
    static Sound* mLargeHitSound;
    static SoundController3D* mSoundControllers[mMaxSounds];
};
