// Scorch marks and other decals laid on the terrain. (Stand-in: lays nothing.)
#pragma once

#include "engine/core/KedoVector.h"

class DecalManager {
public:
    static void AddScorchMark(const KedoVector3& point, float size);
};
