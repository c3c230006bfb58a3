// The hover craft's hot paths: one step of a craft with its ground probe (both rays, the craft
// moving), a physics tick of 100 craft driving circles over flat ground, and reading the demo's
// hover class with its mesh, skeleton and cycles and the rebase of its fin animations.
#include "bench/BenchDemoUnits.h"
#include "engine/render/KedoCamera.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/units/hover/HoverCraftClass.h"
#include "game/objects/units/hover/HoverPhysics.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The demo's player craft over flat ground, the camera above the middle.
struct World : DemoUnitWorld<HoverCraftClass, HoverPhysics> {
    explicit World(BenchDisc& disc)
        : DemoUnitWorld(WithHoverParts(disc), "buggy", "hover_buggy", KedoVector3(0.0f, 30.0f, -350.0f)) {}
};

void HoverStepWithGroundProbe(benchmark::State& state) {
    BenchDisc disc("hover-step");
    World world(disc);
    const KedoVector3 start(0.0f, world.cls->tuning.setAltitude, 0.0f);
    HoverPhysics* physics = world.Add(start, 1.0f, 0.3f);
    // At speed, so that the look-ahead ray is cast too.
    physics->SetVelocity(KedoVector3(0.0f, 0.0f, 25.0f));
    PhysicsManager::sCurrentPrio = 2;
    GameObject* craft = world.units.back();
    for (auto _ : state) {
        craft->SetPosition(start);
        physics->ApplyDynamics(PhysicsManager::kFixedStep);
        benchmark::DoNotOptimize(physics->GetForce());
    }
    state.counters["fly ratio"] = physics->GetFlyRatio();
}
BENCHMARK(HoverStepWithGroundProbe)->Unit(benchmark::kMicrosecond);

void TickOf100HoverCraft(benchmark::State& state) {
    BenchDisc disc("hover-tick");
    World world(disc);
    // A 10 × 10 grid 30 m apart, each craft on full throttle and half steer: circles of about 40 m.
    for (int i = 0; i < 100; ++i)
        world.Add(KedoVector3(-135.0f + 30.0f * float(i % 10), world.cls->tuning.setAltitude,
                              -135.0f + 30.0f * float(i / 10)),
                  1.0f, 0.5f);
    for (auto _ : state) {
        PhysicsManager::Get()->Update(PhysicsManager::kFixedStep);
        benchmark::DoNotOptimize(gNumPhysicsObjects);
    }
    state.counters["stepped"] = gNumPhysicsObjects;
}
BENCHMARK(TickOf100HoverCraft)->Unit(benchmark::kMicrosecond);

void ReadDemoHoverClass(benchmark::State& state) {
    BenchDisc disc("hover-class");
    PutDemoUnit(WithHoverParts(disc), "buggy", "hover_buggy");
    BenchWorlds worlds(disc);
    bool rebased = true;
    for (auto _ : state) {
        auto* cls = KedoCast<HoverCraftClass>(GameObjectClass::Find("hover_buggy"));
        rebased = rebased && cls && cls->animFin && cls->animMove;
        benchmark::DoNotOptimize(cls);
        state.PauseTiming();
        ClassLoader::GetLoader()->Flush();
        state.ResumeTiming();
    }
    if (!rebased) state.SkipWithError("the demo hover class did not load with its animations");
}
BENCHMARK(ReadDemoHoverClass)->Unit(benchmark::kMicrosecond);

} // namespace
