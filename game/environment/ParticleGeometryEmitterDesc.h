// Particles that are emitters themselves: each trails particles of a second description.
// (Stand-in for the drawing: the sub-description is held; its particles are not drawn yet.)
#pragma once

#include "game/environment/ParticleGeometryDesc.h"

class ParticleEmitterDesc;

class ParticleGeometryEmitterDesc : public ParticleGeometryDesc {
public:
    KEDO_TYPE(ParticleGeometryEmitterDesc, ParticleGeometryDesc)

    // The description of that name (its reference kept), or the given one (its reference taken
    // over); either may be null, which draws nothing.
    explicit ParticleGeometryEmitterDesc(const char* name);
    explicit ParticleGeometryEmitterDesc(ParticleEmitterDesc* desc)
        : ParticleGeometryDesc(KIND_EMITTER), mSubDesc(desc) {}
    ~ParticleGeometryEmitterDesc() override;
    ParticleGeometryEmitterDesc(const ParticleGeometryEmitterDesc&) = delete;
    ParticleGeometryEmitterDesc& operator=(const ParticleGeometryEmitterDesc&) = delete;

    // The sub-description's longest particle life.
    float GetMaxParticleLifeTime() override;
    ParticleEmitterDesc* GetSubDesc() const { return mSubDesc; }

private:
    ParticleEmitterDesc* mSubDesc;

    const char* GetTypeName() const override { return "ParticleGeometryEmitterDesc"; }
};
