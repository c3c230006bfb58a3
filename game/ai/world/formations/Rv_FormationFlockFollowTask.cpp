/*
 * Keeps the formation's slots up to date while the followers steer to them by their own tasks.
 * Entering FOLLOW works out the slots before the follow order goes out, and each later step works
 * them out again. A computer-driven leader is also held below the slowest member's top speed so
 * that the others can catch up; a player's speed is left alone.
 */
#include "game/ai/world/formations/Rv_FormationFlockFollowTask.h"

#include "game/ai/world/formations/BroadcastCommand.h"
#include "game/ai/world/formations/FlockQueries.h"
#include "game/ai/world/formations/FormationFlockCtrl.h"
#include "game/app/CmdInfo.h"
#include "game/app/FsmController.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/Physics.h"

#include <algorithm>
#include <cfloat>

Rv_FormationFlockFollowTask::Rv_FormationFlockFollowTask(FormationFlockCtrl* owner)
    : Rv_FormationFlockTask(owner, nullptr) {
    state = pendingState = START;
}

Rv_FormationFlockFollowTask::~Rv_FormationFlockFollowTask() = default;

void Rv_FormationFlockFollowTask::InitState() {
    if (state == START)
        pendingState = FOLLOW;
    else if (state == FOLLOW)
        InitFollow();
}

void Rv_FormationFlockFollowTask::DoState() {
    if (state == FOLLOW) DoFollow();
}

void Rv_FormationFlockFollowTask::CleanState() {
    if (state == FOLLOW) CleanFollow();
}

void Rv_FormationFlockFollowTask::InitFollow() {
    HeadingFromLeader();
    CalculateFollowPositions(gameSimWorld ? gameSimWorld->fixedStep : 0.0f);
    Broadcast(CmdInfo::kFollowLeader, 0, nullptr,
              GetFormationController()->IsPrimaryFire() ? long(CmdInfo::kPrimaryOn) : 0L);
}

// leaderSlowed pairs each restore with an earlier save. It is cleared even without a leader, so a
// later leader is not given back a speed that was never saved for it.
void Rv_FormationFlockFollowTask::RestoreLeaderSpeed() {
    GameObject* leader = GetLeader();
    Physics* physics = leader ? leader->GetPhysics() : nullptr;
    if (physics && leaderSlowed) physics->RestoreTopSpeed();
    leaderSlowed = false;
}

void Rv_FormationFlockFollowTask::CleanFollow() {
    BroadcastStopCommand(GetFormationController());
    const GameObject* leader = GetLeader();
    if (leader && leader->GetPlayerIndex() < 0) RestoreLeaderSpeed();
}

void Rv_FormationFlockFollowTask::DoFollow() {
    CalculateFollowPositions(gameSimWorld ? gameSimWorld->fixedStep : 0.0f);
    GameObject* leader = GetLeader();
    if (!leader || leader->GetPlayerIndex() >= 0) return;
    // Must come before the minimum is taken, which includes the leader: a leader still slowed from
    // 20 to 16 would next give 12.8, and grow slower with each step.
    RestoreLeaderSpeed();
    FormationFlockCtrl* ctrl = GetFormationController();
    const Team* team = ctrl->GetTeam();
    float v = FLT_MAX;
    const auto* const first = team->GetMembers().GetFirst();
    for (const auto* node = first; node; node = node->GetNext()) {
        if (const Physics* physics = node->GetValue()->AsObject()->GetPhysics())
            v = std::min(v, physics->GetTopSpeed());
    }
    // With top speeds of 20, 15 and 25 the leader gets 0.8 * 15 = 12, or 7.5 as soon as one
    // follower is too far from its slot.
    float factor = 0.8f;
    const float allowed = ctrl->GetOutOfFormationSeparation();
    for (const auto* node = first ? first->GetNext() : nullptr; node; node = node->GetNext()) {
        const GameObject* follower = node->GetValue()->AsObject();
        KedoVector3 slot = ctrl->GetMemberPosition(follower);
        const KedoVector3 d = follower->GetWorldPosition() - slot;
        // A distant follower for which gFlyerAdjustSlotPos returns true does not slow the leader.
        if (d.x * d.x + d.z * d.z > allowed * allowed && !gFlyerAdjustSlotPos(follower, leader, &slot)) {
            factor = 0.5f;
            break;
        }
    }
    Physics* physics = leader->GetPhysics();
    if (!physics) return;
    // Saved before the change, so that the next step or CleanFollow can bring back the full speed.
    physics->SaveTopSpeed();
    physics->SetTopSpeed(factor * v);
    leaderSlowed = true;
}
