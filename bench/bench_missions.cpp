// The mission-script runtime's hot paths: resolving a handle among a thousand units, a script step
// of 500 API calls (queries and orders), and reading 200 item entries of a world file.
#include "bench/BenchWorlds.h"
#include "engine/config/FScope.h"
#include "engine/config/PTree.h"
#include "engine/scene/collision/KedoRigidBody.h"
#include "game/ai/Region.h"
#include "game/ai/paths/PathList.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/app/Controller.h"
#include "game/missions/ItemManager.h"
#include "game/missions/TurnAroundRegionManager.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// One class serves every Physics that AddUnits creates. At namespace scope it outlives the worlds,
// which each benchmark builds and drops as locals.
GameObjectClass gBenchClass("bench_mission_unit");

// n units on a grid, each with physics, status data and an AI controller; their handles.
std::vector<int> AddUnits(int n) {
    std::vector<int> handles;
    for (int i = 0; i < n; ++i) {
        auto* o = new (true) GameObject(nullptr);
        // Rows of 40, 5 apart: unit 45 stands at x = 5 * 5 = 25, z = 1 * 5 = 5. No two units share
        // a spot.
        o->SetPosition(KedoVector3(float(i % 40) * 5.0f, 0.0f, float(i / 40) * 5.0f));
        o->SetTeam(1 + i % 2);
        // The sequence number doubles as the script handle returned below, so it is set before the
        // unit joins the world's list.
        o->SetSeqNo(gameSimWorld->GetObjectList().TakeSequence());
        auto* body = new (true) Physics(o, KedoRigidBodyDesc{1.0f}, gBenchClass);
        o->AttachTransform(body);
        // Each part is released as soon as it is attached, which leaves its lifetime to the unit.
        // The status data and the AI controller below follow the same order.
        body->Release();
        auto* status = new (true) StatusData(o);
        status->hull = status->maxHull = 100.0f;
        o->AttachUserData(status);
        status->Release();
        auto* ai = new (true) Rv_Controller(o);
        o->AttachUserData(ai);
        ai->Release();
        PhysicsManager::Get()->Add(o);
        gameSimWorld->ObjectAdd(o);
        handles.push_back(int(o->GetSeqNo()));
        // Callers get numbers, not pointers, so this function gives up its own reference. The
        // handle has to be read before that.
        o->Release();
    }
    return handles;
}

void PutPath(BenchDisc& disc) {
    // "PATH", version 1, one path "route" of two points.
    std::string bytes("PATH", 4);
    // Writes the low byte first whatever the host's byte order: 2 becomes 02 00 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(char(uint8_t(v >> (8 * i))));
    };
    // Copies the float's bits into an integer, so floats get the same byte order: 100.0f is
    // 0x42C80000 and is stored as 00 00 C8 42.
    auto f32 = [&](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    };
    u32(1);
    u32(1);
    char name[32] = "route";
    // The name field has a fixed width: all 32 bytes go out, the 5 letters and 27 zeros.
    bytes.append(name, 32);
    u32(0);
    u32(2);
    for (float x : {0.0f, 100.0f}) {
        f32(x);
        f32(0.0f);
        f32(0.0f);
        f32(0.0f);
        u32(0);
    }
    // The file comes to 92 bytes: 12 of header, 32 of name, two 4-byte numbers, then 20 for each
    // of the two points.
    disc.Put("bench.PTH", bytes.data(), bytes.size());
}

void ResolveHandle(benchmark::State& state) {
    BenchDisc disc("mission-handles");
    BenchWorlds worlds(disc);
    const std::vector<int> handles = AddUnits(1000);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MissionUtility::GetPointer(handles[i]));
        // 397 and 1000 share no factor, so the walk 0, 397, 794, 191 and so on visits every handle
        // before repeating, and in scattered order rather than creation order.
        i = (i + 397) % handles.size();
    }
    // The framework may call this function several times while it settles on an iteration count,
    // so each call takes its 1000 units out of the shared manager again.
    PhysicsManager::Get()->RemoveAll();
}
BENCHMARK(ResolveHandle);

void ScriptStepOf500Calls(benchmark::State& state) {
    BenchDisc disc("mission-step");
    // The path must be on the disc before the path list loads below, because the Goto orders ask
    // for "route" by name.
    PutPath(disc);
    BenchWorlds worlds(disc);
    gameSimWorld->GetPathList().Load("bench.wld", true);
    const std::vector<int> handles = AddUnits(200);
    for (auto _ : state) {
        // 100 units, five calls each: four queries and one order.
        float sum = 0.0f;
        for (int i = 0; i < 100; ++i) {
            // Units 0 to 99 are the callers and 100 to 199 their distance partners, so i + 100
            // stays within the 200 handles.
            const int h = handles[std::size_t(i)];
            sum += MissionUtility::GetPosition(h).x;
            sum += MissionUtility::GetDistance(h, handles[std::size_t(i + 100)]);
            sum += MissionUtility::IsAlive(h) ? 1.0f : 0.0f;
            sum += MissionUtility::GetCurHealth(h);
            MissionUtility::Goto(h, "route", true);
        }
        // Every query feeds the sum, and using the sum here keeps the compiler from dropping the
        // calls.
        benchmark::DoNotOptimize(sum);
    }
    PhysicsManager::Get()->RemoveAll();
}
BENCHMARK(ScriptStepOf500Calls)->Unit(benchmark::kMicrosecond);

