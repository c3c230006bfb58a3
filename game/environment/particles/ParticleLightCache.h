// The lights of light-casting particles: at most ten per view, given to the particles nearest the
// camera (the largest particles count as nearer). Lights placed while one view is drawn shine while
// the next view is drawn, so the twenty lights are two halves that swap at every view.
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoTxLight;

class ParticleLightCache {
public:
    static constexpr int kHalf = 10;
    static constexpr int kLights = 2 * kHalf;

    // What a placed light was given.
    struct Placed {
        KedoQuaternion rotation;
        KedoVector3 position;
        float color[4]; // 0..1
        float radius;
        float length;
    };

    // Mission start and end (phase hooks): makes the twenty capsule lights, switched off; releases them.
    static void Create();
    static void Destroy();
    // Start of every view: the lights placed during the last view go on, the other half is emptied.
    static void Update(KedoCamera* camera);
    // Places a light for a particle; nothing when the same particle already has one in this view, or
    // when all ten are nearer.
    static void Place(KedoCamera* camera, const KedoQuaternion& q, const KedoVector3& position,
                      const float (&color)[4], float size);

    static int GetNumLights() { return mNumLights; }
    static int GetBufferStart() { return mBufferStart; }
    static const Placed& GetPlaced(int slot) { return mPlaced[slot]; }
    static KedoTxLight* GetLight(int slot) { return mLights[slot]; }

private:
    static KedoTxLight* mLights[kLights];
    static Placed mPlaced[kLights];
    static float mLightDist[kLights];
    static int mBufferStart;
    static int mNumLights;
};
