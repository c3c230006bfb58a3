/*
 * Runs a team's orders as a state machine. ChangeState turns an order code into a pending state
 * and copies the fields that state needs from the current order; InitState then acts on the state
 * entered, and the entry methods here pass the current order on to the team. CheckTasks polls the
 * members' controllers to set the busy flag, and GetAttackTarget picks a member of an opposing
 * team at random.
 */
#include "game/ai/GroupController.h"

#include "game/ai/AiRandom.h"
#include "game/ai/BroadcastCommand.h"
#include "game/ai/Rv_Controller.h"
#include "game/objects/GameObject.h"

KEDO_TYPE_DEFINE(GroupController);

GroupController::GroupController(Team* team) : TeamController(team) {}

GroupController::~GroupController() {
    // Kill flushes too; this covers a controller destroyed without it.
    FlushPendingCommands();
}

void GroupController::Kill() {
    CmdInfo wait;
    wait.command = CmdInfo::kWait;
    // Sent directly, without a state change, and ahead of dropping the group's own order and its
    // pending ones.
    BroadcastCommand(this, wait);
    ClearCommand();
    FlushPendingCommands();
    FsmController::Kill();
}

int GroupController::StateForCommand(int code) {
    switch (code) {
    case CmdInfo::kStop:
        return STOP;
    case CmdInfo::kWait:
        return WAIT;
    case CmdInfo::kGoto:
        return GOTO;
    case CmdInfo::kFollow:
        return FOLLOW;
    case CmdInfo::kPatrol:
        return PATROL;
    case CmdInfo::kAttackTarget:
        return ATTACK;
    case CmdInfo::kDefend:
        return DEFEND;
    case CmdInfo::kFollowLeader:
        return FOLLOW_LEADER;
    case CmdInfo::kLand:
        return LAND;
    case CmdInfo::kTakeoff:
        return TAKEOFF;
    case CmdInfo::kCargo:
        return CARGO;
    default:
        // Codes without a state of their own, such as kLandAndTakeoff and kGarbage, end here, and
        // ChangeState then does nothing.
        return NO_STATE;
    }
}

// Reads the current order, so that must already be in place when the state is chosen. Fields a
// code does not use keep their earlier values: an attack replaces the target but leaves path and
// flags, and a stop changes none of the three.
void GroupController::CopyForState(int code) {
    const bool copyTarget = code == CmdInfo::kGoto || code == CmdInfo::kFollow ||
                            code == CmdInfo::kAttackTarget || code == CmdInfo::kDefend;
    const bool copyPath = code == CmdInfo::kGoto || code == CmdInfo::kFollow || code == CmdInfo::kPatrol ||
                          code == CmdInfo::kDefend;
    const bool copyFlags = code == CmdInfo::kGoto || code == CmdInfo::kPatrol;
    if (copyTarget) target = current.target;
    if (copyPath) path = current.path;
    if (copyFlags) flags = current.flags;
}

void GroupController::ChangeState(int code) {
    const int s = StateForCommand(code);
    if (s == NO_STATE) return; // the pending state stays as it is
    pendingState = s;
    CopyForState(code);
}

void GroupController::InitState() {
    // Looks at the state already entered, not the pending one; a state without a case sends
    // nothing.
    switch (state) {
    case WAIT:
        InitWait();
        break;
    case STOP:
        InitStop();
        break;
    case GOTO:
        InitGoto();
        break;
    case FOLLOW:
        InitFollow();
        break;
    case PATROL:
        InitPatrol();
        break;
    case ATTACK:
        InitAttack();
        break;
    case DEFEND:
        InitDefend();
        break;
    case FOLLOW_LEADER:
        InitFollowLeader();
        break;
    case LAND:
        InitLand();
        break;
    case TAKEOFF:
        InitTakeoff();
        break;
    case CARGO:
        InitCargo();
        break;
    default:
        break;
    }
}

void GroupController::InitWait() {
    // Members receive the whole current order, not the target, path and flags copied by
    // CopyForState.
    BroadcastCommand(this, current);
}
void GroupController::InitStop() {
    BroadcastCommand(this, current);
}
void GroupController::InitGoto() {
    BroadcastCommand(this, current);
}
void GroupController::InitFollow() {
    BroadcastCommand(this, current);
}
void GroupController::InitPatrol() {
    BroadcastCommand(this, current);
}
void GroupController::InitAttack() {
    BroadcastCommand(this, current);
}
void GroupController::InitDefend() {
    BroadcastCommand(this, current);
}
void GroupController::InitLand() {
    BroadcastCommand(this, current);
}
void GroupController::InitTakeoff() {
    BroadcastCommand(this, current);
}
void GroupController::InitCargo() {
    BroadcastCommand(this, current);
}

void GroupController::CheckTasks() {
    // Cleared first, so a missing or empty team counts as not busy.
    busy = false;
    const Team* team = GetTeam();
    for (int i = 0; team && i < team->GetMemberCount(); ++i) {
        const auto* unit = KedoCast<Rv_Controller>(
            static_cast<Controller*>(team->GetMember(i)->GetUserData(Controller::kUserDataId)));
        // One member on a priority task settles the answer; members whose controller is not an
        // Rv_Controller are passed over.
        if (unit && unit->IsExecutingPriorityTask()) {
            busy = true;
            return;
        }
    }
}

GameObject* GroupController::GetAttackTarget(GameObject*, Team* team) const {
    if (!team || team->GetMemberCount() == 0) return nullptr;
    // Both bounds are inclusive, hence the minus one: a team of three draws 0 to 2. A single
    // member is returned without using up a random number.
    return team->GetMember(gGetRandomInt(0, team->GetMemberCount() - 1));
}
