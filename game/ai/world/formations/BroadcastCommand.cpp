/*
 * Walks a team's members in order and forces one order on each controller found, passing over the
 * formation leader. The Stop variant only builds its order and takes the same path; without a team
 * nothing is sent.
 */
#include "game/ai/world/formations/BroadcastCommand.h"

#include "game/app/CmdInfo.h"
#include "game/app/Team.h"
#include "game/objects/model/GameObject.h"

void BroadcastCommand(TeamController* tc, const CmdInfo& cmd) {
    Team* team = tc ? tc->GetTeam() : nullptr;
    if (!team) return;
    const GameObject* leader = team->GetFormationLeader();
    for (int i = 0; i < team->GetMemberCount(); ++i) {
        GameObject* member = team->GetMember(i);
        if (member == leader) continue;
        if (auto* c = static_cast<Controller*>(member->GetUserData(Controller::kUserDataId)))
            c->ForceCommand(cmd);
    }
}

void BroadcastStopCommand(TeamController* tc) {
    CmdInfo stop;
    stop.command = CmdInfo::kStop;
    BroadcastCommand(tc, stop);
}
