// The hero's hot paths: one step of the demo hero standing ready (its action state machine, the
// deflect scan over 100 shots coming at it, the walker's step) with its controller's weapon ports; one
// step of a push over 1,024 candidates around it; one step of a thrown blade in flight.
#include "bench/BenchBodies.h"
#include "bench/BenchDemoUnits.h"
#include "game/app/Controller.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/units/hero/VaelClass.h"
#include "game/objects/units/hero/VaelPhysics.h"
#include "game/weapons/BulletClass.h"
#include "game/weapons/WeaponKinds.h"
#include "game/weapons/blades/ThrownClass.h"
#include "game/weapons/blades/ThrownPhysics.h"
#include "game/weapons/force/PushClass.h"
#include "game/weapons/force/PushPhysics.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Each benchmark builds its own World, which writes small class texts to a bench disc and installs
// the weapon kinds before the demo hero's world comes up. Classes are then found by name, objects
// are built from descriptors, and the step methods are called directly with the fixed step instead
// of through the physics manager's update. Bystanders such as the shots are therefore not stepped
// by the loop. After a finished loop the manager drops its objects first, and only then are the
// benchmark's references released.
const char kBolt[] =
    "[GameObjectClass]\nclassLabel = \"bullet\"\n[Physics]\nvelocForward = 100\nlifeSpan = 30\n";
// The demo push's cone (0.6 rad); the wide one takes in every candidate and asks the ray of each.
const char kPush[] =
    "[GameObjectClass]\nclassLabel = \"push\"\n[Physics]\nlifeSpan = 100\neffectRadius = 60 60\n"
    "effectAngle = 0.6 0.6\ndamageCenter = 1 1\ndamageEdge = 1 1\npushCenter = 1 1\npushEdge = 1 1\n"
    "shakeCenter = 1 1\nshakeEdge = 1 1\nfriendScale = 1\n";
// The turn rate gives the blade steering to work out, and the long life suits a loop that steps
// one and the same blade over and over.
const char kThrown[] = "[GameObjectClass]\nclassLabel = \"thrown\"\n[Physics]\nvelocForward = 18\nlifeSpan = "
                       "1000\nlifeMin = 1000\nvelocTurn = 8\n";

struct World : DemoUnitWorld<VaelClass, VaelPhysics> {
    // The comma expression runs Put before the base constructor gets the disc, so the class files
    // are there when the base sets itself up. Put has to be static because no base or member
    // exists yet at that point.
    explicit World(BenchDisc& disc)
        : DemoUnitWorld((Put(disc), disc), "figure", "hero_mystic", KedoVector3(0.0f, 30.0f, -150.0f)) {}
    static void Put(BenchDisc& disc) {
        // The size is one less than the array's, which leaves the closing zero of the literal out
        // of the file.
        disc.Put("benchbolt.odf", kBolt, sizeof kBolt - 1);
        disc.Put("benchpush.odf", kPush, sizeof kPush - 1);
        std::string wide(kPush);
        // The wide push is the same text with only the cone changed: 7 is the length of "0.6 0.6",
        // and 3.2 rad lies just above pi, so the angle shuts nothing out.
        wide.replace(wide.find("0.6 0.6"), 7, "3.2 3.2");
        disc.Put("benchpushwide.odf", wide.data(), wide.size());
        disc.Put("benchthrown.odf", kThrown, sizeof kThrown - 1);
        WeaponKinds::Install();
    }
};

void HeroReadyStepWithDeflectScan(benchmark::State& state) {
    BenchDisc disc("hero-step");
    World world(disc);
    const KedoVector3 start(0.0f, 1.0f, 0.0f);
    VaelPhysics* hero = world.Add(start, 0.0f, 0.0f);
    PhysicsManager::sCurrentPrio = 2;
    GameObject* unit = world.units.back();
    // Ports of weapons of every group, as a hero's controller holds them.
    auto* controller = new (true) Controller(unit);
    // The unit's hold on the controller has to keep it alive after the Release below, since ports
    // are still set on it in the weapon loop.
    unit->AttachUserData(controller);
    controller->Release();
    std::vector<GameObject*> weapons;
    for (int g = 0; g < 3; ++g) {
        auto* w = new (true) GameObject(nullptr);
        auto* body = new (true) WeaponPhysics(w, KedoRigidBodyDesc{1.0f}, gWeapon);
        // Trigger group and output port share the number g, so groups 0, 1 and 2 are each wired to
        // the port of the same number.
        body->triggerGroup = g;
        w->AttachTransform(body);
        body->Release();
        controller->SetOutputPort(&body->GetInputPort(), unsigned(g));
        weapons.push_back(w);
    }
    // 100 shots 20 to 60 m ahead, coming at the hero from a little aside: none arrives within the
    // lead time, so every step scans them all.
    GameObjectClass* bolt = GameObjectClass::Find("benchbolt");
    std::vector<GameObject*> shots;
    // If the bolt class was not found the loop builds nothing, and the shot count after the timing
    // reports it.
    for (int i = 0; i < 100 && bolt; ++i) {
        GameObjectDescriptor desc;
        desc.cls = bolt;
        desc.team = 2;
        desc.position = KedoVector3(float(i % 10) - 5.0f, 1.0f, 20.0f + 4.0f * float(i / 10));
        // A half turn: the shots stand at positive z and must face back towards the hero at the
        // origin.
        desc.orientation = KedoQuaternion(0.0f, 1.0f, 0.0f, 0.0f);
        if (GameObject* s = bolt->Build(desc)) shots.push_back(s);
    }
    for (auto _ : state) {
        // Putting the hero back each time keeps its distance to the shots the same, so every
        // iteration does the same scan.
        unit->SetPosition(start);
        hero->ApplyDynamics(PhysicsManager::kFixedStep);
        hero->ApplyKinematics(PhysicsManager::kFixedStep);
        for (GameObject* w : weapons) w->GetTransform()->ApplyDynamics(PhysicsManager::kFixedStep);
        benchmark::DoNotOptimize(hero->GetState());
    }
    state.counters["shots"] = double(shots.size());
    // A missing shot or a hero that has left the ready state would mean that something else was
    // timed, so the figure is rejected.
    if (shots.size() != 100 || hero->GetState() != VaelPhysics::kReady)
        state.SkipWithError("no scan to measure");
    PhysicsManager::Get()->RemoveAll();
    for (GameObject* s : shots) s->Release();
    for (GameObject* w : weapons) w->Release();
}
BENCHMARK(HeroReadyStepWithDeflectScan)->Unit(benchmark::kMicrosecond);

