/*
 * Steers a unit to a destination with a state machine that writes throttle, strafe, pitch and
 * steer into its controller. Initialize stores the trip and queues START; each Update then either
 * enters the queued state through InitState or runs the current one through DoState. InitPlan
 * chooses between heading straight for the goal, a two-point line and a request to the path
 * planner. Routes are followed through a PathFollower, and Move turns the current goal into
 * controls. The helper owns one reference each to its request and follower.
 */
#include "game/ai/world/GotoHelper.h"

#include "game/ai/AiMap.h"
#include "game/ai/paths/PathPlanMgr.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/paths/PathRequest.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/PathFollower.h"
#include "game/ai/world/Rv_Avoid.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"

#include <cmath>

GotoHelper::GotoHelper(Rv_Controller* controller_) : controller(controller_) {}

GotoHelper::~GotoHelper() {
    ReleasePathing();
}

GameObject* GotoHelper::Unit() const {
    return controller ? controller->GetMe() : nullptr;
}

// Clears both pointers after the release, so it may be called again at any time, as Initialize,
// InitPlan and the destructor do.
void GotoHelper::ReleasePathing() {
    if (request) request->Release();
    if (follower) follower->Release();
    request = nullptr;
    follower = nullptr;
}

Path* GotoHelper::GetPath() const {
    return follower ? follower->GetPath() : nullptr;
}

// Starts a new trip from any state, even from DONE, where Update would otherwise return at once.
// The old route is dropped here, and the target is kept as a handle, so it may die on the way.
void GotoHelper::Initialize(const KedoVector3& dest, const KedoVector3& from, float speed_,
                            GameObject* target, bool direct_, bool stopAtEnd_) {
    destination = dest;
    start = from;
    speed = speed_;
    targetHandle = gGetHandle(target);
    direct = direct_;
    stopAtEnd = stopAtEnd_;
    ReleasePathing();
    state = START;
    nextState = START;
}

void GotoHelper::Update() {
    if (state == DONE) return;
    if (nextState != NONE) {
        // Tests the state being left, so it must come before the assignment. A follower made in
        // PLAN or WAIT_ROUTE survives the step into FOLLOW_ROUTE.
        if (state == FOLLOW_ROUTE) ReleasePathing();
        state = nextState;
        nextState = NONE;
        InitState();
        // A state that has already named its successor gives up the rest of this update. A direct
        // trip thus spends one update on START and one on DIRECT, and moves first in the third, in
        // SEGMENT.
        if (nextState != NONE || state == DONE) return;
    }
    DoState();
}

// RayCast answers true when something blocks the way, hence the negation. It takes an origin and
// an offset, not two end points; how far it got, in t, is not needed.
bool GotoHelper::LineClear(const KedoVector3& from, const KedoVector3& to) const {
    float t = 1.0f;
    return !AiMap::RayCast(from.x, from.z, to.x - from.x, to.z - from.z, t, controller->footprint);
}

// Picks the cheapest way that will do and queues its state. Each branch that ends in TO_POINT sets
// the goal itself, because that state has no entry step to do it.
void GotoHelper::InitPlan() {
    ReleasePathing();
    const Physics* physics = Unit() ? Unit()->GetPhysics() : nullptr;
    // Units that follow 3D paths need no ground grid, and a trip under 30 units (900 squared) is
    // not worth planning. Height does not count in that distance.
    if ((physics && physics->Follows3DPaths()) || gDistSqXZ(start, destination) < 900.0f) {
        goal = destination;
        nextState = TO_POINT;
        return;
    }
    const int size = controller->footprint;
    int from = AiMap::GetCellIndex(start.x, start.z);
    int to = AiMap::GetCellIndex(destination.x, destination.z);
    // A unit may stand on a cell its footprint does not fit. The planning start moves to a valid
    // cell nearby; without one there is nothing to plan from.
    if (!AiMap::MoveToClosestValidLocation(from, to, size)) {
        goal = destination;
        nextState = TO_POINT;
        return;
    }
    long x, z;
    AiMap::GetGridCoord(from, &x, &z);
    start = AiMap::GetWorldCoord(x, z);
    if (AiMap::MoveToClosestValidLocation(to, from, size)) {
        AiMap::GetGridCoord(to, &x, &z);
        destination = AiMap::GetWorldCoord(x, z);
    } else {
        float f = 1.0f;
        if (AiMap::FindClosestValidLocation(destination.x, destination.z, start.x - destination.x,
                                            start.z - destination.z, f, size)) {
            // The search ran from the destination back toward the start, and f is the fraction of
            // that way: 0.25 moves the destination a quarter of the way to the start.
            destination = destination + (start - destination) * f;
        } else {
            goal = destination;
            nextState = TO_POINT;
            return;
        }
    }
    if (from == AiMap::GetCellIndex(destination.x, destination.z) || LineClear(start, destination)) {
        auto* line = new (true) PathRequest();
        if (line) {
            PathPoint a, b;
            a.position = start;
            b.position = destination;
            line->Append(a);
            line->Append(b);
            follower = new (true) PathFollower(line, Unit(), controller, false, false, 0.0f);
            // Gives up the creating reference, so the line lives on only through the follower.
            line->Release();
        }
        nextState = follower ? FOLLOW_ROUTE : TO_POINT;
        if (!follower) goal = destination;
        return;
    }
    nextState = REQUEST;
}

