// The ground-plane grid under a busy frame: 5,000 objects moved (unfiled and filed again) in the
// scene's grid, directly and through the scene manager's per-frame update, and filed from empty.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "engine/scene/scenemanager/TreeGrid.h"

namespace {

constexpr int kObjects = 5000;

// A fixed sequence of numbers in [0, 1), the same on every run.
class Sequence {
public:
    float Next() {
        mState = mState * 1664525u + 1013904223u;
        return float(mState >> 8) * (1.0f / 16777216.0f);
    }

private:
    uint32_t mState = 12345u;
};

struct Placement {
    KedoVector3 position;
    float radius;
};

// Mostly small objects spread over the world, a few large ones.
std::vector<Placement> Placements() {
    Sequence s;
    std::vector<Placement> out;
    for (int i = 0; i < kObjects; ++i) {
        const float x = s.Next() * 7800.0f - 3900.0f, z = s.Next() * 7800.0f - 3900.0f;
        const float radius = i % 50 == 0 ? 300.0f + s.Next() * 1000.0f : 1.0f + s.Next() * 20.0f;
        out.push_back({KedoVector3(x, 0.0f, z), radius});
    }
    return out;
}

TreeGrid SceneGrid() {
    return TreeGrid(KedoVector3(-4000.0f, 0.0f, -4000.0f), KedoVector3(4000.0f, 0.0f, 4000.0f), 100.0f,
                    kObjects);
}

void BM_TreeGridMove5000(benchmark::State& state) {
    TreeGrid grid = SceneGrid();
    std::vector<TreeGridObject> objects(kObjects);
    std::vector<Placement> at = Placements();
    for (int i = 0; i < kObjects; ++i) {
        grid.SetId(&objects[size_t(i)]);
        grid.Add(&objects[size_t(i)], at[size_t(i)].position, at[size_t(i)].radius);
    }
    // Each frame every object moves a little, back and forth, so some cross into other cells.
    float step = 7.0f;
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) {
            Placement& p = at[size_t(i)];
            p.position.x += step;
            p.position.z -= step;
            grid.Remove(&objects[size_t(i)]);
            grid.Add(&objects[size_t(i)], p.position, p.radius);
        }
        step = -step;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_TreeGridMove5000)->Unit(benchmark::kMicrosecond);

void BM_TreeGridFile5000(benchmark::State& state) {
    TreeGrid grid = SceneGrid();
    std::vector<TreeGridObject> objects(kObjects);
    const std::vector<Placement> at = Placements();
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) {
            grid.SetId(&objects[size_t(i)]);
            grid.Add(&objects[size_t(i)], at[size_t(i)].position, at[size_t(i)].radius);
        }
        for (int i = 0; i < kObjects; ++i) grid.ReleaseId(&objects[size_t(i)]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_TreeGridFile5000)->Unit(benchmark::kMicrosecond);

// A moving object of the given half size.
class Mover : public KedoObject {
public:
    explicit Mover(float radius) : KedoObject("mover"), mDims(radius, radius, radius, 0.0f) {}
    const KedoVector4& GetDimensions() const override { return mDims; }
    bool IsProcedural() const override { return true; }

private:
    KedoVector4 mDims;
};

// The scene manager's Update with every object moving: the walk over its entries, each object's
// position and size, and the re-filing.
void BM_SceneManagerUpdate5000(benchmark::State& state) {
    KedoSceneManager manager(false, 32, 8192);
    std::vector<Mover*> movers;
    const std::vector<Placement> at = Placements();
    for (const Placement& p : at) {
        Mover* m = new (false) Mover(p.radius);
        m->SetPosition(p.position);
        manager.Add(m);
        m->Release();
        movers.push_back(m);
    }
    float step = 7.0f;
    for (auto _ : state) {
        state.PauseTiming();
        for (Mover* m : movers) {
            KedoVector3 p = m->GetPosition();
            p.x += step;
            p.z -= step;
            m->SetPosition(p);
        }
        step = -step;
        state.ResumeTiming();
        manager.Update(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_SceneManagerUpdate5000)->Unit(benchmark::kMicrosecond);

} // namespace
