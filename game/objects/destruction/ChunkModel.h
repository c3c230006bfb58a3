// One kind of debris piece: a shared mesh with its base scale and launch speed, an optional fixed
// start point in the dying unit's frame, whether its pieces may burst on the ground, and the trail
// some of its pieces draw behind them.
#pragma once

#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class KedoObject;
class ParticleEmitterDesc;

class ChunkModel : public KedoUnknown {
public:
    KEDO_TYPE(ChunkModel, KedoUnknown)

    ChunkModel() = default;
    ~ChunkModel() override;
    ChunkModel(const ChunkModel&) = delete;
    ChunkModel& operator=(const ChunkModel&) = delete;

    // Reference-counted assignment of the mesh drawn for each piece.
    void SetModel(KedoObject* model);
    // The named emitter description; a null or empty name leaves no trail.
    void SetTrailEffect(const char* name);
    void SetTrailOccurrence(float chance) { trailOccurrence = chance; }
    KedoObject* GetModel() const { return model; }
    ParticleEmitterDesc* GetTrailEffect() const { return trailEffect; }

    float size = 1.0f;
    KedoVector3 offset{0.0f, 0.0f, 0.0f};
    float velocity = 1.0f;
    unsigned char hasOffset = 0;
    unsigned char explodeOnImpact = 1;
    float trailOccurrence = 0.0f;

private:
    ParticleEmitterDesc* trailEffect = nullptr; // one reference
    KedoObject* model = nullptr;                // one reference
};
