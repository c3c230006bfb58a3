/*
 * Ties the AI grid and the path planner to the mission's life. Register hooks PostLoad, which
 * loads the grid over the terrain's extents, and PostRun, which ends the current request and
 * cleans the planner.
 */
#include "game/ai/world/PathingFeature.h"

#include "game/ai/AiMap.h"
#include "game/ai/paths/PathPlanMgr.h"
#include "game/ai/paths/PathPlanner.h"
#include "game/app/GameFeature.h"
#include "game/app/GameGlobals.h"
#include "game/app/GameWorlds.h"
#include "game/environment/WorldGrid.h"
#include "game/environment/terrain/Terrain.h"

#include <string>

void PathingFeature::Register() {
    GameFeature::PostLoadAdd(kPostLoadKey, PostLoad);
    GameFeature::PostRunAdd(kPostRunKey, PostRun);
}

void PathingFeature::PostLoad() {
    InitPathing();
}

void PathingFeature::PostRun() {
    CleanPathing();
}

bool InitPathing(const Terrain* terrain, const char* missionName) {
    if (!terrain) {
        // Without terrain the grid is emptied, so none from an earlier load stays in use.
        AiMap::Clear();
        return false;
    }
    // Only the last dot cuts: "a.b.msn" becomes "a.b.AIM", and a null name becomes just ".AIM".
    std::string name = missionName ? missionName : "";
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    name += ".AIM";
    const int* e = terrain->GetGridExtents();
    return AiMap::Load(e[0], e[1], e[2], e[3], METERS_PER_GRID, name.c_str());
}

bool InitPathing() {
    const GameEntity* object = gameSimWorld ? gameSimWorld->terrain : nullptr;
    return InitPathing(KedoCast<Terrain>(object), msn_filename);
}

void CleanPathing() {
    PathPlanMgr::TerminateCurrentRequest();
    PathPlanner::Clean();
}
