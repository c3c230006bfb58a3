/*
 * Connects regions and region lists to the game's load, run and simulate hooks, and supplies the
 * unit queries that lists make through RegionList::sUnits. Units are passed as sequence numbers,
 * not pointers, and ByHandle looks the object up afresh on each query, so a list can hold a handle
 * whose object is gone.
 */
#include "game/ai/world/RegionFeature.h"

#include "game/ai/AiData.h"
#include "game/ai/Region.h"
#include "game/ai/RegionList.h"
#include "game/ai/RegionLists.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/app/Controller.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"

namespace {

// Handle 0 means no object, and without a world every handle resolves to null.
GameObject* ByHandle(int handle) {
    return gameSimWorld && handle != 0 ? gameSimWorld->GetObjectList().FindSequence(unsigned(handle))
                                       : nullptr;
}

int UnitsNear(const KedoVector3& point, float range, bool excludePlayers, bool excludeGrouped,
              RegionList::Unit* out, int max) {
    PhysicsManager* physics = PhysicsManager::Get();
    if (!physics) return 0;
    KedoObject* found[RegionList::kMaxObjects];
    // The smaller limit guards both arrays: found holds kMaxObjects entries and out is written up
    // to max.
    const int n = physics->GetObjectsInRange(nullptr, point, range, found,
                                             max < RegionList::kMaxObjects ? max : RegionList::kMaxObjects);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        auto* object = KedoCast<GameObject>(found[i]);
        if (!object) continue;
        if (excludePlayers && object->GetPlayerIndex() >= 0) continue;
        KedoUserData* controller = object->GetUserData(Controller::kUserDataId);
        const bool ai = KedoCast<Rv_Controller>(controller) != nullptr;
        const auto* driver = KedoCast<Controller>(controller);
        // Objects with neither an AI controller nor a player-driven one are left out, so plain
        // scenery is not counted.
        if (!ai && !(driver && driver->IsPlayerDriven())) continue;
        // Grouping is tested for AI units only; a player-driven unit stays in whatever its team
        // link.
        if (ai && excludeGrouped && object->aiData && object->aiData->teamLink > 0) continue;
        out[count++] = {int(object->GetSeqNo()), object->GetPosition()};
    }
    return count;
}

bool Exists(int handle) {
    return ByHandle(handle) != nullptr;
}

int TeamOf(int handle) {
    const GameObject* object = ByHandle(handle);
    // A handle without an object reads as team -1.
    return object ? object->GetTeam() : -1;
}

} // namespace

void RegionFeature::Register() {
    GameFeature::PostRunAdd(kPostRunKey, PostRun);
    GameFeature::PostLoadAdd(kRegionListsKey, RegionLists::Initialize);
    GameFeature::PostRunAdd(kRegionListsKey, RegionLists::Release);
    GameFeature::SimulateAdd(kRegionListsKey, RegionLists::Update);
    RegionList::sUnits = {UnitsNear, Exists, TeamOf};
}

void RegionFeature::PostRun() {
    Region::RemoveAll();
}
