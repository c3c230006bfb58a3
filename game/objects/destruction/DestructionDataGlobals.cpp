/*
 * Keeps one static table of smoke descriptions, filled by name and emptied again.
 */
#include "game/objects/destruction/DestructionDataGlobals.h"

#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/RefHold.h"

ParticleEmitterDesc* DestructionDataGlobals::mSmokeDesc[kSmokeKinds] = {};

void DestructionDataGlobals::Initialize() {
    // A repeated call must let go of the earlier descriptions before their slots are overwritten.
    Release();
    mSmokeDesc[kSmall] = ParticleEmitterDesc::Get("blacksmoke_small");
    mSmokeDesc[kMedium] = ParticleEmitterDesc::Get("blacksmoke_medium");
    mSmokeDesc[kBig] = ParticleEmitterDesc::Get("blacksmoke_big");
}

void DestructionDataGlobals::Release() {
    // By reference, so Drop gets the table's own slot, not a copy.
    for (ParticleEmitterDesc*& desc : mSmokeDesc) Drop(desc);
}
