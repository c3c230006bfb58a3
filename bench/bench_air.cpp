// The air units' and beam weapons' hot paths: one flyer step with its ground probes (both rays,
// the flyer moving), one carrier step with four cargos hanging under it, one stream and one
// tractor step with two fire points on a target, and one landing-controller update.
#include "bench/BenchDemoUnits.h"
#include "game/ai/world/LandingController.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/units/UnitKinds.h"
#include "game/objects/units/hover/CarrierClass.h"
#include "game/objects/units/hover/CarrierPhysics.h"
#include "game/objects/units/hover/FlyerClass.h"
#include "game/objects/units/hover/FlyerPhysics.h"
#include "game/weapons/StreamClass.h"
#include "game/weapons/StreamPhysics.h"
#include "game/weapons/TractorClass.h"
#include "game/weapons/TractorPhysics.h"
#include "game/weapons/WeaponKinds.h"

#include <benchmark/benchmark.h>

#include <string>
#include <type_traits>

namespace {

// The demo buggy's mesh and class file, relabelled as the kind, at the disc's root.
void PutDemoKind(BenchDisc& disc, const char* label, const char* odf) {
    // The same demo files serve two classes: hover_buggy stays usable under its own name, which
    // the carrier run needs for its cargos, and an edited copy of its class file becomes the new
    // kind.
    PutDemoUnit(disc, "buggy", "hover_buggy");
    std::string text = DemoFile("Data/odf/hover_buggy.odf");
    const std::string folder = "\"Meshes/";
    // The search string begins with the opening quote, so erasing 7 characters from at + 1 drops
    // only the folder and its slash: "Meshes/x becomes "x. Each pass removes one match, so
    // searching again from the start ends once none is left.
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder))
        text.erase(at + 1, 7);
    const std::string hover = "classLabel = \"hover\"";
    const size_t at = text.find(hover);
    // Without this label the copy could not be turned into the wanted kind, so the run stops here
    // instead of timing a hover craft.
    if (at == std::string::npos) std::abort();
    text.replace(at, hover.size(), std::string("classLabel = \"") + label + "\"");
    text += "\n[Physics]\nmaxAltitude = 40\n";
    disc.Put(std::string(odf) + ".odf", text.data(), text.size());
}

// Both worlds over flat ground whose top is at 0, the camera above the middle; every class here is
// made from the hover craft's, so its parts are on the disc.
struct AirWorld {
    // WithHoverParts fills the disc while the member is being initialised, before BenchWorlds gets
    // it. A benchmark likewise has to put its own files on the disc before it constructs an
    // AirWorld.
    explicit AirWorld(BenchDisc& disc) : worlds(WithHoverParts(disc)) {
        UnitKinds::Install();
        WeaponKinds::Install();
        gameVisWorld->GetCurrentCamera()->SetPosition(KedoVector3(0.0f, 30.0f, -350.0f));
        ground = new (true) GameObject(nullptr);
        ground->SetDimensions(KedoVector4(4000.0f, 1.0f, 4000.0f, 4000.0f));
        // The box reaches 1 above its centre, so a centre at -1 puts the top at 0. The sphere
        // radius of 5657 just covers the corners: the square root of 4000² + 1² + 4000² is about
        // 5656.9.
        ground->SetPosition(KedoVector3(0.0f, -1.0f, 0.0f));
        auto* body = new (true) KedoTransform(ground);
        body->SetFlags(KedoTransform::kCollidable);
        AttachBodyAndSphere(ground, body, KedoVector3(4000.0f, 1.0f, 4000.0f), 5657.0f);
        PhysicsManager::Get()->Add(ground);
        PhysicsManager::sCurrentPrio = 2;
    }
    ~AirWorld() {
        // The physics manager lets go of everything before the objects are released, and the
        // classes are flushed only after the objects built from them. The worlds member is
        // destroyed after this body, so the globals used here are still in place.
        PhysicsManager::Get()->RemoveAll();
        for (GameObject* o : objects) o->Release();
        ground->Release();
        ClassLoader::GetLoader()->Flush();
    }
    // Builds one object of the named class and keeps it in objects. The destructor releases it, so
    // callers must not. An unknown class and a failed build both end in the abort.
    GameObject* Build(const char* odf, const KedoVector3& at, int team = 0) {
        GameObjectDescriptor desc;
        desc.cls = GameObjectClass::Find(odf);
        desc.position = at;
        desc.team = team;
        GameObject* o = desc.cls ? desc.cls->Build(desc) : nullptr;
        if (!o) std::abort();
        objects.push_back(o);
        return o;
    }
    BenchWorlds worlds;
    GameObject* ground = nullptr;
    std::vector<GameObject*> objects;
};

