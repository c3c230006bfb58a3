// Particles that cast light on the scene around them: each places one of the particle light
// cache's lights for the view.
#pragma once

#include "game/environment/particles/ParticleGeometryDesc.h"

class ParticleGeometryLightDesc : public ParticleGeometryDesc {
public:
    KEDO_TYPE(ParticleGeometryLightDesc, ParticleGeometryDesc)

    ParticleGeometryLightDesc() : ParticleGeometryDesc(KIND_LIGHT) {}

    void CreateParticle(KedoCamera* camera, const KedoQuaternion& q, const KedoVector3& pos, float age,
                        ParticleEmitterDesc* desc, std::uint8_t index) override;

    const char* GetTypeName() const override { return "ParticleGeometryLightDesc"; }
};
