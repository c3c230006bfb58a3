// Debris chunks in the physics manager: one fixed tick of 200 tumbling chunks falling under gravity,
// every one stepped at full priority (culling is off, as while a cut-scene plays). Chunks live three
// seconds, so the set is made anew (outside the timing) before any of them dies.
#include "bench/BenchWorlds.h"
#include "engine/render/KedoCamera.h"
#include "game/objects/destruction/ChunkPhysics.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kChunks = 200;
// Fewer ticks than a chunk's 180-step life.
constexpr int kTicksPerSet = 170;

// A grid of 20 x 10 chunks, `spacing` metres apart.
std::vector<GameObject*> MakeChunks(float spacing) {
    std::vector<GameObject*> chunks;
    for (int i = 0; i < kChunks; ++i) {
        auto* object = new (true) GameObject;
        object->SetPosition(KedoVector3(float(i % 20) * spacing, 50.0f, float(i / 20) * spacing));
        auto* body =
            new (true) ChunkPhysics(object, KedoRigidBodyDesc{ChunkPhysics::UnitMassDensity(object)});
        body->SetVelocity(KedoVector3(float(i % 7) - 3.0f, 5.0f, float(i % 5) - 2.0f));
        body->SetOmega(KedoVector3(float(i % 11), 40.0f, float(i % 3)));
        object->AttachTransform(body);
        body->Release();
        PhysicsManager::Get()->Add(object);
        chunks.push_back(object);
    }
    return chunks;
}

void Drop(std::vector<GameObject*>& chunks) {
    PhysicsManager::Get()->RemoveAll();
    for (GameObject* o : chunks) o->Release();
    chunks.clear();
}

// The argument is the spacing in metres: 2 keeps the whole set in one cell of the physics grid, as
// the debris of one unit lies; 40 gives each its own cell.
void ChunksTick(benchmark::State& state) {
    const float spacing = float(state.range(0));
    BenchDisc disc("chunks");
    BenchWorlds worlds(disc);
    gameVisWorld->GetCurrentCamera()->SetPosition(KedoVector3(0.0f, 50.0f, -20.0f));
    gFixedDtFlag = true;
    std::vector<GameObject*> chunks = MakeChunks(spacing);
    int ticks = 0;
    for (auto _ : state) {
        if (ticks == kTicksPerSet) {
            state.PauseTiming();
            Drop(chunks);
            chunks = MakeChunks(spacing);
            ticks = 0;
            state.ResumeTiming();
        }
        PhysicsManager::Get()->Update(PhysicsManager::kFixedStep);
        ++ticks;
    }
    benchmark::DoNotOptimize(chunks.front()->GetPosition());
    // The first chunk starts at x = 0 drifting at -3 m/s.
    if (chunks.front()->GetPosition().x == 0.0f) state.SkipWithError("the chunks were not stepped");
    Drop(chunks);
    gFixedDtFlag = false;
    state.SetItemsProcessed(state.iterations() * kChunks);
}
BENCHMARK(ChunksTick)->Arg(2)->Arg(40);

} // namespace
