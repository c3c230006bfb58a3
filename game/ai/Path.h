// A path of a mission: named points that units follow. (Stand-in: the points' placements only.)
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

#include <vector>

struct PathPoint {
    KedoVector3 position{0.0f, 0.0f, 0.0f};
    KedoQuaternion rotation;
};

class Path {
public:
    int GetPointCount() const { return int(points.size()); }
    const PathPoint& GetPoint(int i) const { return points[size_t(i)]; }

    std::vector<PathPoint> points;
};
