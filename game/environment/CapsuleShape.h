// The capsule shape of texture lights (kind 1): its two generated textures, a round light map that
// is dark in the middle and bright from its rim out, and a V-shaped fall-off along the capsule; and
// the lights it builds from a CapsuleData.
#pragma once

#include "engine/render/KedoTxLightShape.h"

#include <cstdint>

class KedoSurface;

class CapsuleShape : public KedoTxLightShape {
public:
    static constexpr int kLightMapSize = 32;
    static constexpr int kAttenuationWidth = 256;

    CapsuleShape();
    ~CapsuleShape() override;

    // A new light (one reference for the caller) with a copy of the description; null when the
    // description is not a CapsuleData.
    KedoTxLight* Build(KedoUnknown& data) override;
    // Makes both textures again through the video device; Ready says whether both were made.
    void Init(KedoVideo* video) override;
    bool Ready() const { return mLightMap && mAttenuationMap; }
    KedoSurface* GetAttenuationMap() override { return mAttenuationMap; }
    KedoSurface* GetLightMap() override { return mLightMap; }

    // The texel values of both maps, the same in all four channels.
    static uint8_t LightMapValue(int x, int y);
    static uint8_t AttenuationValue(int x);

private:
    void ReleaseMaps();

    KedoSurface* mLightMap = nullptr;
    KedoSurface* mAttenuationMap = nullptr;
};

// The one capsule shape, entered in the shape list at start-up.
extern CapsuleShape sCapsuleClass;
