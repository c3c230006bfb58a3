// One step of a mine with 128 units inside its scan range: the range query, the choice of target
// among them (all enemies, none driven by a player, so every one is measured), the trigger test,
// the ground probe and the hover and tracking forces.
#include "bench/BenchBox.h"
#include "bench/BenchWorlds.h"
#include "engine/core/KedoFile.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/weapons/guided/MineClass.h"
#include "game/weapons/guided/MinePhysics.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kUnits = MinePhysics::kMaxCandidates;

void MineStep(benchmark::State& state) {
    BenchDisc disc("mines");
    BenchWorlds worlds(disc);
    const std::string text = "[GameObjectClass]\nclassLabel = \"mine\"\n[Physics]\ngravityScale = 1\n"
                             "setAltitude = 1.5\nmaxAltitude = 5\naccelSpring = 20\naccelDamp = 4\n"
                             "alphaTrack = 10\nalphaDamp = 3\nvelocForward = 6\naccelThrust = 8\n"
                             "scanRange = 60\ntriggerRange = 1\n";
    KedoFile file(nullptr, "rb");
    file.LoadBytesForTests(text.data(), int32_t(text.size()));
    GameObjectClass* cls = gMine.CreateInstance("bench_mine", file);

    std::vector<GameObject*> units;
    // The ground under the mine, then a 16 x 8 grid of enemies 3 m apart around it, all in range.
    GameObject* ground =
        AddBenchBox(KedoVector3(0.0f, -50.0f, 0.0f), KedoVector3(0.0f, 0.0f, 0.0f), "sphere", 50.0f);
    for (int i = 0; i < kUnits; ++i) {
        const KedoVector3 at(float(i % 16) * 3.0f - 22.5f, 1.0f, float(i / 16) * 3.0f + 5.0f);
        GameObject* unit = AddBenchBox(at, KedoVector3(0.0f, 0.0f, 0.0f), "sphere", 1.0f);
        unit->SetTeam(2);
        units.push_back(unit);
    }
    GameObjectDescriptor desc;
    desc.cls = cls;
    desc.team = 1;
    desc.position = KedoVector3(0.0f, 1.5f, 0.0f);
    GameObject* mine = cls->Build(desc);
    auto* physics = static_cast<MinePhysics*>(mine->GetTransform());
    for (auto _ : state) physics->ApplyDynamics(PhysicsManager::kFixedStep);
    if (!physics->GetTarget()) state.SkipWithError("the mine found no target");
    state.counters["candidates"] = kUnits;

    PhysicsManager::Get()->RemoveAll();
    mine->Release();
    ground->Release();
    for (GameObject* unit : units) unit->Release();
    ClassLoader::GetLoader()->Flush();
}
BENCHMARK(MineStep)->Unit(benchmark::kMicrosecond);

} // namespace
