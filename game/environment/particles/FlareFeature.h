// Light halos and flares drawn as particles of two caches: flares on unit nodes and the halos of
// props. Nothing is queued until Init has made the caches.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoParticleCache;

class FlareFeature {
public:
    // The intensity of a halo at `position` seen from `eye` looking along `front`, between the near
    // and far distances; false when nothing is drawn. `point` is where it is drawn, pulled toward
    // the eye.
    static bool HaloIntensity(const KedoVector3& eye, const KedoVector3& front, const KedoVector3& position,
                              float nearDist, float farDist, float& intensity, KedoVector3& point);
    // The halo's intensity of a flare object at `position` within `range`, and where it is drawn.
    static bool FlareIntensity(const KedoVector3& eye, const KedoVector3& front, const KedoVector3& position,
                               float range, float& intensity, KedoVector3& point);
    // The two particle caches ("lighthalo.tga" and "lightflare.tga", additive).
    static void Init();
    static void Cleanup();
    // Queues a halo (and, when asked, the white flare) at a point.
    static void Render(KedoCamera* camera, const KedoVector3& position, const KedoColor& colour, float size,
                       float nearDist, float farDist, bool withFlare);

    static inline KedoParticleCache* mHaloCache = nullptr;
    static inline KedoParticleCache* mFlareCache = nullptr;
};
