// A turret's step as the player's controller drives it: strafe, fire flag and target on its port,
// the target moving so that the turret keeps turning, two fire points in its fire frame and a
// collision sphere on the target for the side offset.
#include "bench/BenchBodies.h"
#include "bench/BenchWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/units/CraftClass.h"
#include "game/objects/units/TurretPhysics.h"
#include "game/weapons/WeaponClass.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

KedoObject* Child(const char* name, KedoObject* parent, const KedoVector3& at) {
    auto* node = new (true) KedoObject(name);
    node->SetPosition(at);
    node->Attach(parent);
    node->Release();
    return node;
}

void TurretStep(benchmark::State& state) {
    BenchDisc disc("turret-step");
    BenchWorlds worlds(disc);
    static WeaponClass weapon("benchturretweapon");
    auto* unit = new (true) GameObject;
    unit->SetPosition(KedoVector3(10.0f, 2.0f, -5.0f));
    KedoObject* mount = Child("mount", unit, KedoVector3(0.5f, 1.5f, 0.0f));
    TurretDesc desc;
    const float values[6] = {-3.1415927f, 3.1415927f, 2.0f, -0.6f, 0.6f, 1.5f};
    for (int i = 0; i < 6; ++i) desc.values[i] = values[i];
    auto* turret = new (true) TurretPhysics(mount, desc, gCraftClass);
    mount->AttachTransform(turret);
    turret->Release();
    turret->ownerUnit = unit;
    turret->weaponClass = &weapon;
    turret->AddFirePoint(Child("barrel_l", mount, KedoVector3(-0.3f, 0.1f, 2.0f)));
    turret->AddFirePoint(Child("barrel_r", mount, KedoVector3(0.3f, 0.1f, 2.0f)));

    auto* target = new (true) GameObject;
    AttachBodyAndSphere(target, new (true) KedoTransform(target), KedoVector3(2.0f, 1.0f, 3.0f), 3.8f);
    int step = 0;
    for (auto _ : state) {
        // Round the turret at 40 m, a degree a step.
        const float a = 0.01745f * float(step++ % 360);
        target->SetPosition(KedoVector3(40.0f * std::sin(a), 3.0f, 40.0f * std::cos(a)));
        MessagePort& port = turret->GetInputPort();
        port.Push(TurretPhysics::kChannelStrafe, 0.0f);
        port.Push(TurretPhysics::kChannelFire, MessagePort::Value(1), false);
        port.PushObj(TurretPhysics::kChannelTarget, target);
        turret->ApplyDynamics(1.0f / 60.0f);
        benchmark::DoNotOptimize(turret->GetAimYaw());
    }
    target->Release();
    unit->Release();
}
BENCHMARK(TurretStep)->Unit(benchmark::kMicrosecond);

} // namespace
