// What each particle of a description draws: the common interface of the particle geometries.
// A description owns its geometry; the geometry points back at it without a reference.
#pragma once

#include "engine/core/KedoUnknown.h"

#include <cstdint>

class KedoCamera;
class KedoQuaternion;
struct KedoVector3;
class ParticleEmitterDesc;

class ParticleGeometryDesc : public KedoVisUnknown {
public:
    KEDO_TYPE(ParticleGeometryDesc, KedoVisUnknown)

    enum Kind { KIND_TEXTURE, KIND_EMITTER, KIND_STREAK, KIND_LIGHT, KIND_MESH };

    explicit ParticleGeometryDesc(int kind) : mKind(kind) {}
    const char* GetTypeName() const override { return "ParticleGeometryDesc"; }

    // One draw of a child emitter: Begin, CreateParticle for each living particle in birth order,
    // then End. The base draws nothing.
    virtual void Begin(KedoCamera*) {}
    virtual void CreateParticle(KedoCamera*, const KedoQuaternion&, const KedoVector3&, float /*age*/,
                                ParticleEmitterDesc*, std::uint8_t /*index*/) {}
    virtual void End(KedoCamera*) {}
    virtual void SetEmitterDesc(ParticleEmitterDesc* desc) { mEmitterDesc = desc; }
    // How much longer than its particle a drawn particle may show (a sub-emitter's trail).
    virtual float GetMaxParticleLifeTime() { return 0.0f; }

    int GetKind() const { return mKind; }
    ParticleEmitterDesc* GetEmitterDesc() const { return mEmitterDesc; }

protected:
    int mKind;
    ParticleEmitterDesc* mEmitterDesc = nullptr;
};
