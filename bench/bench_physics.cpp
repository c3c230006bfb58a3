// The physics world's hot paths: one tick of 500 moving bodies over flat ground with contacts, a
// 100 m ray through a world of 2,000 objects, and a range query of radius 50 among them.
#include "bench/BenchBox.h"
#include "bench/BenchWorlds.h"
#include "engine/render/KedoCamera.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/collision/KedoRigidBody.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsContacts.h"
#include "game/objects/model/PhysicsManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Both worlds over an empty disc, the camera behind the area the bodies drive in, flat ground at
// height 0.
struct World {
    // The worlds member is built before this body runs, which matters because the body already
    // uses gameVisWorld.
    explicit World(BenchDisc& disc) : worlds(disc) {
        gameVisWorld->GetCurrentCamera()->SetPosition(KedoVector3(0.0f, 10.0f, -250.0f));
        // The hook reports height 0 and an upward normal for any object and place. It is a static
        // shared by the whole program, so the destructor sets it back to null.
        PhysicsContacts::sGround = [](const KedoObject*, float, float, float& h, KedoVector3& n) {
            h = 0.0f;
            n = KedoVector3(0.0f, 1.0f, 0.0f);
            return true;
        };
    }
    // The manager is emptied while the objects still exist, then their references are dropped. The
    // worlds go last, as members are destroyed after this body.
    ~World() {
        PhysicsManager::Get()->RemoveAll();
        for (GameObject* o : objects) o->Release();
        PhysicsContacts::sGround = nullptr;
    }

    // A registered object of half-size 1 with a rigid body and a shape named `shape`.
    GameObject* Add(const KedoVector3& position, const KedoVector3& velocity, const char* shape = "sphere",
                    float half = 1.0f) {
        GameObject* o = AddBenchBox(position, velocity, shape, half);
        objects.push_back(o);
        return o;
    }

    BenchWorlds worlds;
    std::vector<GameObject*> objects;
};

// A fixed sequence of pseudo-random numbers in [0, 1).
struct Sequence {
    // The seed is fixed, so every new Sequence yields the same numbers and runs can be compared.
    unsigned int seed = 12345;
    float Next() {
        // The unsigned product wraps at 2^32, which is well defined and part of the generator.
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, as many as a float holds exactly. The largest result
        // is 16777215 / 16777216, still below 1.
        return float(seed >> 8) / float(1u << 24);
    }
};

void TickOf500Bodies(benchmark::State& state) {
    BenchDisc disc("physics-tick");
    World world(disc);
    auto* ground = new (true) GameObject(nullptr);
    // The fourth value covers the ground's diagonal: 4000 times the square root of 2 is about
    // 5656.9, rounded up.
    ground->SetDimensions(KedoVector4(4000.0f, 1.0f, 4000.0f, 5657.0f));
    auto* groundBody = new (true) KedoTransform(ground);
    groundBody->SetFlags(KedoTransform::kCollidable);
    ground->AttachTransform(groundBody);
    groundBody->Release();
    auto* groundShape = new (true) KedoCollision(ground);
    groundShape->SetName("Terrain");
    ground->AttachCollision(groundShape);
    groundShape->Release();
    PhysicsManager::Get()->Add(ground);
    // This reference is not released here; the world's destructor does it along with the bodies.
    world.objects.push_back(ground);

    // 500 bodies over 200 × 200 in front of the camera, driving about at 5 to 15 per second.
    Sequence r;
    for (int i = 0; i < 500; ++i) {
        const float angle = 6.2831853f * r.Next(), speed = 5.0f + 10.0f * r.Next();
        // The bodies have half-size 1 and start at height 1.2, so they are 0.2 above the ground
        // and moving down at 1 per second. They soon touch it and produce contacts.
        world.Add(KedoVector3(-100.0f + 200.0f * r.Next(), 1.2f, -100.0f + 200.0f * r.Next()),
                  KedoVector3(speed * std::cos(angle), -1.0f, speed * std::sin(angle)));
    }
    for (auto _ : state) {
        PhysicsManager::Get()->Update(PhysicsManager::kFixedStep);
        benchmark::DoNotOptimize(gNumPhysicsObjects);
    }
    state.counters["stepped"] = gNumPhysicsObjects;
}
BENCHMARK(TickOf500Bodies)->Unit(benchmark::kMicrosecond);

// 2,000 objects over 1,000 × 1,000.
void Populate(World& world) {
    Sequence r;
    for (int i = 0; i < 2000; ++i)
        world.Add(KedoVector3(-500.0f + 1000.0f * r.Next(), 0.0f, -500.0f + 1000.0f * r.Next()),
                  KedoVector3(0.0f, 0.0f, 0.0f));
}

void RayHit100mAmong2000(benchmark::State& state) {
    BenchDisc disc("physics-ray");
    World world(disc);
    Populate(world);
    Sequence r;
    // The rays are worked out beforehand so that the sines and cosines stay out of the timing.
    std::vector<std::pair<KedoVector3, KedoVector3>> segments;
    for (int i = 0; i < 256; ++i) {
        // Starts lie within 400 of the centre on each axis and rays are 100 long, so no ray leaves
        // the populated square of 500 to each side.
        const KedoVector3 start(-400.0f + 800.0f * r.Next(), 1.0f, -400.0f + 800.0f * r.Next());
        const float angle = 6.2831853f * r.Next();
        segments.push_back(
            {start, start + KedoVector3(100.0f * std::cos(angle), 0.0f, 100.0f * std::sin(angle))});
    }
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        // 256 is a power of two, so the mask wraps the index: 256 & 255 is 0 again.
        const auto& s = segments[i++ & 255];
        KedoObject* hit = nullptr;
        KedoVector3 normal(0.0f, 1.0f, 0.0f);
        // A result below 1 counts as a hit. The comparison adds 0 or 1, and the counter below
        // turns the sum into a share of all rays.
        hits += PhysicsManager::Get()->RayHit(nullptr, &hit, s.first, s.second, normal) < 1.0f;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit share"] = double(hits) / double(state.iterations());
}
BENCHMARK(RayHit100mAmong2000);

void RangeOf50Among2000(benchmark::State& state) {
    BenchDisc disc("physics-range");
    World world(disc);
    Populate(world);
    Sequence r;
    std::vector<KedoVector3> centres;
    for (int i = 0; i < 256; ++i)
        centres.push_back(KedoVector3(-400.0f + 800.0f * r.Next(), 0.0f, -400.0f + 800.0f * r.Next()));
    // With 2,000 objects on 1,000,000 square units, a circle of radius 50 holds about 16 centres
    // on average, so 64 places leave ample room.
    KedoObject* found[64];
    size_t i = 0;
    long total = 0;
    for (auto _ : state) {
        total += PhysicsManager::Get()->GetObjectsInRange(nullptr, centres[i++ & 255], 50.0f, found, 64);
        benchmark::DoNotOptimize(found);
    }
    // The average number found per query, which shows how much work the timing stands for.
    state.counters["found"] = double(total) / double(state.iterations());
}
BENCHMARK(RangeOf50Among2000);

} // namespace
