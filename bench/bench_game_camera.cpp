// One tick of player 0's game camera chasing a unit through a world of 2,000 boxes over 1,000 x
// 1,000 m (the physics benchmark's ray world): the controls, the chase target, the camera areas and
// the four crop rays through the physics grid, then the follow step.
#include "bench/BenchBox.h"
#include "bench/BenchWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/units/CraftClass.h"
#include "game/views/GameCamera.h"
#include "game/views/player/GameCameraFollow.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

class ChaseClass : public GameObjectClass {
public:
    ChaseClass() : GameObjectClass("bench_chase") {}
    void* GetCameraInfo() override { return &info; }
    CameraInfo info{0.0f, 2.0f, 0.0f, 0.3f, 10.0f, 1.0f, 10.0f, 3.0f, 10.0f};
};

void GameCameraUpdate(benchmark::State& state) {
    BenchDisc disc("game-camera");
    BenchWorlds worlds(disc);
    std::vector<GameObject*> objects;
    // Boxes of 4 m at 2,000 spots of a fixed sequence.
    unsigned int seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 2000; ++i) {
        const float x = -500.0f + 1000.0f * next();
        const float z = -500.0f + 1000.0f * next();
        objects.push_back(AddBenchBox(KedoVector3(x, 1.0f, z), KedoVector3(0.0f, 0.0f, 0.0f), "mesh", 2.0f));
    }
    ChaseClass craft;
    GameObject* unit =
        AddBenchBox(KedoVector3(0.0f, 1.0f, 0.0f), KedoVector3(0.0f, 0.0f, 0.0f), "sphere", 1.0f);
    unit->SetClass(&craft);
    unit->SetPlayerIndex(0);
    GameCamera::Links links;
    links.tick = GameCameraFollow::Update;
    GameCamera::SetLinks(links);
    GameCamera& camera = *GameCamera::Instance(0);
    camera.SetupCameraData(unit);
    int i = 0;
    for (auto _ : state) {
        // The unit drives a circle through the field.
        const float a = 0.01f * float(i++ & 1023);
        unit->SetPosition(KedoVector3(150.0f * std::cos(a), 1.0f, 150.0f * std::sin(a)));
        unit->SetRotation(KedoQuaternion(0.0f, std::sin(-0.5f * a), 0.0f, std::cos(-0.5f * a)));
        camera.Update(unit, 1.0f / 60.0f);
        benchmark::DoNotOptimize(camera.range);
    }
    state.counters["range"] = double(camera.range);
    GameCamera::SetLinks(GameCamera::Links{});
    GameCamera::ResetRecords();
    unit->SetClass(nullptr);
    PhysicsManager::Get()->RemoveAll();
    unit->Release();
    for (GameObject* o : objects) o->Release();
}
BENCHMARK(GameCameraUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
