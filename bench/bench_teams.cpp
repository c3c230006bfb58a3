// Teams: one team step of a 20-member wedge flock (its controller's update: the follow task turns
// the heading and recomputes every slot), and one update of a follower's unit controller running the
// follow-leader task (resolving its flock and slot, sliding toward it, aiming and firing).
#include "bench/BenchDemoUnits.h"
#include "engine/core/KedoStartup.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/formations/FormationFlock.h"
#include "game/ai/world/formations/FormationFlockCtrl.h"
#include "game/app/CmdInfo.h"
#include "game/app/GameWorlds.h"
#include "game/app/Team.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/PhysicsManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A unit with a physics, status, AI record and controller, registered with the world and the
// physics manager.
GameObject* Member(const GameObjectClass& cls, unsigned int seq, const KedoVector3& position) {
    GameObject* o = BenchAiUnit(1, seq, position);
    o->SetDimensions(KedoVector4(2.0f, 1.0f, 2.0f, 3.0f));
    FitBenchAiUnit(o, cls);
    RegisterBenchUnit(o);
    return o;
}

struct FlockWorld {
    explicit FlockWorld(int members) {
        KedoStartup::InitEngine();
        gameSimWorld = new GameSimWorld("");
        gameSimWorld->CreateTeamControllerManager("StandardTeamCtrlMgr");
        flock = new (true) FormationFlock(false, FORMATION_WEDGE);
        gameSimWorld->GetTeamControllerManager()->AddTeam(flock);
        for (int i = 0; i < members; ++i) {
            units.push_back(Member(cls, unsigned(10 + i),
                                   KedoVector3(float(i % 5) * 12.0f, 0.0f, -float(i / 5) * 12.0f)));
            flock->AddMember(units.back());
        }
    }
    ~FlockWorld() {
        flock->Kill();
        gameSimWorld->GetTeamControllerManager()->RemoveTeam(flock);
        flock->Release();
        for (GameObject* u : units) {
            if (auto* c = static_cast<Controller*>(u->GetUserData(Controller::kUserDataId))) c->Kill();
        }
        PhysicsManager::Get()->RemoveAll();
        gameSimWorld->GetObjectList().RemoveAll();
        for (GameObject* u : units) u->Release();
        gameSimWorld->Release();
        gameSimWorld = nullptr;
    }
    GameObjectClass cls{"bench_hover"};
    FormationFlock* flock = nullptr;
    std::vector<GameObject*> units;
};

void FlockTeamStep(benchmark::State& state) {
    FlockWorld world(20);
    Controller* ctrl = world.flock->GetController();
    // Into the follow state: the leader waits, the followers are told to follow it.
    for (int i = 0; i < 3; ++i) ctrl->Update(1.0f / 60.0f);
    for (auto _ : state) {
        ctrl->Update(1.0f / 60.0f);
        gameSimWorld->simTime += 1.0f / 60.0f;
    }
    if (!world.flock->GetFormationController()->HasMemberPosition(world.units.back()))
        state.SkipWithError("the flock stored no slots");
}
BENCHMARK(FlockTeamStep)->Unit(benchmark::kMicrosecond);

void FollowLeaderUpdate(benchmark::State& state) {
    FlockWorld world(5);
    Controller* ctrl = world.flock->GetController();
    for (int i = 0; i < 3; ++i) ctrl->Update(1.0f / 60.0f);
    auto* follower = static_cast<Rv_Controller*>(world.units[4]->GetUserData(Controller::kUserDataId));
    for (int i = 0; i < 3; ++i) follower->Update(1.0f / 60.0f);
    if (follower->GetState() != Rv_Controller::FOLLOW_LEADER)
        state.SkipWithError("the follower does not follow");
    for (auto _ : state) {
        follower->Update(1.0f / 60.0f);
        gameSimWorld->simTime += 1.0f / 60.0f;
        for (auto* node = follower->GetOutputs().GetFirst(); node; node = node->Next())
            node->GetValue()->Flush();
    }
}
BENCHMARK(FollowLeaderUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
