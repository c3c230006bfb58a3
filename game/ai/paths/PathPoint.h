// One point of a path: a world position, two values carried from the path file, the time to reach
// the point, the time to stay there and an orientation (read by cut-scenes).
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

struct PathPoint {
    PathPoint() = default;
    PathPoint(const KedoVector3& position_, float first_, unsigned int flags_, float travel_, float hold_,
              KedoQuaternion orientation_)
        : position(position_), first(first_), flags(flags_), travel(travel_), hold(hold_),
          orientation(orientation_) {}

    KedoVector3 position{0.0f, 0.0f, 0.0f};
    float first = 0.0f;
    unsigned int flags = 0;
    float travel = 1.0f;
    float hold = 0.0f;
    KedoQuaternion orientation;
};
