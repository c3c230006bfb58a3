// AI navigation: one planner slice, a worst-case request over a 256 x 256 grid, a ray walk across
// 64 grid cells, one ground avoidance update, and reading a path file of 100 paths of 50 points.
#include "engine/core/KedoStartup.h"
#include "game/ai/AiMap.h"
#include "game/ai/paths/PathList.h"
#include "game/ai/paths/PathPlanMgr.h"
#include "game/ai/paths/PathPlanner.h"
#include "game/ai/paths/PathRequest.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/Rv_GroundAvoid.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/Physics.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 256;

// A free 256 x 256 grid; with `split`, column 128 is blocked from top to bottom, so that a route
// from one half to the other does not exist and both searches grow to their limits.
void LoadGrid(bool split) {
    KedoStartup::InitEngine();
    std::vector<uint8_t> bytes(AiMap::kBytes, 0);
    if (split) {
        for (int z = 0; z < kSide; ++z) {
            const int i = 128 + kSide * z;
            bytes[size_t(i / 4)] |= uint8_t(1 << (6 - 2 * (i % 4)));
        }
    }
    AiMap::LoadBytes(0, kSide, 0, kSide, 8.0f, bytes.data(), int(bytes.size()));
}

KedoVector3 Centre(int x, int z) {
    return KedoVector3(8.0f * float(x) + 4.0f, 0.0f, 8.0f * float(z) + 4.0f);
}

// One slice of a forward search that never ends early (goal radius 0 on an open grid) and of the
// search back that follows it; starting a new request when the last one has run its course is
// left out of the time.
void PlannerSlice(benchmark::State& state) {
    LoadGrid(false);
    auto* request = new (true) PathRequest();
    KedoVector3 from = Centre(10, 10), to = Centre(240, 240);
    for (auto _ : state) {
        if (!PathPlanMgr::IsBusy()) {
            state.PauseTiming();
            PathPlanMgr::FindPath(from, to, 1, request, 0.0f);
            state.ResumeTiming();
        }
        PathPlanMgr::Update();
    }
    PathPlanMgr::TerminateCurrentRequest();
    PathPlanner::Clean();
    request->Release();
}
BENCHMARK(PlannerSlice)->Unit(benchmark::kMicrosecond);

// The whole of a request whose forward and reverse searches both reach their limits.
void WorstCaseRequest(benchmark::State& state) {
    LoadGrid(true);
    auto* request = new (true) PathRequest();
    KedoVector3 from = Centre(60, 128), to = Centre(200, 128);
    int turns = 0;
    for (auto _ : state) {
        PathPlanMgr::FindPath(from, to, 1, request, -1.0f);
        turns = 0;
        while (PathPlanMgr::IsBusy()) {
            PathPlanMgr::Update();
            ++turns;
        }
    }
    state.counters["turns"] = turns;
    PathPlanner::Clean();
    request->Release();
}
BENCHMARK(WorstCaseRequest)->Unit(benchmark::kMillisecond);

// A diagonal-ish walk over 64 free cells.
void RayWalk64(benchmark::State& state) {
    LoadGrid(false);
    for (auto _ : state) {
        float t = 1.0f;
        bool hit = AiMap::RayCast(20.0f, 30.0f, 8.0f * 48.0f, 8.0f * 15.0f, t, 2);
        benchmark::DoNotOptimize(hit);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(RayWalk64);

class BenchClass : public GameObjectClass {
public:
    BenchClass() : GameObjectClass("bench_ainav") {}
};
class BenchPhysics : public Physics {
public:
    using Physics::Physics;
    float GetTopSpeed() const override { return 10.0f; }
    float GetBrakingDist(float) const override { return 30.0f; }
};

// A unit moving along a wall, with a blocked cell ahead within braking distance: the look-ahead
// ray, the eight cells around it, a wall pattern and the controls.
void GroundAvoidUpdate(benchmark::State& state) {
    KedoStartup::InitEngine();
    std::vector<uint8_t> bytes(AiMap::kBytes, 0);
    auto block = [&](int x, int z) {
        const int i = x + kSide * z;
        bytes[size_t(i / 4)] |= uint8_t(1 << (6 - 2 * (i % 4)));
    };
    block(11, 10);
    block(11, 11);
    block(14, 10);
    AiMap::LoadBytes(0, kSide, 0, kSide, 8.0f, bytes.data(), int(bytes.size()));
    static BenchClass cls;
    auto* unit = new (true) GameObject(nullptr);
    unit->SetPosition(Centre(10, 10));
    auto* physics = new (true) BenchPhysics(unit, KedoRigidBodyDesc{1.0f}, cls);
    physics->SetVelocity({4.0f, 0.0f, 0.5f});
    unit->AttachTransform(physics);
    physics->Release();
    Rv_Controller controller(unit, 2);
    Rv_GroundAvoid avoid(&controller);
    const KedoVector3 goal = Centre(40, 10);
    const KedoVector3 toGoal = goal - unit->GetPosition();
    for (auto _ : state) {
        bool steered = avoid.Update(toGoal, goal, 0, nullptr);
        benchmark::DoNotOptimize(steered);
    }
    unit->Release();
}
BENCHMARK(GroundAvoidUpdate);

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(v >> (8 * i))));
}

// 100 paths of 50 version-6 points read and released.
void ReadPathFile(benchmark::State& state) {
    KedoStartup::InitEngine();
    std::string file = "PATH";
    Put32(file, 6);
    Put32(file, 100);
    for (int p = 0; p < 100; ++p) {
        char name[32] = {};
        std::snprintf(name, sizeof name, "path%03d", p);
        file.append(name, 32);
        for (uint32_t v : {0u, 1u, 0u, 0u, 50u}) Put32(file, v);
        for (int i = 0; i < 50; ++i)
            for (int f = 0; f < 11; ++f) Put32(file, f == 10 ? 0x3F800000u : uint32_t(i * 11 + f));
    }
    PathList list;
    for (auto _ : state) {
        list.LoadBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "bench.PTH");
        benchmark::DoNotOptimize(list.GetCount());
        list.RemoveAll();
    }
}
BENCHMARK(ReadPathFile)->Unit(benchmark::kMicrosecond);

} // namespace
