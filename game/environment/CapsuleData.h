// The descriptor a capsule-shaped texture light is built from: its six shape values.
// (Stand-in: the capsule light kind itself is not built yet, so building one gives no light.)
#pragma once

#include "engine/core/KedoUnknown.h"

class CapsuleData : public KedoUnknown {
public:
    float values[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};
