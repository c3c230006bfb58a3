/*
 * Holds the effect and sounds that debris pieces share, all in static members. Initialize must run
 * before pieces are made, since they take their hit sound on construction. Playing sounds sit in a
 * small table: a piece asks for a free slot and fills it, and Update empties it once the sound has
 * ended.
 */
#include "game/objects/destruction/ChunkClusterGlobals.h"

#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/RefHold.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"
#include "platform/sound/SoundEngine.h"

ParticleEmitterDesc* ChunkClusterGlobals::mChunkExplosionDesc = nullptr;
Sound* ChunkClusterGlobals::mSmallHitSound = nullptr;
Sound* ChunkClusterGlobals::mMediumHitSound = nullptr;
Sound* ChunkClusterGlobals::mLargeHitSound = nullptr;
SoundController3D* ChunkClusterGlobals::mSoundControllers[mMaxSounds] = {};

void ChunkClusterGlobals::Initialize() {
    // Lets go of what an earlier call loaded, so loading twice does not leak references.
    Release();
    mChunkExplosionDesc = ParticleEmitterDesc::Get("chunkexplosion");
    mSmallHitSound = SoundEngine::GetSound("ChunkCollisionSmall", false, true);
    mMediumHitSound = SoundEngine::GetSound("ChunkCollisionMedium", false, true);
    mLargeHitSound = SoundEngine::GetSound("ChunkCollisionLarge", false, true);
}

void ChunkClusterGlobals::Release() {
    Drop(mChunkExplosionDesc);
    Drop(mSmallHitSound);
    Drop(mMediumHitSound);
    Drop(mLargeHitSound);
    for (SoundController3D*& controller : mSoundControllers) Drop(controller);
}

void ChunkClusterGlobals::Update(float) {
    for (SoundController3D*& controller : mSoundControllers)
        if (controller && !controller->IsPlaying()) Drop(controller);
}

Sound* ChunkClusterGlobals::HitSoundFor(float scale) {
    // The limits are exclusive: a scale of exactly 3 is medium, and exactly 1.5 is small.
    if (scale > mLargeSize) return mLargeHitSound;
    if (scale > mMediumSize) return mMediumHitSound;
    return mSmallHitSound;
}

SoundController3D** ChunkClusterGlobals::FreeSoundSlot() {
    // Gives the slot's address so that the caller can store its controller there. The slot is not
    // reserved: until it is filled, the next call returns the same one.
    for (SoundController3D*& controller : mSoundControllers)
        if (!controller) return &controller;
    return nullptr;
}