void GotoHelper::InitState() {
    switch (state) {
    case START:
        nextState = direct ? DIRECT : PLAN;
        break;
    case DIRECT:
        goal = destination;
        legStart = start;
        nextState = SEGMENT;
        break;
    case PLAN:
        InitPlan();
        break;
    case FOLLOW_ROUTE:
        if (follower) {
            goal = follower->GetCurrent();
            legStart = follower->GetPrevious();
        }
        recheck = false;
        // Bit 0 is set afresh for each new route point and cleared once the avoidance has acted.
        avoidanceFlags = 1;
        break;
    default:
        break;
    }
}

// Does one update's work for the current state. TO_POINT and SEGMENT queue no successor, so they
// run until the next Initialize, and their caller has to notice the arrival.
void GotoHelper::DoState() {
    switch (state) {
    case REQUEST:
        // While the planner is busy the unit stands still and the question is put again at the
        // next update.
        if (!PathPlanMgr::IsBusy()) {
            if (request) request->Release();
            request = new (true) PathRequest();
            nextState =
                request && PathPlanMgr::FindPath(start, destination, controller->footprint, request, -1.0f)
                    ? WAIT_ROUTE
                    : NO_ROUTE;
        }
        gDoStationary(controller);
        break;
    case WAIT_ROUTE:
        if (request && request->done) {
            if (!request->succeeded) {
                nextState = NO_ROUTE;
            } else {
                if (follower) follower->Release();
                follower = new (true) PathFollower(request, Unit(), controller, false, false, 0.0f);
                nextState = follower ? FOLLOW_ROUTE : NO_ROUTE;
            }
        }
        gDoStationary(controller);
        break;
    case TO_POINT:
        if (Unit()) legStart = Unit()->GetWorldPosition();
        Move(0);
        break;
    case FOLLOW_ROUTE: {
        if (!follower) break;
        if (follower->Update()) {
            if (follower->IsEndReached()) {
                nextState = DONE;
                gDoCoast(controller);
                break;
            }
            goal = follower->GetCurrent();
            legStart = follower->GetPrevious();
            avoidanceFlags = 1;
        }
        // The follower's speed replaces the stored one on each update, so a SetSpeed call has no
        // lasting effect on a route.
        speed = follower->GetSpeed();
        if (Move(avoidanceFlags)) {
            recheck = true;
            avoidanceFlags &= ~1;
        } else if (recheck && Unit()) {
            const KedoVector3 p = Unit()->GetWorldPosition();
            int from = AiMap::GetCellIndex(p.x, p.z);
            const int to = AiMap::GetCellIndex(goal.x, goal.z);
            long x, z;
            bool reachable = AiMap::MoveToClosestValidLocation(from, to, controller->footprint);
            if (reachable) {
                AiMap::GetGridCoord(from, &x, &z);
                reachable = from == to || LineClear(AiMap::GetWorldCoord(x, z), goal);
            }
            if (reachable) {
                recheck = false;
            } else {
                start = p;
                nextState = START;
            }
        }
        break;
    }
    case SEGMENT:
        Move(15);
        break;
    case NO_ROUTE:
        goal = destination;
        nextState = TO_POINT;
        gDoStationary(controller);
        break;
    default:
        break;
    }
}

// The avoidance is asked first, and true means it took over, so no controls are computed here.
// Without a unit or its physics nothing happens and the answer is false.
bool GotoHelper::Move(int flags) {
    GameObject* unit = Unit();
    Physics* physics = unit ? unit->GetPhysics() : nullptr;
    if (!physics) return false;
    GameObject* target = gGetPointer(targetHandle);
    const KedoVector3 p = unit->GetWorldPosition();
    KedoVector3 d = goal - p;
    d.y = 0.0f;
    if (controller->avoidance && controller->avoidance->Update(d, goal, flags, target)) return true;
    const bool terminating = stopAtEnd && (!follower || follower->IsTerminatingPoint());
    Rv_Controller& c = *controller;
    // The last point of a trip that must stop there needs controls that take the goal itself into
    // account, not just a velocity; units on 3D paths use them throughout.
    if (terminating || physics->Follows3DPaths()) {
        physics->CalcControlsFromDest(goal, speed, d, c.throttle, c.strafe, c.pitch, c.steer);
        return false;
    }
    float s = speed;
    const float lengthSq = DotProduct(d, d);
    // Within 100 units of the goal a slow turner halves its speed, to have room to come round: at
    // speed 20 and 60 units away it asks for 10.
    if (physics->TurnsSlowly() && lengthSq < 10000.0f) s *= 0.5f;
    // Scales the flat offset to length s. Closer than 0.01 units the velocity is zero, which
    // avoids dividing by nothing.
    const KedoVector3 v = lengthSq > 0.0001f ? d * (s / std::sqrt(lengthSq)) : KedoVector3(0.0f, 0.0f, 0.0f);
    physics->CalcControls(v, d, goal, c.throttle, c.strafe, c.pitch, c.steer);
    return false;
}
