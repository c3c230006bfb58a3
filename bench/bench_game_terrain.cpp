// The game terrain's ground queries on the demo disc's world-grid valley (121 x 121 samples of
// 8 m): the height and normal under a point, and the collision shape's segment test over 400 m,
// walking about 50 to 70 cells.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/config/VarSys.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/EngineSteps.h"
#include "engine/scene/collision/KedoCollision.h"
#include "game/app/GameWorlds.h"
#include "game/environment/terrain/GameTerrain.h"
#include "game/environment/terrain/GameTerrainClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "tools/ToolDisc.h"

namespace {

GameTerrain& Valley() {
    static GameTerrain* terrain = [] {
        RegisterEngineSteps();
        KedoStartup::InitEngine();
        if (!tooldisc::UseDisc(KEDO_DEMO_DISC)) std::abort();
        KedoFile::AddPath("Data", true); // where the game finds its terrains
        VarSys::Init();
        gameVisWorld = new GameVisWorld(nullptr, 0, "");
        GameObjectDescriptor desc("valley8.ter");
        desc.cls = &gameTerrainClass;
        auto* t = static_cast<GameTerrain*>(gameTerrainClass.Build(desc));
        if (!t->GetRendererTerrain()) {
            std::fprintf(stderr, "bench_game_terrain: valley8 did not load\n");
            std::abort();
        }
        return t;
    }();
    return *terrain;
}

// Points spread over the valley's 960 m square, the same every run.
std::vector<KedoVector3> Points(int count) {
    std::vector<KedoVector3> points;
    unsigned seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24) * 960.0f - 480.0f;
    };
    for (int i = 0; i < count; ++i) points.emplace_back(next(), 0.0f, next());
    return points;
}

void GetHeightAndNormal(benchmark::State& state) {
    const GameTerrain& terrain = Valley();
    const std::vector<KedoVector3> points = Points(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        const KedoVector3& p = points[i++ & 4095];
        float height;
        KedoVector3 normal;
        terrain.GetHeightAndNormal(p.x, p.z, height, normal);
        benchmark::DoNotOptimize(height);
        benchmark::DoNotOptimize(normal);
    }
}
BENCHMARK(GetHeightAndNormal);

// 400 m segments in every direction: high above the ground (the whole walk, no hit), or falling
// through it (a hit part-way).
void RayHit400m(benchmark::State& state) {
    const KedoCollision& shape = *Valley().GetCollision();
    const bool falling = state.range(0) != 0;
    const std::vector<KedoVector3> points = Points(256);
    std::vector<KedoVector3> starts, ends;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const float angle = float(k) * 0.7f;
        const KedoVector3 from(points[k].x * 0.5f, falling ? 300.0f : 500.0f, points[k].z * 0.5f);
        starts.push_back(from);
        ends.emplace_back(from.x + 400.0f * std::cos(angle), falling ? -300.0f : 480.0f,
                          from.z + 400.0f * std::sin(angle));
    }
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const std::size_t k = i++ & 255;
        KedoVector3 normal;
        const float t = shape.RayHit(starts[k], ends[k], normal);
        hits += t < 1.1f;
        benchmark::DoNotOptimize(t);
    }
    state.counters["hit share"] = double(hits) / double(state.iterations());
}
BENCHMARK(RayHit400m)->Arg(0)->Arg(1)->ArgNames({"falling"});

} // namespace
