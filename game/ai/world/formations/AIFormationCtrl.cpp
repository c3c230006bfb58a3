/*
 * Runs a computer-driven formation as a state machine. ChangeState turns an order into a pending
 * state, InitState hands the order to the leader and creates the follow task, DoState executes
 * that task until it reports done, and CleanState drops it. CommandOfState ties these steps
 * together: a state for which it gives no command has no follow task.
 */
#include "game/ai/world/formations/AIFormationCtrl.h"

#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/formations/BroadcastCommand.h"
#include "game/ai/world/formations/FormationFlock.h"
#include "game/ai/world/formations/Rv_FormationFlockFollowTask.h"
#include "game/objects/model/GameObject.h"

KEDO_TYPE_DEFINE(AIFormationCtrl);

namespace {

Controller* ControllerOf(const GameObject* object) {
    return object ? static_cast<Controller*>(object->GetUserData(Controller::kUserDataId)) : nullptr;
}

} // namespace

AIFormationCtrl::AIFormationCtrl(Team* team, Formation kind) : FormationFlockCtrl(team, kind) {
    pendingState = WAIT;
}

AIFormationCtrl::~AIFormationCtrl() {
    FlushPendingCommands();
    ReleaseTask();
}

// Kill comes before Release because Release may give up the last reference. Clearing the pointer
// makes a second call do nothing and lets DoState see that there is no task.
void AIFormationCtrl::ReleaseTask() {
    if (!task) return;
    if (task->IsLive()) task->Kill();
    task->Release();
    task = nullptr;
}

int AIFormationCtrl::CommandOfState(int s) {
    switch (s) {
    case WAIT:
        return CmdInfo::kWait;
    case STOP:
        return CmdInfo::kStop;
    case GOTO:
        return CmdInfo::kGoto;
    case FOLLOW:
        return CmdInfo::kFollow;
    case PATROL:
        return CmdInfo::kPatrol;
    case ATTACK:
        return CmdInfo::kAttackTarget;
    case DEFEND:
        return CmdInfo::kDefend;
    default:
        return CmdInfo::kNoCommand;
    }
}

void AIFormationCtrl::ChangeState(int code) {
    const CommandRoute& route = RouteOf(code);
    // An order whose route names no group state leaves the pending state, target, path and flags
    // as they were.
    if (route.groupState == NO_STATE) return;
    pendingState = route.groupState;
    if (route.groupKeeps & kKeepsTarget) target = current.target;
    if (route.groupKeeps & kKeepsPath) path = current.path;
    if (route.groupKeeps & kKeepsFlags) flags = current.flags;
}

void AIFormationCtrl::StartFollowing() {
    ReleaseTask();
    task = new (true) Rv_FormationFlockFollowTask(this);
}

void AIFormationCtrl::InitState() {
    const Team* team = GetTeam();
    if (!team || team->GetMemberCount() == 0) return;
    Controller* leader = ControllerOf(GetLeader());
    switch (state) {
    case WAIT: {
        // A fresh Wait order is built because current may hold another order or none at this
        // point.
        CmdInfo wait;
        wait.command = CmdInfo::kWait;
        if (leader) leader->SetCommand(wait);
        StartFollowing();
        break;
    }
    case GOTO:
        if (current.flags & CmdInfo::kPrimaryOn) primaryFire = true;
        [[fallthrough]];
    case STOP:
    case FOLLOW:
    case PATROL:
    case ATTACK:
    case DEFEND:
        if (leader) leader->SetCommand(current);
        StartFollowing();
        break;
    case TAKEOFF:
    case CARGO:
        busy = true;
        [[fallthrough]];
    // These states create no follow task: the order goes straight to the members, and DoState then
    // returns early.
    case LAND:
        BroadcastCommand(this, current);
        break;
    default:
        break;
    }
}

void AIFormationCtrl::DoState() {
    const Team* team = GetTeam();
    if (!team || team->GetMemberCount() == 0) return;
    const int code = CommandOfState(state);
    if (code == CmdInfo::kNoCommand || !task) return;
    if (task->Done()) {
        // An order of another kind that has meanwhile become current is kept; the formation goes
        // to STOP either way.
        if (current.command == code) ClearCommand();
        pendingState = STOP;
    } else {
        task->Execute();
    }
}

void AIFormationCtrl::CleanState() {
    if (CommandOfState(state) != CmdInfo::kNoCommand) ReleaseTask();
}

void AIFormationCtrl::CheckTasks() {
    // A leader that is missing or has another kind of controller counts as not busy.
    const auto* leader = KedoCast<Rv_Controller>(ControllerOf(GetLeader()));
    busy = leader && leader->IsExecutingPriorityTask();
}

GameObject* AIFormationCtrl::GetAttackTarget(GameObject* attacker, Team* team) const {
    return gChooseClosest(attacker, team);
}

void AIFormationCtrl::Update(float dt) {
    const GameObject* leader = GetLeader();
    if (!leader || !leader->IsLive() || !ControllerOf(leader)) {
        RepeatCommand();
        FormationFlock* flock = GetFormationFlock();
        // The new origin is copied before the loop, since the first pass overwrites it with zero.
        // With offsets (0,0,0), (4,0,2) and (-4,0,2), member 1 becomes (0,0,0) and member 2
        // becomes (-8,0,0).
        if (formation == FORMATION_OFFSETS && flock && flock->GetMemberCount() > 1) {
            // The next member becomes the origin; the others keep their places around it.
            const KedoVector3 origin = flock->GetMemberOffset(1);
            for (int i = 1; i < flock->GetMemberCount(); ++i)
                flock->SetMemberOffset(i, flock->GetMemberOffset(i) - origin);
        }
    }
    TeamController::Update(dt);
}
