/*
 * Moves a unit along a path one leg at a time, whether the path was given or is a two-point line
 * made here to a point or an object. The start state sets the first leg; the goto state steps the
 * follower, steers, and sets the next leg when a point is reached, until the path ends in shooting
 * or in being done. In a chase the target is checked before aiming and movement, and the path is
 * made again when the target has moved too far from the goal. Firing comes last in an update.
 */
#include "game/ai/world/tasks/GotoTask.h"

#include "engine/core/KedoRand.h"
#include "game/ai/AiData.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/PathFollower.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"

#include <cmath>

GotoTask::GotoTask(Rv_Controller* owner, Path* path, bool startAtClosest, bool topSpeed_)
    : Rv_Task(owner, nullptr), authoredPath(true), topSpeed(topSpeed_) {
    const int count = path ? path->GetPointCount() : 0;
    if (count > 0) goal = path->GetPoint(count - 1).position;
    // Without a path the follower stays null, and the start state in InitState then ends the task.
    if (path) follower = new (true) PathFollower(path, GetMe(), owner, true, startAtClosest, 0.0f);
    subState = nextSubState = TASK_START;
}

GotoTask::GotoTask(Rv_Controller* owner, Path* path, GameObject* leader)
    : GotoTask(owner, path, false, false) {
    // Held as a handle, not a pointer, so that a leader that has gone is found missing in
    // IsLeaderAhead, which then lets the unit go on.
    leaderHandle = gGetHandle(leader);
}

GotoTask::GotoTask(Rv_Controller* owner, GameObject* target, bool shootAtEnd_) : Rv_Task(owner, target) {
    if (!target) {
        subState = nextSubState = TASK_DONE;
        return;
    }
    subState = nextSubState = TASK_START;
    goal = target->GetWorldPosition();
    const Physics* physics = owner ? owner->GetPhysics() : nullptr;
    // A target on the ground is approached at the unit's own set altitude; otherwise the target's
    // height is kept as the goal.
    if (gOnGround(target) && physics) goal.y += physics->GetSetAltitude();
    GeneratePath();
    shootAtEnd = shootAtEnd_;
}

GotoTask::GotoTask(Rv_Controller* owner, const KedoVector3& point) : Rv_Task(owner, nullptr), goal(point) {
    GeneratePath();
    subState = nextSubState = TASK_START;
}

GotoTask::~GotoTask() {
    if (follower) follower->Release();
}

bool GotoTask::IsTerminatingPoint() const {
    return follower && follower->IsTerminatingPoint();
}

float GotoTask::TopSpeed() const {
    const Physics* physics = owner ? owner->GetPhysics() : nullptr;
    return physics ? physics->GetTopSpeed() : 0.0f;
}

void GotoTask::GeneratePath() {
    GameObject* me = GetMe();
    if (!me) return;
    auto* path = new (true) Path(0u, 0, 0, 0, 0.0f);
    if (!path) return;
    PathPoint a, b;
    a.position = me->GetWorldPosition();
    b.position = goal;
    path->Append(a);
    path->Append(b);
    if (follower) follower->Release();
    follower = new (true)
        PathFollower(path, me, owner, authoredPath, false, gGetApproachOffset(me, gGetPointer(targetHandle)));
    // The follower goes on using the path, so this gives up just the reference held here.
    path->Release();
}

void GotoTask::StartLeg() {
    SetGoto(follower->GetCurrent(), follower->GetPrevious(), TopSpeed(), gGetPointer(targetHandle),
            authoredPath);
}

void GotoTask::InitState() {
    switch (subState) {
    case TASK_START:
        InitStationary();
        if (!follower) {
            nextSubState = TASK_DONE;
            break;
        }
        StartLeg();
        nextSubState = TASK_GOTO;
        break;
    case TASK_GOTO:
        InitGoto();
        break;
    case TASK_SHOOT:
        InitWait();
        break;
    default:
        break;
    }
}

void GotoTask::CleanState() {
    if (subState == TASK_DONE) return;
    if (owner) owner->strafe = 0.0f;
    if (subState == TASK_GOTO) CleanGoto();
}

