#include "game/environment/ParticleGeometryEmitterDesc.h"

#include "game/environment/ParticleEmitterDesc.h"

KEDO_TYPE_DEFINE(ParticleGeometryEmitterDesc);

ParticleGeometryEmitterDesc::ParticleGeometryEmitterDesc(const char* name)
    : ParticleGeometryDesc(KIND_EMITTER), mSubDesc(ParticleEmitterDesc::Get(name)) {}

ParticleGeometryEmitterDesc::~ParticleGeometryEmitterDesc() {
    if (mSubDesc) mSubDesc->Release();
}

float ParticleGeometryEmitterDesc::GetMaxParticleLifeTime() {
    // A description never changes once read, so the value it computed then is current.
    return mSubDesc ? mSubDesc->mMaxParticleLife : 0.0f;
}
