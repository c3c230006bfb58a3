// Particles that are emitters themselves: each trails particles of a second description, born at
// that description's interval along the parent particle's own path for its run time.
#pragma once

#include "game/environment/particles/ParticleGeometryDesc.h"

class ParticleEmitterDesc;

class ParticleGeometryEmitterDesc : public ParticleGeometryDesc {
public:
    KEDO_TYPE(ParticleGeometryEmitterDesc, ParticleGeometryDesc)

    // Sub-emitters drawn inside one another at most; deeper ones draw nothing.
    static constexpr int kMaxDrawDepth = 4;

    // The description of that name (its reference kept), or the given one (its reference taken
    // over); either may be null, which draws nothing.
    explicit ParticleGeometryEmitterDesc(const char* name);
    explicit ParticleGeometryEmitterDesc(ParticleEmitterDesc* desc)
        : ParticleGeometryDesc(KIND_EMITTER), mSubDesc(desc) {}
    ~ParticleGeometryEmitterDesc() override;
    ParticleGeometryEmitterDesc(const ParticleGeometryEmitterDesc&) = delete;
    ParticleGeometryEmitterDesc& operator=(const ParticleGeometryEmitterDesc&) = delete;

    // Draws the sub-particles of one parent particle through the sub-description's geometry.
    void CreateParticle(KedoCamera* camera, const KedoQuaternion& q, const KedoVector3& pos, float age,
                        ParticleEmitterDesc* desc, std::uint8_t index) override;
    // The sub-description's longest particle life.
    float GetMaxParticleLifeTime() override;
    ParticleEmitterDesc* GetSubDesc() const { return mSubDesc; }

private:
    ParticleEmitterDesc* mSubDesc;

    const char* GetTypeName() const override { return "ParticleGeometryEmitterDesc"; }
};
