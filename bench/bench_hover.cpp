// The hover craft's hot paths: one step of a craft with its ground probe (both rays, the craft
// moving), a physics tick of 100 craft driving circles over flat ground, and reading the demo's
// hover class with its mesh, skeleton and cycles and the rebase of its fin animations.
#include "bench/BenchBodies.h"
#include "bench/BenchWorlds.h"
#include "engine/core/KedoFile.h"
#include "engine/render/KedoCamera.h"
#include "game/objects/ClassLoader.h"
#include "game/objects/GameObject.h"
#include "game/objects/GameObjectDescriptor.h"
#include "game/objects/HoverCraftClass.h"
#include "game/objects/HoverPhysics.h"
#include "game/objects/PhysicsManager.h"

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

// The demo's player craft and its mesh, skeleton and cycles at the root of a disc of their own.
void PutDemoCraft(BenchDisc& disc) {
    for (const char* file : {"Meshes/buggy.gcm", "Meshes/buggy.anm"}) {
        const std::string bytes = DemoFile(file);
        const std::string name(file);
        disc.Put(name.substr(name.rfind('/') + 1), bytes.data(), bytes.size());
    }
    std::string odf = DemoFile("Data/odf/hover_buggy.odf");
    const std::string folder = "\"Meshes/";
    for (size_t at = odf.find(folder); at != std::string::npos; at = odf.find(folder)) odf.erase(at + 1, 7);
    disc.Put("hover_buggy.odf", odf.data(), odf.size());
}

// Both worlds over the demo craft's files, flat ground 8 km wide whose top is at height 0, and the
// camera above the middle, so that every craft is stepped at full priority.
struct World {
    explicit World(BenchDisc& disc) : worlds((PutDemoCraft(disc), disc)) {
        gameVisWorld->GetCurrentCamera()->SetPosition(KedoVector3(0.0f, 30.0f, -350.0f));
        ground = new (true) GameObject(nullptr);
        ground->SetDimensions(KedoVector4(4000.0f, 1.0f, 4000.0f, 4000.0f));
        ground->SetPosition(KedoVector3(0.0f, -1.0f, 0.0f));
        auto* body = new (true) KedoTransform(ground);
        body->SetFlags(KedoTransform::kCollidable);
        AttachBodyAndSphere(ground, body, KedoVector3(4000.0f, 1.0f, 4000.0f), 5657.0f);
        PhysicsManager::Get()->Add(ground);
        cls = KedoCast<HoverCraftClass>(GameObjectClass::Find("hover_buggy"));
        if (!cls) std::abort();
    }
    ~World() {
        PhysicsManager::Get()->RemoveAll();
        for (GameObject* o : crafts) o->Release();
        ground->Release();
        ClassLoader::GetLoader()->Flush();
    }
    HoverPhysics* Add(const KedoVector3& position, float throttle, float steer) {
        GameObjectDescriptor desc;
        desc.cls = cls;
        desc.position = position;
        GameObject* craft = cls->Build(desc);
        if (!craft) std::abort();
        crafts.push_back(craft);
        auto* physics = KedoCast<HoverPhysics>(craft->GetTransform());
        physics->GetInputPort().Push(0, throttle);
        physics->GetInputPort().Push(3, steer);
        return physics;
    }

    BenchWorlds worlds;
    GameObject* ground = nullptr;
    HoverCraftClass* cls = nullptr;
    std::vector<GameObject*> crafts;
};

void HoverStepWithGroundProbe(benchmark::State& state) {
    BenchDisc disc("hover-step");
    World world(disc);
    const KedoVector3 start(0.0f, world.cls->tuning.setAltitude, 0.0f);
    HoverPhysics* physics = world.Add(start, 1.0f, 0.3f);
    // At speed, so that the look-ahead ray is cast too.
    physics->SetVelocity(KedoVector3(0.0f, 0.0f, 25.0f));
    PhysicsManager::sCurrentPrio = 2;
    GameObject* craft = world.crafts.back();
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
    PutDemoCraft(disc);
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
