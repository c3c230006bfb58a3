// One physics step of an explosion with 256 units inside its radius: the range query, then damage,
// push and spin (six random draws) for every one of them. The units' hulls are too large to give
// out, so every step does the whole work.
#include "bench/BenchBox.h"
#include "bench/BenchWorlds.h"
#include "engine/core/KedoFile.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/explosions/ExplosionClass.h"
#include "game/weapons/explosions/ExplosionPhysics.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kUnits = ExplosionPhysics::kMaxObjects;

void ExplosionStep(benchmark::State& state) {
    BenchDisc disc("explosions");
    BenchWorlds worlds(disc);
    const std::string text = "[GameObjectClass]\nclassLabel = \"explosion\"\n[Physics]\nlifeSpan = 1.0e30\n"
                             "effectRadius = 30 30\ndamageCenter = 100 100\ndamageEdge = 10 10\n"
                             "pushCenter = 5 5\npushEdge = 1 1\nshakeCenter = 2 2\nshakeEdge = 1 1\n";
    KedoFile file(nullptr, "rb");
    file.LoadBytesForTests(text.data(), int32_t(text.size()));
    GameObjectClass* cls = gExplosion.CreateInstance("bench_explosion", file);

    std::vector<GameObject*> units;
    for (int i = 0; i < kUnits; ++i) {
        // A 16 x 16 grid 2 m apart around the centre, all within 30 m.
        const KedoVector3 at(float(i % 16) * 2.0f - 15.0f, 1.0f, float(i / 16) * 2.0f - 15.0f);
        GameObject* unit = AddBenchBox(at, KedoVector3(0.0f, 0.0f, 0.0f), "sphere", 1.0f);
        unit->SetTeam(2);
        auto* status = new (true) StatusData(unit);
        status->hull = status->maxHull = 1.0e30f;
        unit->AttachUserData(status);
        status->Release();
        units.push_back(unit);
    }
    GameObjectDescriptor desc;
    desc.cls = cls;
    desc.team = 1;
    GameObject* blast = cls->Build(desc);
    auto* physics = static_cast<ExplosionPhysics*>(blast->GetTransform());
    for (auto _ : state) physics->ApplyDynamics(PhysicsManager::kFixedStep);
    state.counters["objects"] = kUnits;

    PhysicsManager::Get()->RemoveAll();
    blast->Release();
    for (GameObject* unit : units) unit->Release();
    ClassLoader::GetLoader()->Flush();
}
BENCHMARK(ExplosionStep)->Unit(benchmark::kMicrosecond);

} // namespace
