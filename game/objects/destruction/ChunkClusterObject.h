// One debris piece of a cluster: a plain record owned by its cluster. It flies under a strong
// gravity, spins about its own axes, bounces on the terrain (it meets nothing else), may burst or
// leave a scorch mark where it lands, and finally rests for a while before it fades away.
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class ChunkModel;
class ParticleEmitterObject;
class Sound;

class ChunkClusterObject {
public:
    static constexpr float kFlightLife = 5.0f;
    static constexpr float kRestLife = 30.0f;
    static constexpr float kGravity = 30.0f;

    // Takes a reference on the model and on the hit sound its scale chooses; three draws give the
    // spin (x, y, z), and one more decides the trail when the model has a trail effect.
    ChunkClusterObject(const KedoQuaternion& orientation, const KedoVector3& position,
                       const KedoVector3& velocity, ChunkModel* model, float scale);
    // Lets go of the model, the hit sound and the trail (stopped).
    ~ChunkClusterObject();
    ChunkClusterObject(const ChunkClusterObject&) = delete;
    ChunkClusterObject& operator=(const ChunkClusterObject&) = delete;

    // Advances the piece by t seconds; false once it is finished.
    bool Update(float t);

    float life = kFlightLife;
    ChunkModel* model = nullptr; // one reference
    KedoQuaternion orientation;
    KedoVector3 position{0.0f, 0.0f, 0.0f};
    KedoVector3 velocity{0.0f, 0.0f, 0.0f};
    KedoVector3 spin{0.0f, 0.0f, 0.0f};
    unsigned char resting = 0;
    float scale = 1.0f;
    Sound* hitSound = nullptr;              // one reference
    ParticleEmitterObject* trail = nullptr; // one reference

private:
    void DropTrail();
    void PlayHitSound(float range);
};
