/*
 * Keeps a unit near a point or an object by switching between two sub-states: SHOOT, which circles
 * the guarded place, and GOTO, which drives back to it. Each update first checks that a guarded
 * object still exists, then picks a target and aims, then moves, and fires last. InitState and
 * DoState share wanderDestination: in SHOOT it is a spot on the circle, in GOTO the guarded place
 * itself. Sub-state changes are only requested here; the base class enters them in the next
 * Execute.
 */
#include "game/ai/world/tasks/Rv_DefenseTask.h"

#include "engine/core/KedoRand.h"
#include "game/ai/world/AiQueries.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/Rv_Avoid.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"

#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831853f;

// Without a world the time stays 0, so the wander timer never runs out.
float Now() {
    return gameSimWorld ? gameSimWorld->simTime : 0.0f;
}

} // namespace

Rv_DefenseTask::Rv_DefenseTask(Rv_Controller* owner, const KedoVector3& point)
    : Rv_Task(owner, nullptr), guardObject(false), guardedPoint(point) {
    // The base class starts in DONE, where Execute returns at once. Setting both fields to START
    // makes the first Execute run InitState.
    subState = nextSubState = TASK_START;
}

Rv_DefenseTask::Rv_DefenseTask(Rv_Controller* owner, GameObject* object)
    : Rv_Task(owner, object), guardObject(true) {
    subState = nextSubState = TASK_START;
}

Rv_DefenseTask::~Rv_DefenseTask() {
    // Cleaned here because a base destructor can no longer reach this class's override. After Kill
    // the sub-state is already DONE, so nothing is cleaned twice.
    if (subState != TASK_DONE) CleanState();
    subState = TASK_DONE;
}

GameObject* Rv_DefenseTask::Guarded() const {
    return guardObject ? gGetPointer(targetHandle) : nullptr;
}

float Rv_DefenseTask::Radii() const {
    // A point has no size of its own: a unit of radius 5 guarding one gets a circle of 35 and a
    // leash of 65.
    return (guardObject ? gGetCollisionRadius(Guarded()) : 0.0f) + gGetCollisionRadius(GetMe());
}

float Rv_DefenseTask::GetWanderRadius() const {
    return 30.0f + Radii();
}

float Rv_DefenseTask::GetLeashRadius() const {
    return 60.0f + Radii();
}

KedoVector3 Rv_DefenseTask::GetGuardedPlace() const {
    const Physics* physics = owner->GetPhysics();
    const float altitude = physics ? physics->GetSetAltitude() : 0.0f;
    if (!guardObject) return guardedPoint + KedoVector3(0.0f, altitude, 0.0f);
    const GameObject* object = Guarded();
    // With the object gone the unit's own position stands in, so callers need no null check.
    if (!object) return GetMe()->GetWorldPosition();
    KedoVector3 place = object->GetWorldPosition();
    // An object off the ground keeps its own height; the unit's set altitude is added only to
    // ground level places.
    if (gOnGround(object)) place.y += altitude;
    return place;
}

void Rv_DefenseTask::InitState() {
    switch (subState) {
    case TASK_START:
        // This request makes Execute return before DoState, so the first wander spot is chosen one
        // update later.
        nextSubState = TASK_SHOOT;
        break;
    case TASK_GOTO:
        InitGoto();
        break;
    case TASK_SHOOT: {
        patternEndTime = Now() + 10.0f; // the wander timer
        GameObject* object = Guarded();
        // The old destination stays; DoState runs next in the same Execute and ends the task.
        if (guardObject && !object) break;
        const float a = kTwoPi * KedoRandFloat();
        const float w = GetWanderRadius();
        wanderDestination = GetGuardedPlace() + KedoVector3(std::sin(a) * w, 0.0f, std::cos(a) * w);
        const Physics* physics = owner->GetPhysics();
        SetGoto(wanderDestination, GetMe()->GetWorldPosition(), physics ? physics->GetTopSpeed() : 0.0f,
                object, false);
        break;
    }
    default:
        break;
    }
}

void Rv_DefenseTask::CleanState() {
    // Leaving SHOOT must not release the pathing: DoState hands over the return path while still
    // in SHOOT, and this runs before GOTO is entered.
    if (subState == TASK_GOTO) CleanGoto();
}

void Rv_DefenseTask::DoState() {
    if (guardObject && !Guarded()) {
        nextSubState = TASK_DONE;
        targetHandle = 0;
        return;
    }
    attack.UpdateTarget();
    aimed = attack.Aim();
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    if (subState == TASK_GOTO) {
        // 900 is 30 squared, measured on the ground plane. Arriving asks for SHOOT, whose init
        // picks a fresh spot on the circle.
        if (gDistSqXZ(mine, wanderDestination) < 900.0f)
            nextSubState = TASK_SHOOT;
        else
            DoGoto();
    } else if (subState == TASK_SHOOT) {
        DoWander();
        const KedoVector3 place = GetGuardedPlace();
        const float leash = GetLeashRadius();
        if (gDistSqXZ(mine, place) <= leash * leash) {
            // Asking for the sub-state already running enters it again, which draws a new spot and
            // restarts the timer.
            if (Now() > patternEndTime) nextSubState = TASK_SHOOT;
        } else {
            // Strayed too far: back to the guarded place itself along a planned path.
            wanderDestination = place;
            const Physics* physics = owner->GetPhysics();
            // InitGoto does nothing for this task, so the destination has to be set before GOTO is
            // entered.
            SetGoto(place, mine, physics ? physics->GetTopSpeed() : 0.0f, Guarded(), false);
            nextSubState = TASK_GOTO;
        }
    }
    if (aimed) attack.Fire();
}

void Rv_DefenseTask::DoWander() {
    const KedoVector3 mine = GetMe()->GetWorldPosition();
    const KedoVector3 place = GetGuardedPlace();
    const GameObject* object = Guarded();
    // Outward from a point or a building; toward a vehicle it escorts.
    KedoVector3 facing = !guardObject || gIsStatic(object) ? mine - place : place - mine;
    // Height differences must not tilt the wanted facing.
    facing.y = 0.0f;
    const KedoVector3 g = GetGotoPoint();
    // When avoidance returns true, the usual controls are not computed in this update.
    if (owner->avoidance && owner->avoidance->Update(facing, g, 0, nullptr)) return;
    if (Physics* physics = owner->GetPhysics()) {
        physics->CalcControlsFromDest(g, 0.5f * physics->GetTopSpeed(), facing, owner->throttle,
                                      owner->strafe, owner->pitch, owner->steer);
    }
}
