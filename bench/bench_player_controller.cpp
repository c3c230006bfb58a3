// One update of a player's controller with 20 enemies in its lock volume: the controls of the turn,
// the target list's refresh (range query, validity, target points), the interest with its lines of
// sight, and the messages to the unit's physics, a turret and two weapons.
#include "bench/BenchBodies.h"
#include "bench/BenchWorlds.h"
#include "engine/render/KedoCamera.h"
#include "engine/scene/collision/KedoRigidBody.h"
#include "game/app/NetGame.h"
#include "game/app/player/PlayerController.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A unit class with a lock range of 150 and a lock volume that opens 45 degrees to each side and
// 30 degrees up and down.
class UnitClass : public GameObjectClass {
public:
    UnitClass() : GameObjectClass("bench_player_unit") {
        const float c45 = 0.70710678f, s30 = 0.5f, c30 = 0.8660254f;
        const float normals[4][3] = {
            {c45, 0.0f, c45}, {-c45, 0.0f, c45}, {0.0f, c30, s30}, {0.0f, -c30, s30}};
        for (int i = 0; i < 4; ++i) {
            mVolume[i].x = normals[i][0];
            mVolume[i].y = normals[i][1];
            mVolume[i].z = normals[i][2];
            mVolume[i].d = 0.0f;
        }
    }
    float GetLockRange(bool) const override { return 150.0f; }
    const void* GetLockVolume(bool) const override { return mVolume; }

private:
    KedoPlane mVolume[4];
};

class PortOwner : public KedoUnknown {};

GameObject* AddUnit(const KedoVector3& position, int team, std::vector<GameObject*>& objects) {
    auto* o = new (true) GameObject(nullptr);
    o->SetDimensions(KedoVector4(1.5f, 1.0f, 2.5f, 3.08f));
    o->SetPosition(position);
    o->SetTeam(team);
    AttachBodyAndSphere(o, new (true) KedoRigidBody(o, KedoRigidBodyDesc{1.0f}),
                        KedoVector3(1.5f, 1.0f, 2.5f), 3.08f);
    auto* status = new (true) StatusData(o);
    status->hull = status->maxHull = 100.0f;
    o->AttachUserData(status);
    status->Release();
    PhysicsManager::Get()->Add(o);
    objects.push_back(o);
    return o;
}

void PlayerControllerUpdateWith20Enemies(benchmark::State& state) {
    BenchDisc disc("player-controller");
    BenchWorlds worlds(disc);
    static UnitClass unitClass;
    std::vector<GameObject*> objects;
    GameObject* unit = AddUnit({0.0f, 0.0f, 0.0f}, 1, objects);
    unit->SetClass(&unitClass);
    unit->SetPlayerIndex(0);
    // Twenty enemies spread over the lock volume, 30 to 125 m ahead.
    for (int i = 0; i < 20; ++i) {
        const float z = 30.0f + 5.0f * float(i);
        const float x = (float(i % 5) - 2.0f) * 0.15f * z;
        AddUnit({x, float(i % 3) - 1.0f, z}, 2, objects);
    }
    auto* controller = new (true) PlayerController(unit, 0);
    auto* owner = new (true) PortOwner;
    std::vector<MessagePort*> ports;
    for (PORT_TYPE type : {PORT_PHYSICS, PORT_TURRET, PORT_WEAPON, PORT_WEAPON}) {
        ports.push_back(new MessagePort(owner, unit, type, MessagePort::kDefaultCapacity));
        controller->SetOutputPort(ports.back(), unsigned(ports.size() - 1));
    }
    NetGame::Init();
    NetGame::SetLagTurns(0);
    SIM_CONTROLS controls{};
    controls.throttle = 1.0f;
    controls.steer = 0.5f;
    controls.fire_primary = true;
    NetGame::Move move{};
    Pack(controls, move.pad[0]);
    NetGame::Turns::Submit(move);
    NetGame::Turns::LoadNext();

    controller->Update(1.0f / 60.0f);
    // A skipped state runs no iteration.
    if (controller->GetTargetList().GetCount() != 20) state.SkipWithError("the enemies are not all listed");
    for (auto _ : state) {
        controller->Update(1.0f / 60.0f);
        for (MessagePort* port : ports) port->Flush();
    }
    state.counters["listed"] = double(controller->GetTargetList().GetCount());

    controller->Kill();
    controller->Release();
    for (MessagePort* port : ports) delete port;
    owner->Release();
    PhysicsManager::Get()->RemoveAll();
    for (GameObject* o : objects) o->Release();
}
BENCHMARK(PlayerControllerUpdateWith20Enemies)->Unit(benchmark::kMicrosecond);

} // namespace
