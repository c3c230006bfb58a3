// AI units: one round of what every shot and every controller update does with the AI's records
// (a hit report, a lock-on and an aim error packed for the weapons), and one update of a unit
// controller attacking an enemy (its task, targeting, aim and ports), and one update of a turret
// controller choosing among 50 enemies in its range.
#include "bench/BenchDemoUnits.h"
#include "engine/core/KedoStartup.h"
#include "engine/scene/collision/KedoCollision.h"
#include "game/ai/records/LockOn.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/TurretController.h"
#include "game/app/CmdInfo.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/weapons/WeaponClass.h"
#include "game/weapons/WeaponPhysics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void ShotLockAndAimRound(benchmark::State& state) {
    KedoStartup::InitEngine();
    GameObject* shooter = BenchAiUnit(1, 1, KedoVector3(0.0f, 0.0f, 0.0f));
    GameObject* victim = BenchAiUnit(2, 2, KedoVector3(0.0f, 0.0f, 100.0f));
    GameObjectClass shot("bench_bolt");
    KedoObject* lock = nullptr;
    float since = 0.0f, x = 0.0f, y = 0.0f;
    for (auto _ : state) {
        gSetShotData(victim, shooter, &shot, 10.0f);
        const float factor = gCalculateLockOn(shooter, victim, &lock, &since);
        gCalculateAimOffset(&x, &y);
        benchmark::DoNotOptimize(gGenerateCompressedOffset(x * factor, y * factor));
    }
    shooter->Release();
    victim->Release();
}
BENCHMARK(ShotLockAndAimRound)->Unit(benchmark::kMicrosecond);

// A unit with a physics, status, AI record, controller and one primary weapon, registered with the
// world and the physics manager.
GameObject* ArmedUnit(const GameObjectClass& cls, const WeaponClass& gun, int team, unsigned int seq,
                      const KedoVector3& position) {
    GameObject* o = BenchAiUnit(team, seq, position);
    Rv_Controller* controller = FitBenchAiUnit(o, cls);
    auto* physics = KedoCast<Physics>(o->GetTransform());
    auto* w = new (true) GameObject(nullptr);
    w->SetClass(const_cast<WeaponClass*>(&gun));
    w->Attach(o);
    auto* weapon = new (true) WeaponPhysics(w, KedoRigidBodyDesc{1.0f}, gun);
    w->AttachTransform(weapon);
    weapon->Release();
    controller->SetOutputPort(&weapon->GetInputPort(), 1);
    controller->SetOutputPort(&physics->GetInputPort(), 0);
    w->Release();
    RegisterBenchUnit(o);
    return o;
}

void UnitControllerUpdate(benchmark::State& state) {
    KedoStartup::InitEngine();
    gameSimWorld = new GameSimWorld("");
    GameObjectClass craft("bench_craft");
    WeaponClass gun("bench_gun");
    GameObject* me = ArmedUnit(craft, gun, 1, 1, KedoVector3(0.0f, 0.0f, 0.0f));
    GameObject* enemy = ArmedUnit(craft, gun, 2, 2, KedoVector3(0.0f, 0.0f, 60.0f));
    auto* controller = static_cast<Rv_Controller*>(me->GetUserData(Controller::kUserDataId));
    CmdInfo attack;
    attack.command = CmdInfo::kAttackTarget;
    attack.target = 2;
    controller->SetCommand(attack);
    MessagePort& weaponPort = *controller->GetOutputPort(1);
    MessagePort& physicsPort = *controller->GetOutputPort(0);
    for (auto _ : state) {
        controller->Update(1.0f / 60.0f);
        gameSimWorld->simTime += 1.0f / 60.0f;
        // What the weapon and the physics would read.
        weaponPort.Flush();
        physicsPort.Flush();
    }
    controller->Kill();
    PhysicsManager::Get()->RemoveAll();
    gameSimWorld->GetObjectList().RemoveAll();
    me->Release();
    enemy->Release();
    gameSimWorld->Release();
    gameSimWorld = nullptr;
}
BENCHMARK(UnitControllerUpdate)->Unit(benchmark::kMicrosecond);

// 50 enemies with collision spheres spread over the turret's forward half, all in range, each
// nearer the forward axis than the one before, so every one is scored, limited and ray-tested.
void TurretControllerUpdate(benchmark::State& state) {
    KedoStartup::InitEngine();
    gameSimWorld = new GameSimWorld("");
    GameObjectClass craft("bench_craft");
    WeaponClass gun("bench_gun");
    GameObject* me = ArmedUnit(craft, gun, 1, 1, KedoVector3(0.0f, 0.0f, 0.0f));
    std::vector<GameObject*> enemies;
    for (int i = 0; i < 50; ++i) {
        const float angle = 1.4f * (1.0f - float(i) / 50.0f) * (i % 2 ? 1.0f : -1.0f);
        const float distance = 40.0f + 3.0f * float(i);
        GameObject* e = ArmedUnit(craft, gun, 2, unsigned(10 + i),
                                  KedoVector3(distance * std::sin(angle), 0.0f, distance * std::cos(angle)));
        PhysicsManager::Get()->Remove(e);
        auto* sphere = new (true) KedoSphereCollision(e);
        KedoSphere s;
        s.size = KedoVector3(2.0f, 2.0f, 2.0f);
        s.radius = 3.5f;
        sphere->SetSphere(s);
        e->SetDimensions(KedoVector4(2.0f, 2.0f, 2.0f, 3.5f));
        e->AttachCollision(sphere);
        sphere->Release();
        PhysicsManager::Get()->Add(e);
        enemies.push_back(e);
    }
    auto* node = new (true) GameObject(nullptr);
    node->SetPosition(KedoVector3(0.0f, 2.0f, 0.0f));
    node->Attach(me);
    TurretControllerDesc desc;
    desc.values[TurretControllerDesc::kMinYaw] = -1.5f;
    desc.values[TurretControllerDesc::kMaxYaw] = 1.5f;
    desc.values[TurretControllerDesc::kMinPitch] = -1.0f;
    desc.values[TurretControllerDesc::kMaxPitch] = 1.0f;
    desc.values[TurretControllerDesc::kRange] = 400.0f;
    auto* turret = new (true) TurretController(node, -1, desc);
    node->AttachUserData(turret);
    auto* w = new (true) GameObject(nullptr);
    w->SetClass(&gun);
    w->Attach(node);
    auto* weapon = new (true) WeaponPhysics(w, KedoRigidBodyDesc{1.0f}, gun);
    w->AttachTransform(weapon);
    weapon->Release();
    turret->SetOutputPort(&weapon->GetInputPort(), 1);
    MessagePort& weaponPort = weapon->GetInputPort();
    for (auto _ : state) {
        turret->Update(1.0f / 60.0f);
        weaponPort.Flush();
    }
    if (!turret->GetInterest()) state.SkipWithError("the turret chose no enemy");
    turret->Kill();
    turret->Release();
    w->Release();
    node->Release();
    PhysicsManager::Get()->RemoveAll();
    gameSimWorld->GetObjectList().RemoveAll();
    me->Release();
    for (GameObject* e : enemies) e->Release();
    gameSimWorld->Release();
    gameSimWorld = nullptr;
}
BENCHMARK(TurretControllerUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
