/*
 * Runs the player's squad as a state machine whose follow, attack and defend states each work
 * through one task object. ChangeState turns an order into a pending state, InitState builds the
 * task, DoState executes it until it is done and then chooses the next state, and CleanState
 * releases it. Update comes first each step: it ends the squad if the leader is lost, handles
 * fallen mates and the squad display, and only then lets the base class run the states.
 */
#include "game/ai/world/formations/PlayerFormationCtrl.h"

#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/formations/BroadcastCommand.h"
#include "game/ai/world/formations/Rv_FormationFlockAttackTask.h"
#include "game/ai/world/formations/Rv_FormationFlockDefendTask.h"
#include "game/ai/world/formations/Rv_FormationFlockFollowTask.h"
#include "game/app/GameWorlds.h"
#include "game/app/SoundList.h"
#include "game/objects/model/GameObject.h"

KEDO_TYPE_DEFINE(PlayerFormationCtrl);

PlayerFormationCtrl::Hooks PlayerFormationCtrl::sHooks;

namespace {

Controller* ControllerOf(const GameObject* object) {
    return object ? static_cast<Controller*>(object->GetUserData(Controller::kUserDataId)) : nullptr;
}

} // namespace

PlayerFormationCtrl::PlayerFormationCtrl(Team* team, Formation kind) : FormationFlockCtrl(team, kind) {
    // Lets the first Update enter FOLLOW_LEADER without any order.
    pendingState = FOLLOW_LEADER;
}

PlayerFormationCtrl::~PlayerFormationCtrl() {
    ReleaseTask();
}

void PlayerFormationCtrl::ReleaseTask() {
    if (!task) return;
    // Killed first, so the task ends even if something else still holds a reference. The pointer
    // is nulled afterwards because CleanState, InitState and the destructor may each call this for
    // the same task.
    if (task->IsLive()) task->Kill();
    task->Release();
    task = nullptr;
}

void PlayerFormationCtrl::ChangeState(int code) {
    switch (code) {
    case CmdInfo::kStop:
        pendingState = STOP;
        break;
    case CmdInfo::kFollow:
        pendingState = FOLLOW_LEADER;
        break;
    case CmdInfo::kAttackTarget:
        pendingState = ATTACK;
        // InitState reads this copy, not current, when it builds the attack.
        target = current.target;
        break;
    case CmdInfo::kDefend:
        pendingState = DEFEND;
        path = current.path;
        break;
    default:
        break; // a Goto, Wait or Patrol given to the squad selects no state
    }
}

void PlayerFormationCtrl::InitState() {
    switch (state) {
    case STOP:
        BroadcastStopCommand(this);
        break;
    case FOLLOW_LEADER:
        ReleaseTask();
        task = new (true) Rv_FormationFlockFollowTask(this);
        break;
    case ATTACK: {
        ReleaseTask();
        GameObject* t = target != 0 && gameSimWorld
                            ? gameSimWorld->GetObjectList().FindSequence(unsigned(target))
                            : nullptr;
        // An object without physics is treated like one that is gone.
        if (t && !t->GetPhysics()) t = nullptr;
        // A handle that names nothing any more still makes a targeted attack, which ends at once.
        task = target != 0 ? new (true) Rv_FormationFlockAttackTask(this, t)
                           : new (true) Rv_FormationFlockAttackTask(this);
        break;
    }
    case DEFEND: {
        ReleaseTask();
        // With no path, or an empty one, the squad defends the world origin.
        const KedoVector3 at =
            path && path->GetPointCount() > 0 ? path->GetPoint(0).position : KedoVector3(0.0f, 0.0f, 0.0f);
        task = new (true) Rv_FormationFlockDefendTask(this, at);
        break;
    }
    default:
        break;
    }
}

void PlayerFormationCtrl::DoState() {
    int code = CmdInfo::kNoCommand;
    int next = NO_STATE;
    switch (state) {
    case FOLLOW_LEADER:
        code = CmdInfo::kFollow, next = STOP;
        break;
    case ATTACK:
        code = CmdInfo::kAttackTarget, next = FOLLOW_LEADER;
        break;
    case DEFEND:
        code = CmdInfo::kDefend, next = FOLLOW_LEADER;
        break;
    default:
        return;
    }
    if (!task) return;
    if (task->Done()) {
        // Clears only the order this state serves: a follow begun without an order has nothing to
        // clear, and a different current order is left alone.
        if (current.command == code) ClearCommand();
        pendingState = next;
    } else {
        task->Execute();
    }
}

void PlayerFormationCtrl::CleanState() {
    switch (state) {
    case STOP:
        BroadcastStopCommand(this);
        break;
    case FOLLOW_LEADER:
    case ATTACK:
    case DEFEND:
        ReleaseTask();
        break;
    default:
        break;
    }
}

void PlayerFormationCtrl::PlayMateDeath() const {
    // An unset hook counts as no cinematic view.
    if (sHooks.isCinematicView && sHooks.isCinematicView()) return;
    SoundList::PlayInterfaceSound("death2");
}

void PlayerFormationCtrl::Update(float dt) {
    Team* team = GetTeam();
    const GameObject* leader = GetLeader();
    if (!team || !leader || !leader->IsLive() || !ControllerOf(leader)) {
        if (team) team->Kill(); // the squad ends with its leader
        return;
    }
    // Must run before the base Update, which takes the dead out of the team, so a fallen mate is
    // met here once. Index 0 is the leader, already checked above.
    for (int i = 1; i < team->GetMemberCount(); ++i) {
        if (!team->GetMember(i)->IsLive()) PlayMateDeath();
    }
    if (sHooks.squadInterfaceEnabled) {
        const bool on = sHooks.squadInterfaceEnabled();
        // The hooks are called only when display and member count disagree. A mate that has just
        // died still counts, so a leader with one fallen mate hides the display on the next
        // Update.
        if (team->GetMemberCount() == 1 && on && sHooks.disableSquadInterface) sHooks.disableSquadInterface();
        if (team->GetMemberCount() > 1 && !on && sHooks.enableSquadInterface) sHooks.enableSquadInterface();
    }
    TeamController::Update(dt);
}
