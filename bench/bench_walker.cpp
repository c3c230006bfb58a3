// The walker's hot paths: one step of the demo walker striding over flat ground (its ground probe,
// dynamics, animation channels, and both feet placed on the ground), and a physics tick of 50
// walkers walking circles.
#include "bench/BenchBodies.h"
#include "bench/BenchWorlds.h"
#include "engine/core/KedoFile.h"
#include "engine/render/KedoCamera.h"
#include "game/objects/ClassLoader.h"
#include "game/objects/GameObject.h"
#include "game/objects/GameObjectDescriptor.h"
#include "game/objects/PhysicsManager.h"
#include "game/objects/WalkerClass.h"
#include "game/objects/WalkerPhysics.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string DemoFile(const char* path) {
    std::ifstream in(std::string(KEDO_DEMO_DISC) + "/" + path, std::ios::binary);
    if (!in) std::abort();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The demo walker and its mesh, skeleton and cycles at the root of a disc of their own.
void PutDemoWalker(BenchDisc& disc) {
    for (const char* file : {"Meshes/figure.gcm", "Meshes/figure.anm"}) {
        const std::string bytes = DemoFile(file);
        const std::string name(file);
        disc.Put(name.substr(name.rfind('/') + 1), bytes.data(), bytes.size());
    }
    std::string odf = DemoFile("Data/odf/walker_figure.odf");
    const std::string folder = "\"Meshes/";
    for (size_t at = odf.find(folder); at != std::string::npos; at = odf.find(folder)) odf.erase(at + 1, 7);
    disc.Put("walker_figure.odf", odf.data(), odf.size());
}

// Both worlds over the demo walker's files, flat ground 8 km wide whose top is at height 0, and the
// camera above the middle, so that every walker is stepped at full priority.
struct World {
    explicit World(BenchDisc& disc) : worlds((PutDemoWalker(disc), disc)) {
        gameVisWorld->GetCurrentCamera()->SetPosition(KedoVector3(0.0f, 30.0f, -150.0f));
        ground = new (true) GameObject(nullptr);
        ground->SetDimensions(KedoVector4(4000.0f, 1.0f, 4000.0f, 4000.0f));
        ground->SetPosition(KedoVector3(0.0f, -1.0f, 0.0f));
        auto* body = new (true) KedoTransform(ground);
        body->SetFlags(KedoTransform::kCollidable);
        AttachBodyAndSphere(ground, body, KedoVector3(4000.0f, 1.0f, 4000.0f), 5657.0f);
        PhysicsManager::Get()->Add(ground);
        cls = KedoCast<WalkerClass>(GameObjectClass::Find("walker_figure"));
        if (!cls) std::abort();
    }
    ~World() {
        PhysicsManager::Get()->RemoveAll();
        for (GameObject* o : walkers) o->Release();
        ground->Release();
        ClassLoader::GetLoader()->Flush();
    }
    WalkerPhysics* Add(const KedoVector3& position, float throttle, float steer) {
        GameObjectDescriptor desc;
        desc.cls = cls;
        desc.position = position;
        GameObject* walker = cls->Build(desc);
        if (!walker) std::abort();
        walkers.push_back(walker);
        auto* physics = KedoCast<WalkerPhysics>(walker->GetTransform());
        physics->GetInputPort().Push(0, throttle);
        physics->GetInputPort().Push(3, steer);
        return physics;
    }

    BenchWorlds worlds;
    GameObject* ground = nullptr;
    WalkerClass* cls = nullptr;
    std::vector<GameObject*> walkers;
};

void WalkerStepWithChannelsAndFeet(benchmark::State& state) {
    BenchDisc disc("walker-step");
    World world(disc);
    const KedoVector3 start(0.0f, 1.0f, 0.0f);
    WalkerPhysics* physics = world.Add(start, 1.0f, 0.3f);
    PhysicsManager::sCurrentPrio = 2;
    GameObject* walker = world.walkers.back();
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
        for (GameObject* w : world.walkers) {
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
