#include "game/app/loop/AttractDemoOrders.h"

#include "game/ai/AiData.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/app/CmdInfo.h"
#include "game/app/GameWorlds.h"
#include "game/app/Team.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"

namespace {

constexpr int kPlayerSlots = 4;
// How far ahead of the unit its one-point path lies.
constexpr float kAhead = 400.0f;
// The demo that only waits after its attack range is set, and gets no drive ahead.
constexpr int kWaitingDemo = 3;
// Enemies are considered within 3000 units.
constexpr float kConsiderEnemiesSq = 3000.0f * 3000.0f;

CmdInfo Order(int code, Path* path) {
    CmdInfo cmd;
    cmd.command = code;
    cmd.path = path;
    return cmd;
}

} // namespace

void GiveAttractDemoOrders(GameObject* unit, int demo) {
    if (!unit) return;
    if (const Rv_AiData* ai = gGetAiData(unit); ai && ai->team > 0)
        if (Controller* team = MissionUtility::GetController(MissionUtility::GetTeamPointer(ai->team)))
            team->SetCommand(Order(CmdInfo::kAttackTarget, nullptr));
    Controller* found = MissionUtility::GetController(unit);
    if (!found || !found->IsTypeID(Rv_Controller::rtti)) return;
    auto* controller = static_cast<Rv_Controller*>(found);

    if (demo != kWaitingDemo) {
        const KedoMatrix m = unit->GetWorldMatrix();
        PathPoint point;
        point.position = KedoVector3(m.position.x + m.front.x * kAhead, m.position.y + m.front.y * kAhead,
                                     m.position.z + m.front.z * kAhead);
        point.orientation = KedoQuaternion();
        if (auto* path = new (true) Path(0u, 0, 0, 0, 0.0f)) {
            path->Append(point);
            controller->SetCommand(Order(CmdInfo::kGoto, path));
            if (PhysicsManager* physics = PhysicsManager::Get()) physics->SetImportantFlag(unit, true);
            path->Release();
        }
    }
    // Queued behind the drive ahead: the attack (or the wait) with the demo's range.
    controller->firingRange = demo == 1 ? 400.0f : 500.0f;
    controller->QueueCommand(Order(demo == kWaitingDemo ? CmdInfo::kWait : CmdInfo::kAttackTarget, nullptr));
    controller->attackRange = kConsiderEnemiesSq;
}

void GiveAttractDemoOrdersToPlayers(int demo) {
    if (!gameSimWorld) return;
    for (int slot = 0; slot < kPlayerSlots; ++slot)
        GiveAttractDemoOrders(gameSimWorld->GetPlayer(slot), demo);
}
