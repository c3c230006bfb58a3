/*
 * Leads a unit along a path's points, one target at a time. Each Update takes the unit's XZ
 * distance to the current point, proposes a speed and a reach radius, and calls GotoNextNode when
 * the point is reached, passed or can be skipped. GotoNextNode picks the index by the path's type.
 * Refresh then reloads the cached positions, so index must not change without it.
 */
#include "game/ai/world/PathFollower.h"

#include "engine/core/KedoCRC.h"
#include "game/ai/AiMap.h"
#include "game/ai/paths/Path.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"

#include <algorithm>

namespace {

enum PathKind { kOnce = 0, kBackAndForth = 1, kLoop = 2 };

} // namespace

PathFollower::PathFollower(Path* path_, GameObject* unit_, Rv_Controller* controller_, bool noShortcuts_,
                           bool startAtClosest, float stopRadius_)
    : path(path_), controller(controller_), unit(unit_), stopRadius(stopRadius_), noShortcuts(noShortcuts_) {
    if (path) path->AddRef();
    if (startAtClosest) FindClosestNode();
    // The first leg starts at the unit itself, so the passed test in Update has a direction before
    // any point was left.
    previous = unit ? unit->GetWorldPosition() : KedoVector3(0.0f, 0.0f, 0.0f);
    // A path without points has nowhere to go: it is finished where the unit stands.
    if (Count() == 0) {
        endReached = true;
        current = next = previous;
        return;
    }
    Refresh();
}

PathFollower::~PathFollower() {
    if (path) path->Release();
}

int PathFollower::Count() const {
    return path ? path->GetPointCount() : 0;
}

KedoVector3 PathFollower::Point(int i) const {
    return path->GetPoint(i).position;
}

void PathFollower::Refresh() {
    current = Point(index);
    next = index + 1 < Count() ? Point(index + 1) : current;
}

bool PathFollower::Update() {
    if (Count() == 0) return false;
    const KedoVector3 p = unit->GetWorldPosition();
    const float d2 = gDistSqXZ(p, current);
    const Physics* physics = unit->GetPhysics();
    speed = physics ? physics->GetTopSpeed() : 0.0f;
    const float b = physics ? physics->GetBrakingDist(speed) : 0.0f;
    // 0.4356 is 0.66 squared, which spares a root: with a braking distance of 50, speed halves
    // within 33 units and drops to three quarters from there to 50.
    if (d2 < 0.4356f * b * b)
        speed *= 0.5f;
    else if (d2 < b * b)
        speed *= 0.75f;
    terminating = CheckForTerminatingPoint();
    float r =
        terminating ? std::max(6.0f, stopRadius) : (controller && controller->footprint == 1 ? 6.0f : 20.0f);
    // Above 100 units per second the radius is the braking distance at the speed just reduced, and
    // it replaces even the stop radius.
    if (physics && physics->IsTypeID(CalcLowerCRC("FlyerPhysics", 0))) {
        const KedoVector3 v = physics->GetVelocity();
        if (DotProduct(v, v) > 100.0f * 100.0f) r = physics->GetBrakingDist(speed);
    }
    // Positive once the unit is beyond the current point along the leg, which catches one going by
    // outside the radius: leg from x = 0 to 10, unit at 12, gives 10 * 2 = 20.
    const float passed =
        (current.x - previous.x) * (p.x - current.x) + (current.z - previous.z) * (p.z - current.z);
    if (passed > 0.0f || d2 < r * r) {
        GotoNextNode();
        return true;
    }
    if (!noShortcuts && !terminating && controller) {
        float t = 1.0f;
        if (!AiMap::RayCast(p.x, p.z, next.x - p.x, next.z - p.z, t, controller->footprint)) {
            GotoNextNode();
            return true;
        }
    }
    return false;
}

void PathFollower::GotoNextNode() {
    const int last = Count() - 1;
    if (last < 0) return;
    int to = index;
    switch (path->type) {
    case kOnce:
        if (index == last) {
            endReached = true;
            return;
        }
        to = index + 1;
        break;
    case kBackAndForth:
        // Direction flips before the step, so three points run 0, 1, 2, 1, 0. A single point flips
        // but stays at 0.
        if (index == last && !reversed)
            reversed = true;
        else if (index == 0 && reversed)
            reversed = false;
        if (reversed && index > 0)
            to = index - 1;
        else if (!reversed && index < last)
            to = index + 1;
        break;
    case kLoop:
        to = index == last ? 0 : index + 1;
        break;
    default:
        return;
    }
    previous = current;
    index = to;
    Refresh();
}

bool PathFollower::CheckForTerminatingPoint() const {
    const int last = Count() - 1;
    switch (path ? path->type : -1) {
    case kOnce:
        return index == last;
    case kBackAndForth:
        return reversed ? index == 0 : index == last;
    case kLoop:
        return false;
    default:
        return true;
    }
}

void PathFollower::FindClosestNode() {
    const int count = Count();
    if (count == 0 || !unit) return;
    const KedoVector3 p = unit->GetWorldPosition();
    int nearest = 0;
    float best = gDistSqXZ(Point(0), p);
    for (int i = 1; i < count; ++i) {
        const float d = gDistSqXZ(Point(i), p);
        if (d < best) best = d, nearest = i;
    }
    index = nearest;
    // Skips a nearest point the unit has already gone by. With points at x = 0, 10 and 20, a unit
    // at 12 gives 10 * 2 = 20 and heads for 20; at 8 it gives -20 and keeps 10.
    if (nearest + 1 < count) {
        const KedoVector3 a = Point(nearest), f = Point(nearest + 1);
        if ((f.x - a.x) * (p.x - a.x) + (f.z - a.z) * (p.z - a.z) >= 0.0f) index = nearest + 1;
    }
    Refresh();
}
