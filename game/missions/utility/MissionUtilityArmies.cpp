// The script API's background-army calls: soldier and flyer armies placed at path points and sent
// along paths.
#include "game/missions/utility/MissionUtility.h"

#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/missions/PropSoldierManager.h"
#include "game/missions/ScriptPoints.h"

namespace {

constexpr float kMarchSpeed = 6.5f;
// Limits flyer armies only; AddPropArmy passes its count on unchanged.
constexpr int kMaxScriptFlyers = 10;

} // namespace

// Returns -1 when the path or point isn't found. Only x and z of the point are handed on, so its
// height plays no part, unlike in AddFlyerArmy.
int MissionUtility::AddPropArmy(char type, const char* path, int n, int count, float scale) {
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    if (!point) return -1;
    return PropSoldierManager::AddArmy(int8_t(type), count, point->position.x, point->position.z, scale);
}

int MissionUtility::AddFlyerArmy(char type, const char* path, int n, int count, float spread) {
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    if (!point) return -1;
    // Only the top is capped: 25 becomes 10, while zero or less passes through.
    if (count > kMaxScriptFlyers) count = kMaxScriptFlyers;
    const KedoVector3& p = point->position;
    return PropSoldierManager::AddFlyerArmy(int8_t(type), count, p.x, p.y, p.z, spread);
}

void MissionUtility::RemoveArmy(int id) {
    PropSoldierManager::RemoveArmy(int8_t(id));
}

void MissionUtility::RemoveFlyerArmy(int id) {
    // A script may hand back the -1 of a failed AddFlyerArmy; it is ignored here.
    if (id >= 0) PropSoldierManager::RemoveFlyerArmy(int8_t(id));
}

void MissionUtility::SetPropArmyWayPoints(int id, const char* path, bool startFlag) {
    if (id < 0) return;
    const int8_t army = int8_t(id);
    // The halt comes before the path lookup, so an unknown path name still halts the army.
    PropSoldierManager::HaltArmy(army);
    const Path* found = ScriptPoints::FindPath(path);
    if (!found) return;
    const int count = found->GetPointCount();
    for (int k = 0; k < count; ++k) {
        const KedoVector3& p = found->GetPoint(k).position;
        PropSoldierManager::AddTargetPoint(army, p.x, p.z, kMarchSpeed);
    }
    // A path of type 1 is walked there and back.
    if (found->type == 1)
        for (int k = count - 2; k >= 1; --k) {
            // The way back leaves out both ends: four points give 0 1 2 3 2 1, and the loop then
            // leads to 0 again. With two points nothing is added.
            const KedoVector3& p = found->GetPoint(k).position;
            PropSoldierManager::AddTargetPoint(army, p.x, p.z, kMarchSpeed);
        }
    PropSoldierManager::LoopWayPoints(army, found->type == 1 || found->type == 2);
    // The flag works in reverse: passing true leaves this call out.
    if (!startFlag) PropSoldierManager::GotoClosestTargetPoint(army);
}