void LoadTwoHundredItems(benchmark::State& state) {
    BenchDisc disc("mission-items");
    const std::string desc =
        "ItemDesc(\"Powerup\") { Model(\"benchitem.msh\"); Type(0); Field(\"amount\", 0, 1.0); "
        "Field(\"label\", 1, \"x\"); }\n";
    disc.Put("itemdesc.cfg", desc.data(), desc.size());
    // The item's mesh: the demo's crate, so that every item's model is found and read.
    std::ifstream in(std::string(KEDO_DEMO_DISC) + "/Meshes/crate.gcm", std::ios::binary);
    // The extra parentheses around the first iterator matter: without them this line would declare
    // a function instead of a string.
    const std::string model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file also ends up as an empty string, so this stops the run before it could time
    // items that have no model.
    if (model.empty()) std::abort();
    disc.Put("benchitem.gcm", model.data(), model.size());
    std::string world;
    for (int i = 0; i < 200; ++i) {
        // The index varies position and amount: entry 7 reads Position(7.0, 0.0, 1.0) and
        // amount(7.0). The field names amount and label have to match those declared in the
        // description above.
        world += "Item(\"Powerup\") { Type(0); Position(" + std::to_string(i) + ".0, 0.0, 1.0); amount(" +
                 std::to_string(i) + ".0); label(\"item\"); }\n";
    }
    disc.Put("items.wld", world.data(), world.size());
    BenchWorlds worlds(disc);
    for (auto _ : state) {
        // Each pass must start from empty lists, or the count below would go past 200 on the
        // second pass.
        ItemManager::ClearItemLists();
        // The description is read before the entries, since each of them refers to "Powerup".
        ProcessConfig("itemdesc.cfg", ItemManager::ListScopeHandler, false);
        PTree tree;
        if (!tree.AddFile("items.wld")) state.SkipWithError("items.wld unreadable");
        // NextFunction moves on with every call and returns null at the end. The tree is local to
        // the pass, so each pass parses the file and walks it from the start.
        FScope* global = tree.GetGlobalScope();
        while (FScope* entry = global->NextFunction()) ItemManager::LoadItem(entry);
        // Dropped entries would make the load look faster than it is, so a wrong count is reported
        // as an error.
        if (ItemManager::GetItemCount() != 200) state.SkipWithError("items were dropped");
    }
    ItemManager::ClearItemLists();
}
BENCHMARK(LoadTwoHundredItems)->Unit(benchmark::kMillisecond);

// One physics step's turn-around checks for 4 players against a full table of 30 regions: three
// players outside all of them (every slot tested), one inside the last and steered.
void TurnAroundUpdateFourPlayers(benchmark::State& state) {
    for (int i = 0; i < TurnAroundRegionManager::kMaxRegions; ++i) {
        auto* region = new (false) Region(("bench_region" + std::to_string(i)).c_str(), 0);
        region->centre = KedoVector3(float(i) * 100.0f, 0.0f, 0.0f);
        region->SetupSize(40.0f, 40.0f, 40.0f);
        Region::AddToList(region);
        // The slot that AddRegion returns ties both interest points to this region; they lie 60 to
        // either side of its centre along z.
        const int slot = TurnAroundRegionManager::AddRegion(region);
        TurnAroundRegionManager::AddInterestPoint(slot, KedoVector3(float(i) * 100.0f, 0.0f, 60.0f));
        TurnAroundRegionManager::AddInterestPoint(slot, KedoVector3(float(i) * 100.0f, 0.0f, -60.0f));
        region->Release();
    }
    GameObject* players[4];
    Controller* controllers[4];
    std::vector<std::unique_ptr<MessagePort>> ports;
    for (int p = 0; p < 4; ++p) {
        players[p] = new (true) GameObject(nullptr);
        // Players 0 to 2 stand at x = 50, 150 and 250 with z = 500, far off the row of regions.
        // Player 3 stands at x = 2900, z = 0, the exact centre of region 29.
        players[p]->SetPosition(
            KedoVector3(p == 3 ? 2900.0f : 50.0f + float(p) * 100.0f, 0.0f, 500.0f * float(p == 3 ? 0 : 1)));
        controllers[p] = new (true) Controller(players[p]);
        players[p]->AttachUserData(controllers[p]);
        ports.push_back(std::make_unique<MessagePort>(controllers[p], players[p], PORT_PHYSICS,
                                                      MessagePort::kDefaultCapacity));
        controllers[p]->SetOutputPort(ports.back().get(), 1);
    }
    for (auto _ : state) {
        for (GameObject* player : players)
            benchmark::DoNotOptimize(TurnAroundRegionManager::UpdateObject(player));
        // Only player 3 is steered, so only its port collects messages. Emptying it on each pass
        // keeps them from piling up in a port of fixed capacity.
        ports[3]->Flush();
    }
    TurnAroundRegionManager::Release();
    Region::RemoveAll();
    // The ports were built on raw pointers to the controllers and players. Controllers are
    // therefore killed and detached first, the ports destroyed next, and the last references
    // released in a second loop.
    for (int p = 0; p < 4; ++p) {
        controllers[p]->Kill();
        players[p]->RemoveUserData(Controller::kUserDataId);
    }
    ports.clear();
    for (int p = 0; p < 4; ++p) {
        controllers[p]->Release();
        players[p]->Release();
    }
}
BENCHMARK(TurnAroundUpdateFourPlayers);

} // namespace
