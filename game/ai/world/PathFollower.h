// Walks a path point by point for a unit: it knows the previous, current and next point, decides
// when the current point is reached (or may be skipped because the next one is in clear sight on the
// AI grid), steps on by the path's type (once through, back and forth, loop), marks the terminating
// point and proposes a speed from the unit's top speed and braking distance.
#pragma once

#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class GameObject;
class Path;
class Rv_Controller;

class PathFollower : public KedoSimUnknown {
public:
    PathFollower(Path* path, GameObject* unit, Rv_Controller* controller, bool noShortcuts,
                 bool startAtClosest, float stopRadius);
    ~PathFollower() override;

    // True when the follower moved on to another point in this call.
    bool Update();
    void GotoNextNode();
    void FindClosestNode();
    bool CheckForTerminatingPoint() const;
    bool IsTerminatingPoint() const { return terminating; }

    Path* GetPath() const { return path; }
    int GetIndex() const { return index; }
    const KedoVector3& GetPrevious() const { return previous; }
    const KedoVector3& GetCurrent() const { return current; }
    float GetSpeed() const { return speed; }
    bool IsEndReached() const { return endReached; }

private:
    int Count() const;
    KedoVector3 Point(int i) const;
    void Refresh();

    Path* path;
    Rv_Controller* controller;
    int index = 0;
    GameObject* unit;
    bool reversed = false;
    bool terminating = false;
    KedoVector3 previous, current, next;
    float speed = 0.0f;
    float stopRadius;
    bool endReached = false;
    bool noShortcuts;
};
