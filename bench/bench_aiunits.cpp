// AI units: one round of what every shot and every controller update does with the AI's records
// (a hit report, a lock-on and an aim error packed for the weapons), and one update of a unit
// controller attacking an enemy (its task, targeting, aim and ports).
#include "engine/core/KedoStartup.h"
#include "game/ai/AiData.h"
#include "game/ai/CmdInfo.h"
#include "game/ai/LockOn.h"
#include "game/ai/RvAI.h"
#include "game/ai/Rv_Controller.h"
#include "game/app/GameWorlds.h"
#include "game/objects/GameObject.h"
#include "game/objects/GameObjectClass.h"
#include "game/objects/PhysicsManager.h"
#include "game/objects/StatusData.h"
#include "game/weapons/WeaponClass.h"
#include "game/weapons/WeaponPhysics.h"

#include <benchmark/benchmark.h>

namespace {

GameObject* Unit(int team, unsigned int seq, const KedoVector3& position) {
    auto* o = new (true) GameObject(nullptr);
    o->SetTeam(team);
    o->SetSeqNo(seq);
    o->SetPosition(position);
    auto* ai = new (true) Rv_AiData(o);
    o->AttachUserData(ai);
    ai->Release();
    return o;
}

void ShotLockAndAimRound(benchmark::State& state) {
    KedoStartup::InitEngine();
    GameObject* shooter = Unit(1, 1, KedoVector3(0.0f, 0.0f, 0.0f));
    GameObject* victim = Unit(2, 2, KedoVector3(0.0f, 0.0f, 100.0f));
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
    GameObject* o = Unit(team, seq, position);
    o->SetClass(const_cast<GameObjectClass*>(&cls));
    auto* physics = new (true) Physics(o, KedoRigidBodyDesc{1.0f}, cls);
    o->AttachTransform(physics);
    physics->Release();
    auto* status = new (true) StatusData(o);
    status->hull = status->maxHull = 100.0f;
    o->AttachUserData(status);
    status->Release();
    auto* controller = new (true) Rv_Controller(o, 1);
    o->AttachUserData(controller);
    controller->Release();
    auto* w = new (true) GameObject(nullptr);
    w->SetClass(const_cast<WeaponClass*>(&gun));
    w->Attach(o);
    auto* weapon = new (true) WeaponPhysics(w, KedoRigidBodyDesc{1.0f}, gun);
    w->AttachTransform(weapon);
    weapon->Release();
    controller->SetOutputPort(&weapon->GetInputPort(), 1);
    controller->SetOutputPort(&physics->GetInputPort(), 0);
    w->Release();
    gameSimWorld->GetObjectList().Add(o);
    PhysicsManager::Get()->Add(o);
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

} // namespace
