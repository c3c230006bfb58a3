// The item descriptor reader over arbitrary bytes: "itemdesc.cfg" read into item configurations,
// then a fixed world file's items read against them and queried as the world loader does.
#include "engine/config/FScope.h"
#include "engine/config/PTree.h"
#include "engine/config/VarSys.h"
#include "fuzz/FuzzDisc.h"
#include "game/app/GameWorlds.h"
#include "game/missions/ItemManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const char kItems[] = R"(
Item("Powerup") { Type(0); Position(1.0, 2.0, 3.0); amount(5.0); label("x"); }
Item("Spawnpoint") { team(1); Type(1); rotation(1.0, 0.0, 0.0, 0.0); }
Item("Zone") { Type(2); radius(10.0); }
)";

std::vector<uint8_t> Bytes(const char* text) {
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    static const bool worlds = [] {
        VarSys::Init();
        gameVisWorld = new GameVisWorld(nullptr, 0, "");
        return true;
    }();
    (void)worlds;
    // A model that is on the disc (unreadable as a mesh, which still keeps its items) beside the input.
    static const bool mounted = fuzzdisc::MountFiles(
        {{"items.wld", Bytes(kItems)}, {"fuzzitem.gcm", Bytes("not a mesh")}, {"itemdesc.cfg", {}}});
    if (!mounted || !fuzzdisc::SetFile("itemdesc.cfg", data, size)) return 0;
    ItemManager::ClearItemLists();
    ProcessConfig("itemdesc.cfg", ItemManager::ListScopeHandler, false);
    PTree tree;
    if (tree.AddFile("items.wld")) {
        FScope* global = tree.GetGlobalScope();
        while (FScope* entry = global->NextFunction()) ItemManager::LoadItem(entry);
    }
    static ItemDescriptor out[50];
    for (const char* config : {"Powerup", "Spawnpoint", "Zone", "Turret", "Base"}) {
        const int n = ItemManager::GetItems(config, 50, out);
        for (int i = 0; i < n; ++i) {
            float value = 0.0f;
            char text[64];
            ItemManager::GetItemType(out[i]);
            ItemManager::GetItemFieldFloat(out[i], "amount", value);
            ItemManager::GetItemFieldString(out[i], "label", sizeof text, text);
        }
    }
    ItemManager::ClearItemLists();
    gameVisWorld->Flush();
    return 0;
}
