// The walker's hot paths: one step of the demo walker striding over flat ground (its ground probe,
// dynamics, animation channels, and both feet placed on the ground), and a physics tick of 50
// walkers walking circles.
#include "bench/BenchDemoUnits.h"
#include "engine/render/KedoCamera.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/units/walker/WalkerClass.h"
#include "game/objects/units/walker/WalkerPhysics.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The demo walker over flat ground, the camera above the middle; its debris mesh is on the disc.
BenchDisc& WithWalkerParts(BenchDisc& disc) {
    PutDemoMesh(disc, "hover_chunk.gcm");
    return disc;
}

struct World : DemoUnitWorld<WalkerClass, WalkerPhysics> {
    explicit World(BenchDisc& disc)
        : DemoUnitWorld(WithWalkerParts(disc), "figure", "walker_figure", KedoVector3(0.0f, 30.0f, -150.0f)) {
    }
};

void WalkerStepWithChannelsAndFeet(benchmark::State& state) {
    BenchDisc disc("walker-step");
    World world(disc);
    const KedoVector3 start(0.0f, 1.0f, 0.0f);
    WalkerPhysics* physics = world.Add(start, 1.0f, 0.3f);
    PhysicsManager::sCurrentPrio = 2;
    GameObject* walker = world.units.back();
    // Up to speed first, so that the walk channel plays.
    for (int i = 0; i < 120; ++i) {
        physics->GetInputPort().Push(0, 1.0f);
        physics->ApplyDynamics(PhysicsManager::kFixedStep);
        physics->ApplyKinematics(PhysicsManager::kFixedStep);
    }
    for (auto _ : state) {
        walker->SetPosition(start);
        physics->GetInputPort().Push(0, 1.0f);
        physics->ApplyDynamics(PhysicsManager::kFixedStep);
        physics->ApplyKinematics(PhysicsManager::kFixedStep);
        benchmark::DoNotOptimize(physics->GetVelocity());
    }
    state.counters["speed"] = physics->GetVelocity().z;
    if (!physics->GetFootPose(0) || !physics->GetFootPose(1)) state.SkipWithError("the walker has no feet");
}
BENCHMARK(WalkerStepWithChannelsAndFeet)->Unit(benchmark::kMicrosecond);

void TickOf50Walkers(benchmark::State& state) {
    BenchDisc disc("walker-tick");
    World world(disc);
    // A 10 × 5 grid 10 m apart, each walker on full throttle and half steer.
    for (int i = 0; i < 50; ++i)
        world.Add(KedoVector3(-45.0f + 10.0f * float(i % 10), 1.0f, -20.0f + 10.0f * float(i / 10)), 1.0f,
                  0.5f);
    for (auto _ : state) {
        for (GameObject* w : world.units) {
            auto* physics = KedoCast<WalkerPhysics>(w->GetTransform());
            physics->GetInputPort().Push(0, 1.0f);
            physics->GetInputPort().Push(3, 0.5f);
        }
        PhysicsManager::Get()->Update(PhysicsManager::kFixedStep);
        benchmark::DoNotOptimize(gNumPhysicsObjects);
    }
    state.counters["stepped"] = gNumPhysicsObjects;
}
BENCHMARK(TickOf50Walkers)->Unit(benchmark::kMicrosecond);

} // namespace
