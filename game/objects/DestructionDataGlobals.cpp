#include "game/objects/DestructionDataGlobals.h"

#include "game/app/GameFeature.h"
#include "game/environment/ParticleEmitterDesc.h"
#include "game/objects/RefHold.h"

ParticleEmitterDesc* DestructionDataGlobals::mSmokeDesc[kSmokeKinds] = {};

namespace {

[[maybe_unused]] const bool kHooked =
    (GameFeature::PostLoadAdd(DestructionDataGlobals::kFeatureKey, DestructionDataGlobals::Initialize),
     GameFeature::PostRunAdd(DestructionDataGlobals::kFeatureKey, DestructionDataGlobals::Release), true);

} // namespace

void DestructionDataGlobals::Initialize() {
    Release();
    mSmokeDesc[kSmall] = ParticleEmitterDesc::Get("blacksmoke_small");
    mSmokeDesc[kMedium] = ParticleEmitterDesc::Get("blacksmoke_medium");
    mSmokeDesc[kBig] = ParticleEmitterDesc::Get("blacksmoke_big");
}

void DestructionDataGlobals::Release() {
    for (ParticleEmitterDesc*& desc : mSmokeDesc) Drop(desc);
}
