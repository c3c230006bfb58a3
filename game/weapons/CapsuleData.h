// The description of a capsule-shaped texture light that follows a shot: its length, radius and
// colour. The video device builds a light of kind 1 from it.
#pragma once

#include "engine/core/KedoUnknown.h"

class CapsuleData : public KedoUnknown {
public:
    KEDO_TYPE(CapsuleData, KedoUnknown)

    static constexpr int kTxLightKind = 1;

    float length = 0.0f;
    float radius = 0.0f;
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