void FlyerStepWithGroundProbes(benchmark::State& state) {
    BenchDisc disc("air-flyer");
    PutDemoKind(disc, "flyer", "flyer_buggy");
    AirWorld world(disc);
    const KedoVector3 start(0.0f, 10.0f, 0.0f);
    GameObject* flyer = world.Build("flyer_buggy", start);
    auto* physics = KedoCast<FlyerPhysics>(flyer->GetTransform());
    physics->GetInputPort().Push(0, 1.0f);
    for (auto _ : state) {
        // Putting the flyer back at height 10 gives each step the same distance to the ground, so
        // the work doesn't drift as the iterations add up.
        flyer->SetPosition(start);
        // At speed, so that the look-ahead ray is cast too.
        physics->SetVelocity(KedoVector3(0.0f, 0.0f, 25.0f));
        physics->ApplyDynamics(PhysicsManager::kFixedStep);
        benchmark::DoNotOptimize(physics->GetForce());
    }
}
BENCHMARK(FlyerStepWithGroundProbes)->Unit(benchmark::kMicrosecond);

void CarrierStepWithFourCargos(benchmark::State& state) {
    BenchDisc disc("air-carrier");
    PutDemoKind(disc, "carrier", "carrier_buggy");
    AirWorld world(disc);
    const KedoVector3 start(0.0f, 30.0f, 0.0f);
    GameObject* carrier = world.Build("carrier_buggy", start);
    auto* physics = KedoCast<CarrierPhysics>(carrier->GetTransform());
    // The cargos stand at x = 0, 20, 40 and 60. They are built and attached before the loop, so
    // none of that is timed.
    for (int i = 0; i < 4; ++i)
        physics->AttachCargo(nullptr, world.Build("hover_buggy", KedoVector3(20.0f * float(i), 5.0f, 100.0f)),
                             nullptr, false);
    for (auto _ : state) {
        carrier->SetPosition(start);
        physics->ApplyDynamics(PhysicsManager::kFixedStep);
        physics->ApplyKinematics(PhysicsManager::kFixedStep);
        benchmark::DoNotOptimize(physics->GetCargoCount());
    }
    // A carrier that dropped a cargo would be timed with less work, so such a run is reported as
    // an error.
    if (physics->GetCargoCount() != 4) state.SkipWithError("the carrier let its cargo go");
}
BENCHMARK(CarrierStepWithFourCargos)->Unit(benchmark::kMicrosecond);