bool GotoTask::ProcessTargetObject() {
    GameObject* target = gGetPointer(targetHandle);
    if (!target) {
        nextSubState = TASK_DONE;
        targetHandle = 0;
        return true;
    }
    const Physics* physics = target->GetPhysics();
    const KedoVector3 v = physics ? physics->GetVelocity() : KedoVector3(0.0f, 0.0f, 0.0f);
    const KedoVector3 position = target->GetWorldPosition();
    // Both must hold: a speed above 0.1 and a distance over 80 on the ground plane (80 x 80 =
    // 6400). A target 81 away but standing still keeps the old path. Returning true ends the
    // update in DoState without aiming or firing.
    if (DotProduct(v, v) > 0.01f && gDistSqXZ(position, goal) > 6400.0f) {
        const Rv_AiData* ai = gGetAiData(GetMe());
        // Members of a group re-plan a chase in about one update of ten, so that a group does not
        // ask for routes all at once.
        if (ai && ai->teamLink != 0 && KedoRandFloat() <= 0.9f) return false;
        if (follower) follower->Release();
        // Cleared because GeneratePath releases a non-null follower, which would release this one
        // twice, and because it may return without making a new one.
        follower = nullptr;
        goal = position;
        const Physics* mine = owner->GetPhysics();
        if (gOnGround(target) && mine) goal.y += mine->GetSetAltitude();
        GeneratePath();
        if (follower) StartLeg();
        nextSubState = TASK_GOTO;
        return true;
    }
    return false;
}

void GotoTask::DoState() {
    if (!DoStateProlog()) return;
    if (targetHandle != 0 && ProcessTargetObject()) return;
    attack.UpdateTarget();
    aimed = attack.Aim();
    switch (subState) {
    case TASK_START:
        DoStationary();
        break;
    case TASK_GOTO:
        if (follower && follower->Update()) {
            if (follower->IsEndReached()) {
                nextSubState = shootAtEnd ? TASK_SHOOT : TASK_DONE;
            } else {
                StartLeg();
                nextSubState = TASK_GOTO;
            }
            gDoCoast(owner);
        } else if (follower) {
            SetGotoSpeed(topSpeed ? TopSpeed() : follower->GetSpeed());
            if (leaderHandle == 0 || IsLeaderAhead())
                DoGoto();
            else
                gDoStationary(owner);
        }
        break;
    case TASK_SHOOT:
        DoWait();
        break;
    default:
        break;
    }
    if (aimed) attack.Fire();
}

bool GotoTask::IsLeaderAhead() const {
    const GameObject* leader = gGetPointer(leaderHandle);
    const GameObject* me = GetMe();
    // Whatever is missing, the answer is to go on, so that the unit does not stand waiting for a
    // leader that is gone.
    if (!leader || !me || !follower || !follower->GetPath()) return true;
    const Path* path = follower->GetPath();
    int m = 0, l = 0;
    const KedoVector3 mine = gGetClosestPointXZ(path, me->GetWorldPosition(), &m);
    const KedoVector3 theirs = gGetClosestPointXZ(path, leader->GetWorldPosition(), &l);
    if (m != l) return m < l;
    const KedoVector3 n = path->GetPoint(m).position;
    const float dm = std::sqrt(gDistSqXZ(mine, n));
    const float dl = std::sqrt(gDistSqXZ(theirs, n));
    const Physics* physics = me->GetPhysics();
    KedoVector3 v = physics ? physics->GetVelocity() : KedoVector3(0.0f, 0.0f, 0.0f);
    v.y = 0.0f;
    const float b = physics ? physics->GetBrakingDist(std::sqrt(DotProduct(v, v))) : 0.0f;
    // Both distances run to the same path point, so the larger one is farther behind. With 90 left
    // for the unit, 40 for the leader and a braking distance of 8, it goes, as 90 > 30 + 12 + 40;
    // with 80 left it stands.
    return dm > 30.0f + 1.5f * b + dl;
}
