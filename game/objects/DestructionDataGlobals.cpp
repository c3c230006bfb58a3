/*
 * Looks up the three black smoke emitter descriptions by name and holds them in a shared table.
 */
#include "game/objects/DestructionDataGlobals.h"

#include "game/environment/ParticleEmitterDesc.h"
#include "game/objects/RefHold.h"

ParticleEmitterDesc* DestructionDataGlobals::mSmokeDesc[kSmokeKinds] = {};

void DestructionDataGlobals::Initialize() {
    // Lets go of earlier descriptions before their slots are overwritten, so Initialize can be
    // repeated.
    Release();
    mSmokeDesc[kSmall] = ParticleEmitterDesc::Get("blacksmoke_small");
    mSmokeDesc[kMedium] = ParticleEmitterDesc::Get("blacksmoke_medium");
    mSmokeDesc[kBig] = ParticleEmitterDesc::Get("blacksmoke_big");
}

void DestructionDataGlobals::Release() {
    for (ParticleEmitterDesc*& desc : mSmokeDesc) Drop(desc);
}
