/*
 * Holds one reference to each effect and to the sound that every tumbling death shares.
 */
#include "game/objects/destruction/DeathTumblePhysicsGlobals.h"

#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/RefHold.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

ParticleEmitterDesc* DeathTumblePhysicsGlobals::mSmokeTrailDesc = nullptr;
ParticleEmitterDesc* DeathTumblePhysicsGlobals::mStartBoomDesc = nullptr;
ParticleEmitterDesc* DeathTumblePhysicsGlobals::mGroundHitDesc = nullptr;
Sound* DeathTumblePhysicsGlobals::mSound = nullptr;

void DeathTumblePhysicsGlobals::Initialize() {
    // Lets go of what an earlier call loaded, so calling this twice leaks no reference. On the
    // first call the pointers are still null.
    Release();
    mSmokeTrailDesc = ParticleEmitterDesc::Get("tumblesmoketrail");
    mStartBoomDesc = ParticleEmitterDesc::Get("tumbleStartBoom");
    mGroundHitDesc = ParticleEmitterDesc::Get("tumbleGroundHit");
    mSound = SoundEngine::GetSound("TumbleDeath", false, true);
}

// Drop leaves each pointer null, so a second call finds nothing more to release.
void DeathTumblePhysicsGlobals::Release() {
    Drop(mSmokeTrailDesc);
    Drop(mStartBoomDesc);
    Drop(mGroundHitDesc);
    Drop(mSound);
}
