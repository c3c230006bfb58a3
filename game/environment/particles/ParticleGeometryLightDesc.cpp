/*
 * Rebuilds a particle's state at its age from its birth placement and hands its position, colour
 * and size to the light cache with the emitter rotation.
 */
#include "game/environment/particles/ParticleGeometryLightDesc.h"

#include "game/environment/particles/Particle.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleLightCache.h"

KEDO_TYPE_DEFINE(ParticleGeometryLightDesc);

void ParticleGeometryLightDesc::CreateParticle(KedoCamera* camera, const KedoQuaternion& q,
                                               const KedoVector3& pos, float age, ParticleEmitterDesc* desc,
                                               std::uint8_t) {
    Particle p;
    desc->SetupParticle(p, q, pos);
    desc->UpdateParticle(p, age);
    // The cache gets channels divided by 255, so 127.5 becomes 0.5.
    const float color[4] = {p.color[0] / 255.0f, p.color[1] / 255.0f, p.color[2] / 255.0f,
                            p.color[3] / 255.0f};
    ParticleLightCache::Place(camera, q, p.position, color, p.size);
}
