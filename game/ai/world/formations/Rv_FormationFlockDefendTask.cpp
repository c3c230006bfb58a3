/*
 * Gives the mates a defend order when DEFEND is entered, with the point wrapped in a path of one
 * entry, and sends them Stop when DEFEND is left.
 */
#include "game/ai/world/formations/Rv_FormationFlockDefendTask.h"

#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/app/CmdInfo.h"

Rv_FormationFlockDefendTask::Rv_FormationFlockDefendTask(FormationFlockCtrl* owner,
                                                         const KedoVector3& position)
    : Rv_FormationFlockTask(owner, nullptr) {
    state = pendingState = START;
    defendPosition = position;
}

Rv_FormationFlockDefendTask::~Rv_FormationFlockDefendTask() = default;

void Rv_FormationFlockDefendTask::InitState() {
    if (state == START) {
        pendingState = DEFEND;
    } else if (state == DEFEND) {
        auto* path = new (true) Path(0u, 0, 0, 0, 0.0f);
        if (!path) return;
        path->Append(PathPoint(defendPosition, 0.0f, 0, 1.0f, 0.0f, KedoQuaternion()));
        Broadcast(CmdInfo::kDefend, 0, path);
        path->Release(); // each handed-on order holds its own reference
    }
}

// The order goes out only in DEFEND, so a task dropped while still in START has nothing to stop.
void Rv_FormationFlockDefendTask::CleanState() {
    if (state == DEFEND) Broadcast(CmdInfo::kStop);
}
