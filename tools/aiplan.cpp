// aiplan: plans a route over a world's AI grid as the game's planner does, one slice per turn.
//
//   aiplan [--disc DIR] WORLD X0 Z0 X1 Z1 [--size 1|2|4] [--radius R]
//
// Loads the world file's terrain and the mission's AI grid (the world's name cut at its last "."
// with ".AIM") as a mission load does, asks for a route for a unit of that size (1 unless given)
// from (X0, Z0) to (X1, Z1) with goal radius R metres (-1, the goal cell itself, unless given), and
// prints
//   turns <t> expansions <e> result ok|fail points <n>
//   point <x> <z>                   one line per point of the route, from start to goal
// With --disc, DIR is the disc and WORLD a name found anywhere on it; without, WORLD is a host path
// and its folder the disc. Engine messages go to stderr.
// Exit status: 0 a result, 1 the world did not load, 2 a wrong command line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/config/FScope.h"
#include "engine/config/PTree.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/EngineSteps.h"
#include "game/ai/paths/PathPlanMgr.h"
#include "game/ai/paths/PathPlanner.h"
#include "game/ai/paths/PathRequest.h"
#include "game/ai/world/PathingFeature.h"
#include "game/app/GameGlobals.h"
#include "game/app/GameWorlds.h"
#include "game/environment/terrain/GameTerrain.h"
#include "game/environment/terrain/GameTerrainClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"
#include "tools/ToolDisc.h"
#include "tools/ToolNumber.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: aiplan [--disc DIR] WORLD X0 Z0 X1 Z1 [--size 1|2|4] [--radius R]\n");
    return 2;
}

double Number(float v) {
    return double(v + 0.0f);
}

// The terrain file named by the world file's terrain entry; empty when it names none.
std::string TerrainName(PTree& tree) {
    static const unsigned int kTerrain = CalcLowerCRC("terrainName", 0);
    FScope* global = tree.GetGlobalScope();
    while (FScope* entry = global->NextFunction()) {
        if (entry->GetNameCRC() != kTerrain) continue;
        const char* name = entry->NextArgString();
        return name ? name : "";
    }
    return "";
}

} // namespace

int main(int argc, char** argv) {
    const char* disc = nullptr;
    const char* world = nullptr;
    const char* numbers[4];
    int count = 0;
    float radius = -1.0f;
    int size = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--disc") == 0) {
            if (++i >= argc || disc) return Usage();
            disc = argv[i];
        } else if (std::strcmp(argv[i], "--size") == 0) {
            if (++i >= argc) return Usage();
            if (std::strcmp(argv[i], "1") != 0 && std::strcmp(argv[i], "2") != 0 &&
                std::strcmp(argv[i], "4") != 0)
                return Usage();
            size = std::atoi(argv[i]);
        } else if (std::strcmp(argv[i], "--radius") == 0) {
            if (++i >= argc || !tooltext::ParseFloat(argv[i], radius)) return Usage();
        } else if (!world && argv[i][0] != '-') {
            world = argv[i];
        } else if (world && count < 4) {
            numbers[count++] = argv[i];
        } else {
            return Usage();
        }
    }
    if (!world || count != 4) return Usage();
    float v[4];
    for (int i = 0; i < 4; ++i)
        if (!tooltext::ParseFloat(numbers[i], v[i])) return Usage();

    RegisterEngineSteps();
    KedoStartup::InitEngine();
    std::string worldName;
    if (!tooldisc::UseDiscOrHostFile("aiplan", disc, world, worldName)) return 1;
    PTree tree;
    bool reported = false;
    if (!tooldisc::ReadConfig(tree, worldName, reported)) {
        std::fprintf(stderr, "aiplan: the world %s did not load\n", world);
        return 1;
    }
    const std::string terrainName = TerrainName(tree);
    if (terrainName.empty()) {
        std::fprintf(stderr, "aiplan: the world %s names no terrain\n", world);
        return 1;
    }

    VarSys::Init();
    gameVisWorld = new GameVisWorld(nullptr, 0, "");
    GameObjectDescriptor desc(terrainName.c_str());
    desc.cls = &gameTerrainClass;
    auto* terrain = static_cast<GameTerrain*>(gameTerrainClass.Build(desc));
    int status = 1;
    if (!terrain || !terrain->GetRendererTerrain()) {
        std::fprintf(stderr, "aiplan: the terrain %s of %s did not load\n", terrainName.c_str(), world);
    } else {
        // The mission name is the world file's, as the world loader keeps it.
        const std::size_t slash = worldName.find_last_of("/\\");
        std::snprintf(msn_filename, sizeof msn_filename, "%s",
                      worldName.c_str() + (slash == std::string::npos ? 0 : slash + 1));
        InitPathing(terrain, msn_filename);

        auto* request = new (true) PathRequest();
        KedoVector3 from(v[0], 0.0f, v[1]), to(v[2], 0.0f, v[3]);
        PathPlanMgr::FindPath(from, to, size, request, radius);
        int turns = 0, forward = 0;
        while (PathPlanMgr::IsBusy()) {
            const bool wasForward = PathPlanMgr::sSearchingForward;
            const int before = PathPlanner::GetNodesExplored();
            PathPlanMgr::Update();
            ++turns;
            if (wasForward && !PathPlanMgr::sSearchingForward && !request->done)
                forward = before + PathPlanMgr::kSliceSteps + 1;
        }
        const int expansions = forward + PathPlanner::GetNodesExplored();
        std::printf("turns %d expansions %d result %s points %d\n", turns, expansions,
                    request->succeeded ? "ok" : "fail", request->GetPointCount());
        for (int i = 0; i < request->GetPointCount(); ++i) {
            const KedoVector3& p = request->GetPoint(i).position;
            std::printf("point %.4f %.4f\n", Number(p.x), Number(p.z));
        }
        CleanPathing();
        request->Release();
        status = 0;
    }
    PhysicsManager::Get()->RemoveAll();
    if (terrain) terrain->Release();
    gameVisWorld->Release();
    gameVisWorld = nullptr;
    VarSys::Done();
    return status;
}
