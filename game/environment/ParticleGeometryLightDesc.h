// Particles that cast light on the scene around them.
// (Stand-in: nothing is lit yet.)
#pragma once

#include "game/environment/ParticleGeometryDesc.h"

class ParticleGeometryLightDesc : public ParticleGeometryDesc {
public:
    KEDO_TYPE(ParticleGeometryLightDesc, ParticleGeometryDesc)

    ParticleGeometryLightDesc() : ParticleGeometryDesc(KIND_LIGHT) {}

    const char* GetTypeName() const override { return "ParticleGeometryLightDesc"; }
};
