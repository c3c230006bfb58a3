// A named, ordered list of points: the common currency of movement orders, designer paths and
// planned routes. Reference counted; named by the case-folded CRC of its text.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/core/KedoUnknown.h"
#include "game/ai/paths/PathPoint.h"

using PathType = int;
using PathSpeedType = int;

class Path : public KedoUnknown {
public:
    KEDO_TYPE(Path, KedoUnknown)

    Path(unsigned int nameCRC, unsigned int id, PathType type, PathSpeedType speedType, float speedValue);
    Path(const char* name, unsigned int id, PathType type, PathSpeedType speedType, float speedValue);
    ~Path() override;

    void Append(const PathPoint& point) { points.Append(point); }
    void RemoveAllPoints() { points.RemoveAll(); }
    int GetPointCount() const { return points.GetCount(); }
    // The i-th point from the head (i below the count).
    const PathPoint& GetPoint(int i) const;

    KedoSimList<PathPoint> points;
    unsigned int id = 0;
    PathType type = 0;
    // 0: the points carry their own travel times; other kinds are for cut-scenes.
    PathSpeedType speedType = 0;
    float speedValue = 0.0f;
};
