// The background armies' hot paths: one turn of 16 soldier armies of 50 in eight fighting pairs with
// the 120 bolts in use, one turn of 16 flyer armies of 6, and the drawing of all of them for one
// view (the CPU side: sprites and bolts queued, then handed to the batches).
#include "bench/BenchVideo.h"
#include "bench/BenchWorlds.h"
#include "engine/core/KedoRand.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoParticleCache.h"
#include "engine/render/KedoSpriteCache.h"
#include "game/environment/terrain/Terrain.h"
#include "game/missions/PropSoldierManager.h"
#include "game/objects/model/GameObjectDescriptor.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using M = PropSoldierManager;

// A gently rolling ground on the default world grid.
class RollingTerrain : public Terrain {
public:
    RollingTerrain() : Terrain(GameObjectDescriptor("bench.ter")) {}
    int GetTerY(int x, int z) const override { return (x * 7 + z * 3) % 40; }
};

// The soldiers' and flyers' sprites, the bolts' and their glow's textures, and the flyers' meshes.
BenchDisc& WithArmyData(BenchDisc& disc) {
    PutDemoTextures(disc, {"redlaser", "bluelaser", "lightglow", "Trooper_Sprite", "Trooper_Sprite_stand",
                           "Trooper_Sprite_aim", "Battle_Vrok_Sprite", "Battle_Vrok_Sprite_stand",
                           "Battle_Vrok_Sprite_aim"});
    for (const char* mesh :
         {"QOR_fly_fighter_lod.gcm", "YOV_fly_fighter_LOD4.gcm", "YOV_fly_gunship_LOD3.gcm"}) {
        const std::string bytes = DemoFile((std::string("Data/Meshes/") + mesh).c_str());
        disc.Put(mesh, bytes.data(), bytes.size());
    }
    return disc;
}

// Both worlds with the terrain in place, the tables built and the types loaded on a null device.
struct ArmyWorld {
    explicit ArmyWorld(BenchDisc& disc) : worlds(WithArmyData(disc)) {
        KedoCamera::SetVideo(&video);
        terrain = new (true) RollingTerrain;
        gameSimWorld->terrain = terrain;
        KedoSeed(7);
        M::OneTimeInit();
        M::Initialize();
    }
    ~ArmyWorld() {
        M::Release();
        KedoSpriteCache::ResetForTests();
        gameSimWorld->terrain = nullptr;
        terrain->Release();
        KedoCamera::SetVideo(nullptr);
    }
    BenchWorlds worlds;
    GctNullVideo video;
    RollingTerrain* terrain = nullptr;
};

// Eight pairs of opposite armies 300 units apart, each marching round a square of way points.
void RaiseSoldiers() {
    for (int pair = 0; pair < 8; ++pair) {
        const float x = -700.0f + 200.0f * float(pair);
        for (int side = 0; side < 2; ++side) {
            const int8_t id = M::AddArmy(int8_t(side), 50, x, 300.0f * float(side), 1.0f);
            for (int k = 0; k < 4; ++k)
                M::AddTargetPoint(id, x + 40.0f * float(k & 1), 300.0f * float(side) + 40.0f * float(k >> 1),
                                  6.5f);
        }
    }
}

void RaiseFlyers() {
    for (int a = 0; a < 16; ++a) M::AddFlyerArmy(int8_t(a % 3), 6, 100.0f * float(a), 150.0f, 0.0f, 1.0f);
}

void SoldierArmiesTurn(benchmark::State& state) {
    BenchDisc disc("armies");
    ArmyWorld world(disc);
    RaiseSoldiers();
    // Into the battle: soldiers at their slots, aiming and firing; then every bolt of the pool in
    // flight for the whole run, so that each shot searches the full pool.
    for (int t = 0; t < 400; ++t) M::Update(1.0f / 60.0f);
    for (M::PropLaser& l : M::mLasers) {
        l.time = 1.0e6f;
        l.velocity = {0.0f, 0.0f, 1.0f};
    }
    int lasers = 0;
    for (auto _ : state) {
        M::Update(1.0f / 60.0f);
        for (const M::PropLaser& l : M::mLasers) lasers += l.time > 0.0f;
    }
    state.counters["bolts_in_flight"] = benchmark::Counter(double(lasers) / double(state.iterations()));
}
BENCHMARK(SoldierArmiesTurn)->Unit(benchmark::kMicrosecond);

void FlyerArmiesTurn(benchmark::State& state) {
    BenchDisc disc("armies");
    ArmyWorld world(disc);
    RaiseFlyers();
    for (auto _ : state) {
        M::UpdateFlyerArmys(1.0f / 60.0f);
        M::FlyerShot();
    }
}
BENCHMARK(FlyerArmiesTurn)->Unit(benchmark::kMicrosecond);

void DrawAllArmies(benchmark::State& state) {
    BenchDisc disc("armies");
    ArmyWorld world(disc);
    RaiseSoldiers();
    RaiseFlyers();
    for (int t = 0; t < 400; ++t) M::Update(1.0f / 60.0f);
    // Above the middle of the battle, looking along it.
    KedoCamera* camera = new (false) KedoCamera(640, 480, 1.0f, 3000.0f, 1.5707964f, 1.0f);
    camera->SetPosition({0.0f, 30.0f, -600.0f});
    camera->UpdatePosition(0.0f);
    int sprites = 0;
    for (auto _ : state) {
        M::Render(camera);
        sprites += KedoSpriteCache::sNumSprites;
        KedoSpriteCache::RenderAll(camera);
        KedoParticleCache::RenderAll(camera);
    }
    state.counters["sprites"] = benchmark::Counter(double(sprites) / double(state.iterations()));
    camera->Release();
}
BENCHMARK(DrawAllArmies)->Unit(benchmark::kMicrosecond);

} // namespace