// The label names the disc, the weapon's class label and its file: "stream" gives
// bench_stream.odf. It must therefore be the label of a class that casts to Class, or the run
// aborts below.
template <class Physics, class Class>
void BeamStep(benchmark::State& state, const char* label) {
    BenchDisc disc(label);
    PutDemoUnit(disc, "buggy", "hover_buggy");
    // On the disc before the worlds mount it.
    const std::string text = std::string("[GameObjectClass]\nclassLabel = \"") + label +
                             "\"\n[Physics]\nweaponRange = 100\ndamageValue = 1\nammoCost = 0\n";
    disc.Put(std::string("bench_") + label + ".odf", text.data(), text.size());
    AirWorld world(disc);
    auto* cls = KedoCast<Class>(GameObjectClass::Find((std::string("bench_") + label).c_str()));
    if (!cls) std::abort();
    GameObject* unit = world.Build("hover_buggy", KedoVector3(0.0f, 2.0f, -20.0f), 1);
    // The target, of another team and kept alive through the stream's damage.
    GameObject* aim = world.Build("hover_buggy", KedoVector3(0.0f, 2.0f, 30.0f), 2);
    StatusData* target = StatusData::Get(aim);
    if (!target) std::abort();
    auto* node = new (true) GameObject;
    auto* weapon = new (true) Physics(node, *cls);
    node->AttachTransform(weapon);
    // The node holds the weapon from here on, and this gives up the creator's reference. The bare
    // pointer stays good until the node is released at the end.
    weapon->Release();
    weapon->SetOwningUnit(unit);
    GameObject* points[2] = {new (true) GameObject, new (true) GameObject};
    // The fire points sit at the target's height and 30 units short of its centre, well inside the
    // weaponRange of 100.
    points[0]->SetPosition(KedoVector3(-0.5f, 2.0f, 0.0f));
    points[1]->SetPosition(KedoVector3(0.5f, 2.0f, 0.0f));
    for (GameObject* p : points) weapon->AddFirePoint(p);
    // Pushed once, before the loop; the check on GetTriggerHeld afterwards makes sure the trigger
    // was still held at the last step.
    weapon->GetInputPort().Push(5, MessagePort::Value(1u), false);
    for (auto _ : state) {
        // Refilled before the step and not after it, so the damage of the last step is still there
        // for the check below the loop.
        target->hull = target->maxHull;
        target->shield = target->maxShield;
        weapon->ApplyDynamics(PhysicsManager::kFixedStep);
        benchmark::DoNotOptimize(weapon->GetTriggerHeld());
    }
    if (!weapon->GetTriggerHeld()) state.SkipWithError("the beam did not stay on");
    // Both beams end on the target: the stream hurts it, the tractor holds it.
    if constexpr (std::is_same_v<Physics, TractorPhysics>) {
        if (weapon->GetHeld(0) != aim || weapon->GetHeld(1) != aim) state.SkipWithError("the beams missed");
    } else if (!(target->hull < target->maxHull || target->shield < target->maxShield)) {
        state.SkipWithError("the beams missed");
    }
    // The weapon is killed while the node still keeps it alive. The unit and the target are left
    // to AirWorld.
    weapon->Kill();
    node->Release();
    for (GameObject* p : points) p->Release();
}

void StreamStepWithTwoFirePoints(benchmark::State& state) {
    BeamStep<StreamPhysics, StreamClass>(state, "stream");
}
BENCHMARK(StreamStepWithTwoFirePoints)->Unit(benchmark::kMicrosecond);

void TractorStepWithTwoFirePoints(benchmark::State& state) {
    BeamStep<TractorPhysics, TractorClass>(state, "tractor");
}
BENCHMARK(TractorStepWithTwoFirePoints)->Unit(benchmark::kMicrosecond);

void LandingControllerUpdate(benchmark::State& state) {
    BenchDisc disc("air-landing");
    PutDemoKind(disc, "flyer", "flyer_buggy");
    AirWorld world(disc);
    GameObject* flyer = world.Build("flyer_buggy", KedoVector3(0.0f, 60.0f, 0.0f));
    auto* landing = new (true) LandingController(flyer);
    KedoMatrix m = identityMatrix;
    m.position = KedoVector4(0.0f, 0.0f, 400.0f, 1.0f);
    landing->SetLanding(m, 80.0f, -1.0f);
    // No physics step runs in this loop, so only the controller's own work is timed, with the
    // landing place set 400 units ahead of the flyer's start and 60 below it.
    for (auto _ : state) benchmark::DoNotOptimize(landing->Update());
    // The controller goes before the flyer it was made for, which AirWorld releases when it leaves
    // scope.
    landing->Release();
}
BENCHMARK(LandingControllerUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
