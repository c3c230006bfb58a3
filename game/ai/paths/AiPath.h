// A path that the planner fills, with the cost of the route it found (in cell units).
#pragma once

#include "game/ai/paths/Path.h"

class AiPath : public Path {
public:
    AiPath() : Path(0u, 0u, 0, 0, 0.0f) {}

    float totalCost = 0.0f;
};
