/*
 * Works out how bright a light looks from the eye and queues it as additive particles. Both
 * intensity methods multiply a distance fade by a view-angle factor, with 0.75 as the ceiling, and
 * shift the draw point along the line to the eye. Render uses HaloIntensity and the two static
 * caches, which Init must fill first and Cleanup releases.
 */
#include "game/environment/particles/FlareFeature.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoParticleCache.h"

#include "engine/render/KedoVideo.h"

#include <algorithm>
#include <cmath>

void FlareFeature::Init() {
    // A repeated Init would otherwise overwrite the pointers without giving up their references.
    Cleanup();
    KedoVideo* video = KedoCamera::mVideo;
    if (!video) return;
    mHaloCache = KedoParticleCache::GetCache(video, "lighthalo.tga", KEDO_BLEND_ADDITIVE);
    mFlareCache = KedoParticleCache::GetCache(video, "lightflare.tga", KEDO_BLEND_ADDITIVE);
}

void FlareFeature::Cleanup() {
    if (mHaloCache) mHaloCache->Release();
    if (mFlareCache) mFlareCache->Release();
    mHaloCache = nullptr;
    mFlareCache = nullptr;
}

bool FlareFeature::FlareIntensity(const KedoVector3& eye, const KedoVector3& front,
                                  const KedoVector3& position, float range, float& intensity,
                                  KedoVector3& point) {
    const KedoVector3 d = position - eye;
    const float dist = std::sqrt(DotProduct(d, d));
    if (dist >= range || dist <= 0.0f) return false;
    const KedoVector3 u = d * (1.0f / dist);
    const float k = 1.0f - dist / range;
    // The pull grows to at most 5 as the light nears, but leaves the point at least 1 from the
    // eye: at 20 of a range of 100, k is 0.8 and the pull 3.2.
    point = position - u * std::min(dist - 1.0f, 5.0f * k * k);
    const float fade = dist > 0.8f * range ? 1.0f - (dist - 0.8f * range) / (0.2f * range) : 1.0f;
    // With a unit front this is zero at a cosine of 0.8, 0.6 at 0.9 and full from about 0.967.
    const float facing = (DotProduct(u, front) - 0.8f) * 6.0f;
    // By now point is written but intensity is not, so callers must go by the result.
    if (facing <= 0.0f) return false;
    intensity = fade * 0.75f * std::min(facing, 1.0f);
    return true;
}

bool FlareFeature::HaloIntensity(const KedoVector3& eye, const KedoVector3& front,
                                 const KedoVector3& position, float nearDist, float farDist, float& intensity,
                                 KedoVector3& point) {
    const KedoVector3 d = position - eye;
    const float dist = std::sqrt(DotProduct(d, d));
    const float e = dist - nearDist;
    if (e <= 0.001f || e >= farDist) return false;
    const KedoVector3 u = d * (1.0f / e);
    const float span = farDist - nearDist;
    const float k = 1.0f - e / span;
    const float pull = std::min(e - 1.0f, 5.0f * k * k);
    point = position - u * pull;
    float fade = 1.0f;
    // With distances 70 and 1000 the span is 930: the halo fades in over the first 70 past the
    // near distance and out between 744 and 930.
    if (e > 0.8f * span)
        fade = 1.0f - (e - 0.8f * span) / (0.2f * span);
    else if (e < nearDist)
        fade = e / nearDist;
    const float facing = (DotProduct(u, front) - 0.8f) * 6.0f;
    if (facing <= 0.0f || fade <= 0.001f) return false;
    intensity = fade * 0.75f * std::min(facing, 1.0f);
    return true;
}

void FlareFeature::Render(KedoCamera* camera, const KedoVector3& position, const KedoColor& colour,
                          float size, float nearDist, float farDist, bool withFlare) {
    if (!camera || !mHaloCache) return;
    const KedoMatrix world = camera->GetWorldMatrix();
    float intensity = 0.0f;
    KedoVector3 q;
    if (!HaloIntensity(world.position, world.front, position, nearDist, farDist, intensity, q)) return;
    // The blend is additive, so the brightness is carried by the colour and the alpha stays fixed.
    const KedoColor halo(uint8_t(colour.r * intensity), uint8_t(colour.g * intensity),
                         uint8_t(colour.b * intensity), 128);
    mHaloCache->AddParticle(camera, q, halo, 3.0f * size, 0.0f);
    if (withFlare && mFlareCache)
        mFlareCache->AddParticle(camera, q, KedoColor(255, 255, 255, 255), 2.0f * size, 0.0f);
}
