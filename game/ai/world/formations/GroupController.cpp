/*
 * Looks up an order's state with RouteOf and, on entering that state, broadcasts the order to the
 * team. ChangeState picks the pending state and copies the kept fields, InitState does the
 * sending, and CheckTasks derives busy from the members' own controllers. States do no work after
 * their entry, so nothing here tracks whether members finish an order.
 */
#include "game/ai/world/formations/GroupController.h"

#include "game/ai/AiRandom.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/formations/BroadcastCommand.h"
#include "game/objects/model/GameObject.h"

KEDO_TYPE_DEFINE(GroupController);

GroupController::GroupController(Team* team) : TeamController(team) {}

GroupController::~GroupController() {
    FlushPendingCommands();
}

void GroupController::Kill() {
    // Built here rather than taken from current, so members are told to wait whatever order the
    // group last had.
    CmdInfo wait;
    wait.command = CmdInfo::kWait;
    BroadcastCommand(this, wait);
    ClearCommand();
    FlushPendingCommands();
    FsmController::Kill();
}

int GroupController::StateForCommand(int code) {
    return RouteOf(code).groupState;
}

void GroupController::CopyForState(int code) {
    const uint8_t keeps = RouteOf(code).groupKeeps;
    // A field whose bit is clear keeps the value an earlier order left in it.
    if (keeps & kKeepsTarget) target = current.target;
    if (keeps & kKeepsPath) path = current.path;
    if (keeps & kKeepsFlags) flags = current.flags;
}

void GroupController::ChangeState(int code) {
    const int s = StateForCommand(code);
    if (s == NO_STATE) return; // the pending state stays as it is
    pendingState = s;
    CopyForState(code);
}

void GroupController::InitState() {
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
        // Empty in this class: the state is entered but the members are told nothing.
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

// Sends current itself, not the copies CopyForState made, so fields the group does not keep still
// reach the members.
void GroupController::InitWait() {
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
    // Cleared first, so a missing or empty team is not busy.
    busy = false;
    const Team* team = GetTeam();
    for (int i = 0; team && i < team->GetMemberCount(); ++i) {
        const auto* unit = KedoCast<Rv_Controller>(
            static_cast<Controller*>(team->GetMember(i)->GetUserData(Controller::kUserDataId)));
        // A member whose controller is absent or of another type gives null here and does not hold
        // the group up.
        if (unit && unit->IsExecutingPriorityTask()) {
            busy = true;
            return;
        }
    }
}

GameObject* GroupController::GetAttackTarget(GameObject*, Team* team) const {
    // Must come before the draw: an empty team would ask for 0 to -1, where three members ask for
    // 0 to 2.
    if (!team || team->GetMemberCount() == 0) return nullptr;
    return team->GetMember(gGetRandomInt(0, team->GetMemberCount() - 1));
}
