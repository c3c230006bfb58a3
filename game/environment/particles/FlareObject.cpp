/*
 * Queues a halo and a flare for a mesh node, with FlareIntensity deciding from the camera and the
 * node's position whether and how brightly. Nothing is drawn until FlareFeature::Init has made the
 * halo cache.
 */
#include "game/environment/particles/FlareObject.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoParticleCache.h"
#include "game/environment/particles/FlareFeature.h"

KEDO_TYPE_DEFINE(FlareObject);

// A range of zero or less never shows, as FlareIntensity rejects distances at or beyond it.
FlareObject::FlareObject(const KedoColor& c, float s, float r) : colour(c), size(s), range(r) {}

void FlareObject::Render(KedoCamera* camera, const KedoMatrix& world, unsigned int) const {
    if (!camera || !FlareFeature::mHaloCache) return;
    const KedoMatrix eye = camera->GetWorldMatrix();
    float intensity = 0.0f;
    KedoVector3 q;
    if (!FlareFeature::FlareIntensity(eye.position, eye.front, world.position, range, intensity, q)) return;
    const KedoColor halo(uint8_t(colour.r * intensity), uint8_t(colour.g * intensity),
                         uint8_t(colour.b * intensity), 128);
    FlareFeature::mHaloCache->AddParticle(camera, q, halo, 3.0f * size, 0.0f);
    // The white flare is not scaled by the intensity: it is queued at full strength whenever the
    // halo is.
    if (FlareFeature::mFlareCache)
        FlareFeature::mFlareCache->AddParticle(camera, q, KedoColor(255, 255, 255, 255), 2.0f * size, 0.0f);
}
