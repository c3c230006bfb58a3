/*
 * Looks up by name the particle descriptions and sounds that crash wrecks share through static
 * pointers, and later gives the references back. DeathCrashPhysics reads the pointers without
 * loading anything, so Initialize has to come before the first wreck that should be seen and
 * heard, and Release after the last.
 */
#include "game/objects/destruction/DeathCrashPhysicsGlobals.h"

#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/RefHold.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

ParticleEmitterDesc* DeathCrashPhysicsGlobals::mSmokeTrailDesc = nullptr;
ParticleEmitterDesc* DeathCrashPhysicsGlobals::mStartBoomDesc = nullptr;
ParticleEmitterDesc* DeathCrashPhysicsGlobals::mBigCrashDesc = nullptr;
Sound* DeathCrashPhysicsGlobals::mCrashSound = nullptr;
Sound* DeathCrashPhysicsGlobals::mBigCrashSound = nullptr;
Sound* DeathCrashPhysicsGlobals::mToppleSound = nullptr;
Sound* DeathCrashPhysicsGlobals::mJumpSound = nullptr;
Sound* DeathCrashPhysicsGlobals::mMiniExplosionSound = nullptr;

void DeathCrashPhysicsGlobals::Initialize() {
    // Letting go of the old references first keeps a repeated Initialize from leaking them when
    // the pointers are overwritten below.
    Release();
    mSmokeTrailDesc = ParticleEmitterDesc::Get("crashsmoketrail");
    mStartBoomDesc = ParticleEmitterDesc::Get("crashStartBoom");
    mBigCrashDesc = ParticleEmitterDesc::Get("crashFallExplosion");
    mCrashSound = SoundEngine::GetSound("CrashDeath", false, true);
    mBigCrashSound = SoundEngine::GetSound("BigCrashDeath", false, true);
    mToppleSound = SoundEngine::GetSound("ToppleDeath", false, true);
    mJumpSound = SoundEngine::GetSound("JumpDeath", false, true);
    mMiniExplosionSound = SoundEngine::GetSound("Veh_Explo_Med01", false, true);
}

void DeathCrashPhysicsGlobals::Release() {
    Drop(mSmokeTrailDesc);
    Drop(mStartBoomDesc);
    Drop(mBigCrashDesc);
    Drop(mCrashSound);
    Drop(mBigCrashSound);
    Drop(mToppleSound);
    Drop(mJumpSound);
    Drop(mMiniExplosionSound);
}
