// The description a capsule-shaped texture light is built from: how long and how wide the capsule
// is, in metres, and its colour (red, green, blue, alpha, 0 to 1). Shots fill one per light and
// hand it to the video device as a light of kind 1; the light copies it.
#pragma once

#include "engine/core/KedoUnknown.h"

class CapsuleData : public KedoUnknown {
public:
    KEDO_TYPE(CapsuleData, KedoUnknown)

    static constexpr int kTxLightKind = 1;

    float length = 1.0f;
    float radius = 1.0f;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
