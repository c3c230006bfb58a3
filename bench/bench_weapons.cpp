// Weapons and shots in the physics world: one fixed tick of 200 bolts in flight (each stepped at full
// priority along its ray through the grid), one cannon step that fires a salvo of three (each shot
// built, checked for an initial collision and pre-simulated), and one lead of a moving target.
#include "bench/BenchWorlds.h"
#include "engine/render/KedoCamera.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/BulletClass.h"
#include "game/weapons/CannonClass.h"
#include "game/weapons/CannonPhysics.h"
#include "game/weapons/WeaponKinds.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kBolts = 200;
// Fewer ticks than a bolt lives (3 s).
constexpr int kTicksPerSet = 170;

// Bolts, like the demo's, are not there to be hit by other shots.
const char kBolt[] =
    "[GameObjectClass]\nclassLabel = \"bullet\"\n[Physics]\ncollisionRecipient = 0\nvelocForward = 100\n"
    "damageValue = 10\nlifeSpan = 3\n";
const char kGun[] = "[GameObjectClass]\nclassLabel = \"cannon\"\n[Physics]\nordConfig = \"benchbolt\"\n"
                    "salvoCount = 3\nfireDelay = 0.5\n";

void PutClasses(BenchDisc& disc) {
    disc.Put("benchbolt.odf", kBolt, sizeof kBolt - 1);
    disc.Put("benchgun.odf", kGun, sizeof kGun - 1);
}

// A grid of 20 x 10 bolts, 4 m apart, all flying along +z.
std::vector<GameObject*> MakeBolts(GameObjectClass* cls) {
    std::vector<GameObject*> bolts;
    for (int i = 0; i < kBolts; ++i) {
        GameObjectDescriptor desc;
        desc.cls = cls;
        desc.team = 1;
        desc.position = KedoVector3(float(i % 20) * 4.0f, 20.0f, float(i / 20) * 4.0f);
        if (GameObject* bolt = cls->Build(desc)) bolts.push_back(bolt);
    }
    return bolts;
}

// Shots leave physics and the scene: each built shot is filed in the scene, whose ids would run out
// and then time a refused add on every shot.
void Clear() {
    PhysicsManager::Get()->RemoveAll();
    gameVisWorld->GetSceneManager()->RemoveAll();
    gameVisWorld->SceneCleanDead();
}

void Drop(std::vector<GameObject*>& bolts) {
    Clear();
    for (GameObject* o : bolts) o->Release();
    bolts.clear();
}

void BulletsTick(benchmark::State& state) {
    BenchDisc disc("bullets");
    PutClasses(disc);
    BenchWorlds worlds(disc);
    WeaponKinds::Install();
    gameVisWorld->GetCurrentCamera()->SetPosition(KedoVector3(0.0f, 20.0f, -20.0f));
    gFixedDtFlag = true;
    GameObjectClass* cls = ClassLoader::GetLoader()->FindItem("benchbolt");
    if (!cls) {
        state.SkipWithError("no bolt class");
        return;
    }
    std::vector<GameObject*> bolts = MakeBolts(cls);
    int ticks = 0;
    for (auto _ : state) {
        if (ticks == kTicksPerSet) {
            state.PauseTiming();
            Drop(bolts);
            bolts = MakeBolts(cls);
            ticks = 0;
            state.ResumeTiming();
        }
        PhysicsManager::Get()->Update(PhysicsManager::kFixedStep);
        ++ticks;
    }
    if (bolts.size() != size_t(kBolts) || bolts.front()->GetPosition().z == 0.0f)
        state.SkipWithError("the bolts were not built or not stepped");
    Drop(bolts);
    ClassLoader::GetLoader()->Flush();
    gFixedDtFlag = false;
    state.SetItemsProcessed(state.iterations() * kBolts);
}
BENCHMARK(BulletsTick);

void CannonSalvoStep(benchmark::State& state) {
    BenchDisc disc("cannon");
    PutClasses(disc);
    BenchWorlds worlds(disc);
    WeaponKinds::Install();
    int shots = 0;
    CannonPhysics::sRegisterShot = [](int) {};
    auto* gun = KedoCast<CannonClass>(ClassLoader::GetLoader()->FindItem("benchgun"));
    if (!gun || !gun->ordnance) {
        state.SkipWithError("no cannon class");
        return;
    }
    // A unit with plenty of ammunition and the cannon under a node that is its fire point.
    auto* unit = new (true) GameObject;
    auto* status = new (true) StatusData(unit);
    status->ammo[0] = 1e9f;
    unit->AttachUserData(status);
    status->Release();
    auto* muzzle = new (true) KedoObject("muzzle");
    muzzle->SetPosition(KedoVector3(0.0f, 2.0f, 1.0f));
    muzzle->Attach(unit);
    GameObjectDescriptor desc;
    desc.cls = gun;
    GameObject* weapon = gun->Build(desc);
    weapon->Attach(muzzle);
    auto* cannon = KedoCast<CannonPhysics>(weapon->GetTransform());
    cannon->SetOwningUnit(unit);
    cannon->AddFirePoint(muzzle);
    for (auto _ : state) {
        cannon->fireTimer = 0.0f;
        cannon->GetInputPort().Push(5, MessagePort::Value(1), false);
        cannon->ApplyDynamics(PhysicsManager::kFixedStep);
        state.PauseTiming();
        shots += 3 - cannon->shotsLeft;
        Clear();
        cannon->GetInputPort().Push(5, MessagePort::Value(0), false);
        cannon->ApplyDynamics(0.0f);
        state.ResumeTiming();
    }
    if (shots < 3 * int(state.iterations())) state.SkipWithError("a salvo did not leave whole");
    weapon->Release();
    muzzle->Release();
    unit->Release();
    ClassLoader::GetLoader()->Flush();
    CannonPhysics::sRegisterShot = nullptr;
}
BENCHMARK(CannonSalvoStep);

// Where a cannon with straight shots aims to meet a target crossing its line of fire.
void CannonLeadPosition(benchmark::State& state) {
    BenchDisc disc("cannon-lead");
    PutClasses(disc);
    BenchWorlds worlds(disc);
    WeaponKinds::Install();
    auto* gun = KedoCast<CannonClass>(ClassLoader::GetLoader()->FindItem("benchgun"));
    if (!gun || !gun->ordnance) {
        state.SkipWithError("no cannon class");
        return;
    }
    gun->leadRatio = 1.0f;
    const KedoVector3 from(0.0f, 2.0f, 0.0f);
    const KedoVector3 velocity(12.0f, 0.0f, -3.0f);
    int step = 0;
    for (auto _ : state) {
        const KedoVector3 target(float(step++ % 64) - 32.0f, 3.0f, 60.0f);
        benchmark::DoNotOptimize(gun->GetLeadPosition(from, target, velocity));
    }
    ClassLoader::GetLoader()->Flush();
}
BENCHMARK(CannonLeadPosition)->Unit(benchmark::kNanosecond);

} // namespace
