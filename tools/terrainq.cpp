// terrainq: loads a terrain as the game does (as the world terrain, no window) and answers the
// game's ground queries:
//
//   terrainq [--disc DIR] NAME X Z
//       height H normal NX NY NZ        the ground's height and unit normal under (X, Z)
//   terrainq [--disc DIR] NAME --ray X0 Y0 Z0 X1 Y1 Z1
//       hit T normal NX NY NZ           the terrain collision shape's first hit along the segment
//       miss
//
// NAME is the terrain's name as a world file gives it: its last three characters give way to
// "gxw", so "valley8.ter" and "valley8.gxw" both name valley8.gxw; a name without an extension
// gets ".gxw". With --disc, DIR is the disc and NAME a disc path or a bare name found anywhere on
// it; without, NAME is a host path and its folder the disc. Numbers are printed with %.4f, never
// as -0. Engine messages go to stderr.
// Exit status: 0 an answer, 1 the terrain did not load, 2 a wrong command line.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/config/VarSys.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/EngineSteps.h"
#include "engine/scene/collision/KedoCollision.h"
#include "game/app/GameWorlds.h"
#include "game/environment/terrain/GameTerrain.h"
#include "game/environment/terrain/GameTerrainClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"
#include "tools/ToolDisc.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: terrainq [--disc DIR] NAME X Z\n"
                         "       terrainq [--disc DIR] NAME --ray X0 Y0 Z0 X1 Y1 Z1\n");
    return 2;
}

bool ParseFloat(const char* text, float& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtof(text, &end);
    return *text != '\0' && *end == '\0' && errno == 0 && std::isfinite(value);
}

// Adding 0 turns -0 into 0.
double Number(float v) {
    return double(v + 0.0f);
}

} // namespace

int main(int argc, char** argv) {
    const char* disc = nullptr;
    const char* name = nullptr;
    bool ray = false;
    const char* numbers[6];
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--disc") == 0) {
            if (++i >= argc || disc) return Usage();
            disc = argv[i];
        } else if (std::strcmp(argv[i], "--ray") == 0) {
            if (ray || !name || count) return Usage();
            ray = true;
        } else if (!name && !(argv[i][0] == '-' && argv[i][1] == '-')) {
            name = argv[i];
        } else if (name && count < 6) {
            numbers[count++] = argv[i];
        } else {
            return Usage();
        }
    }
    if (!name || count != (ray ? 6 : 2)) return Usage();
    float v[6];
    for (int i = 0; i < count; ++i)
        if (!ParseFloat(numbers[i], v[i])) return Usage();

    RegisterEngineSteps();
    KedoStartup::InitEngine();
    std::string file = name;
    const std::size_t slash = file.find_last_of("/\\");
    if (file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) file += ".gxw";
    std::string discName;
    if (!tooldisc::UseDiscOrHostFile("terrainq", disc, file.c_str(), discName)) return 1;

    VarSys::Init();
    gameVisWorld = new GameVisWorld(nullptr, 0, "");
    GameObjectDescriptor desc(discName.c_str());
    desc.cls = &gameTerrainClass;
    auto* terrain = static_cast<GameTerrain*>(gameTerrainClass.Build(desc));
    int status = 1;
    if (!terrain->GetRendererTerrain()) {
        std::fprintf(stderr, "terrainq: %s did not load\n", name);
    } else if (ray) {
        KedoVector3 normal(0.0f, 0.0f, 0.0f);
        const float t = terrain->GetCollision()->RayHit(KedoVector3(v[0], v[1], v[2]),
                                                        KedoVector3(v[3], v[4], v[5]), normal);
        if (t < 1.1f)
            std::printf("hit %.4f normal %.4f %.4f %.4f\n", Number(t), Number(normal.x), Number(normal.y),
                        Number(normal.z));
        else
            std::printf("miss\n");
        status = 0;
    } else {
        float height = 0.0f;
        KedoVector3 normal;
        terrain->GetHeightAndNormal(v[0], v[1], height, normal);
        std::printf("height %.4f normal %.4f %.4f %.4f\n", Number(height), Number(normal.x), Number(normal.y),
                    Number(normal.z));
        status = 0;
    }
    // The build filed the terrain with physics too.
    PhysicsManager::Get()->RemoveAll();
    terrain->Release();
    gameVisWorld->Release();
    gameVisWorld = nullptr;
    VarSys::Done();
    return status;
}
