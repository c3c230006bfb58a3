// The game terrain over arbitrary terrain files: built as the world terrain from the input, then
// asked for heights at the corners, beyond the edges and across the wrap of the grid, for the
// ground under points and for segment hits. A file whose grid does not hold together must be
// refused, never read outside its heights. Inputs leave out the layers (fuzz/FuzzTerrain.h).
#include "engine/config/VarSys.h"
#include "engine/scene/collision/KedoCollision.h"
#include "fuzz/FuzzDisc.h"
#include "fuzz/FuzzTerrain.h"
#include "game/app/GameWorlds.h"
#include "game/environment/WorldGrid.h"
#include "game/environment/terrain/GameTerrain.h"
#include "game/environment/terrain/GameTerrainClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    static const bool worlds = [] {
        VarSys::Init();
        gameVisWorld = new GameVisWorld(nullptr, 0, "");
        return true;
    }();
    (void)worlds;
    const std::vector<uint8_t>& file = fuzzterrain::WithLayers(data, size);
    if (!fuzzdisc::PutOnDisc("fuzz.gxw", file.data(), file.size())) return 0;
    ResetWorldGrid();
    GameObjectDescriptor desc("fuzz.ter");
    desc.cls = &gameTerrainClass;
    auto* terrain = static_cast<GameTerrain*>(gameTerrainClass.Build(desc));
    int sum = 0;
    for (int x : {-100000, -513, -512, -1, 0, 511, 512, 100000})
        for (int z : {-100000, -513, -1, 0, 512, 100000}) sum += terrain->GetTerY(x, z);
    float height = 0.0f;
    KedoVector3 normal;
    for (float x : {-5000.0f, -0.5f, 0.0f, 3.0f, 5000.0f}) {
        terrain->GetHeightAndNormal(x, -x * 0.5f, height, normal);
        sum += int(height > 0.0f);
    }
    sum += int(terrain->GetCollision()->RayHit({-300.0f, 500.0f, 200.0f}, {300.0f, -500.0f, -100.0f},
                                               normal) < 1.0f);
    if (sum == 0x7FFFFFFF) __builtin_trap();
    gameVisWorld->Flush();
    PhysicsManager::Get()->RemoveAll();
    terrain->Release();
    return 0;
}