void PushStepOver1024Candidates(benchmark::State& state) {
    BenchDisc disc("hero-push");
    World world(disc);
    // Argument 0 picks the 0.6 rad cone and argument 1 the wide one; both run over the same grid.
    auto* cls = KedoCast<PushClass>(GameObjectClass::Find(state.range(0) ? "benchpushwide" : "benchpush"));
    if (!cls || !cls->GetMesh()) {
        state.SkipWithError("no push class");
        return;
    }
    GameObjectDescriptor desc;
    desc.cls = cls;
    GameObject* weapon = cls->Build(desc);
    auto* push = weapon ? KedoCast<PushPhysics>(weapon->GetTransform()) : nullptr;
    if (!push) {
        state.SkipWithError("no push");
        return;
    }
    // A 32 × 32 grid of small bodies 3 m apart around the push.
    std::vector<GameObject*> bodies;
    for (int i = 0; i < 1024; ++i) {
        auto* o = new (true) GameObject(nullptr);
        // Column 0 lies at -46.5 and column 31 at -46.5 + 93 = 46.5, and rows run likewise in z,
        // so the grid is centred on the push.
        o->SetPosition(KedoVector3(-46.5f + 3.0f * float(i % 32), 1.0f, -46.5f + 3.0f * float(i / 32)));
        // 0.87 is the radius round a cube of half side 0.5: the square root of 0.75 is about
        // 0.866, rounded up.
        o->SetDimensions(KedoVector4(0.5f, 0.5f, 0.5f, 0.87f));
        AttachBodyAndSphere(o, new (true) KedoRigidBody(o, KedoRigidBodyDesc{1.0f}),
                            KedoVector3(0.5f, 0.5f, 0.5f), 0.87f);
        PhysicsManager::Get()->Add(o);
        bodies.push_back(o);
    }
    const KedoVector3 origin(0.0f, 1.0f, 0.0f), direction(0.0f, 0.0f, 1.0f);
    for (auto _ : state) {
        // Origin and direction are passed in, so the push needs no wielder, and the bodies are not
        // stepped between calls.
        push->ApplyPush(PhysicsManager::kFixedStep, origin, direction);
        benchmark::DoNotOptimize(push->GetStruck());
    }
    state.counters["struck"] = push->GetStruck();
    state.counters["candidates"] = double(bodies.size());
    PhysicsManager::Get()->RemoveAll();
    for (GameObject* o : bodies) o->Release();
    weapon->Release();
}
BENCHMARK(PushStepOver1024Candidates)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void ThrownBladeStep(benchmark::State& state) {
    BenchDisc disc("hero-thrown");
    World world(disc);
    world.Add(KedoVector3(0.0f, 1.0f, 0.0f), 0.0f, 0.0f);
    GameObject* thrower = world.units.back();
    // The same number goes into the descriptor's ownerSeq below; together with ObjectAdd it lets
    // the blade's owner be found in the world by sequence number.
    thrower->SetSeqNo(7);
    gameSimWorld->ObjectAdd(thrower);
    auto* cls = KedoCast<ThrownClass>(GameObjectClass::Find("benchthrown"));
    if (!cls) {
        state.SkipWithError("no thrown class");
        return;
    }
    GameObjectDescriptor desc;
    desc.cls = cls;
    desc.team = 1;
    desc.ownerSeq = 7;
    desc.position = KedoVector3(0.0f, 2.5f, 10.0f);
    GameObject* blade = cls->Build(desc);
    auto* body = blade ? KedoCast<ThrownPhysics>(blade->GetTransform()) : nullptr;
    if (!body) {
        state.SkipWithError("no blade");
        return;
    }
    for (auto _ : state) {
        // Only the position is reset. Whatever else the blade holds, its velocity included,
        // carries over from one step to the next.
        blade->SetPosition(KedoVector3(0.0f, 2.5f, 10.0f));
        body->ApplyDynamics(PhysicsManager::kFixedStep);
        body->ApplyKinematics(PhysicsManager::kFixedStep);
        benchmark::DoNotOptimize(body->GetVelocity());
    }
    // A blade that died on the way would have left the loop timing something other than flight.
    if (!blade->IsLive()) state.SkipWithError("the blade did not fly");
    PhysicsManager::Get()->RemoveAll();
    blade->Release();
}
BENCHMARK(ThrownBladeStep)->Unit(benchmark::kMicrosecond);

} // namespace
