#include "game/environment/particles/ParticleGeometryEmitterDesc.h"

#include "game/environment/particles/Particle.h"
#include "game/environment/particles/ParticleEmitterDesc.h"

KEDO_TYPE_DEFINE(ParticleGeometryEmitterDesc);

ParticleGeometryEmitterDesc::ParticleGeometryEmitterDesc(const char* name)
    : ParticleGeometryDesc(KIND_EMITTER), mSubDesc(ParticleEmitterDesc::Get(name)) {}

ParticleGeometryEmitterDesc::~ParticleGeometryEmitterDesc() {
    if (mSubDesc) mSubDesc->Release();
}

float ParticleGeometryEmitterDesc::GetMaxParticleLifeTime() {
    // A description never changes once read, so the value it computed then is current.
    return mSubDesc ? mSubDesc->mMaxParticleLife : 0.0f;
}

namespace {

// Sub-emitters being drawn inside one another right now.
int gDrawDepth = 0;

} // namespace

void ParticleGeometryEmitterDesc::CreateParticle(KedoCamera* camera, const KedoQuaternion& q,
                                                 const KedoVector3& pos, float age, ParticleEmitterDesc* desc,
                                                 std::uint8_t index) {
    ParticleEmitterDesc* sub = mSubDesc;
    // Every level multiplies the particles drawn: a file nesting sub-emitters deeply would stall the
    // frame, so levels beyond the limit draw nothing.
    if (!sub || !sub->mGeometry || gDrawDepth >= kMaxDrawDepth) return;
    ++gDrawDepth;
    const int seed0 = Particle::sRandSeed;
    Particle parent;
    desc->SetupParticle(parent, q, pos);
    const float savedTime = gEmitterTime;
    const float savedAlpha = gParticleRenderAlpha;
    gEmitterTime = age;
    const float runTime = sub->GetLifeTime();
    const float interval = sub->mEmitInterval;
    ParticleGeometryDesc* geometry = sub->mGeometry;
    geometry->Begin(camera);
    for (int k = 0;; ++k) {
        const float t = float(k) * interval;
        const float subAge = age - t;
        if (subAge < 0.0f || t > runTime) break;
        if (subAge <= sub->mMaxParticleLife) {
            // The parent particle t seconds after its birth.
            Particle at = parent;
            gParticleRenderAlpha = savedAlpha;
            desc->UpdateParticle(at, t);
            gParticleRenderAlpha = savedAlpha * at.color[3] / 255.0f;
            Particle::sRandSeed = seed0 + 6 * k;
            geometry->CreateParticle(camera, q, at.position, subAge, sub, std::uint8_t(index + k));
        }
        // Without an interval every sub-particle would be born at once: one is enough.
        if (!(interval > 0.0f)) break;
    }
    geometry->End(camera);
    gParticleRenderAlpha = savedAlpha;
    gEmitterTime = savedTime;
    --gDrawDepth;
}
