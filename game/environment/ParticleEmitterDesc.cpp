/*
 * Defines the emitter description type, whose lookup returns null for every name.
 */
#include "game/environment/ParticleEmitterDesc.h"

KEDO_TYPE_DEFINE(ParticleEmitterDesc);

ParticleEmitterDesc* ParticleEmitterDesc::Get(const char*) {
    return nullptr;
}
