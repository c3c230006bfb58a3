// A particle emitter description, read from its particle file and shared by name.
// (Stand-in: particle files are not read yet, so no description is ever made.)
#pragma once

#include "engine/core/KedoUnknown.h"

class ParticleEmitterDesc : public KedoVisUnknown {
public:
    KEDO_TYPE(ParticleEmitterDesc, KedoVisUnknown)

    // A referenced description of the named particle file; null when it cannot be read.
    static ParticleEmitterDesc* Get(const char* name);

    float preSimulationTime = 1.0f;
};
