// Debris chunks in the physics manager: one fixed tick of 200 tumbling chunks falling under gravity.
// Chunks live three seconds, so the set is made anew (outside the timing) before any of them dies.
#include "engine/core/KedoStartup.h"
#include "game/objects/ChunkPhysics.h"
#include "game/objects/GameObject.h"
#include "game/objects/PhysicsManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kChunks = 200;
// Fewer ticks than a chunk's 180-step life.
constexpr int kTicksPerSet = 170;

std::vector<GameObject*> MakeChunks() {
    std::vector<GameObject*> chunks;
    for (int i = 0; i < kChunks; ++i) {
        auto* object = new (true) GameObject;
        object->SetPosition(KedoVector3(float(i % 20) * 2.0f, 50.0f, float(i / 20) * 2.0f));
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

void ChunksTick(benchmark::State& state) {
    KedoStartup::InitEngine();
    std::vector<GameObject*> chunks = MakeChunks();
    int ticks = 0;
    for (auto _ : state) {
        if (ticks == kTicksPerSet) {
            state.PauseTiming();
            Drop(chunks);
            chunks = MakeChunks();
            ticks = 0;
            state.ResumeTiming();
        }
        PhysicsManager::Get()->Update(PhysicsManager::kFixedStep);
        ++ticks;
    }
    benchmark::DoNotOptimize(chunks.front()->GetPosition());
    Drop(chunks);
    state.SetItemsProcessed(state.iterations() * kChunks);
}
BENCHMARK(ChunksTick);

} // namespace
