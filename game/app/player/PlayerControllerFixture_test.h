// Tests only: a player's unit in the physics world with recording ports bound as the controller's
// outputs, the pad of the current turn set by the test, and a unit class whose zoom, lock range,
// lock volume and target priority the test chooses.
#pragma once

#include "game/views/player/hud/CrossHairManager.h"

#include "game/ai/AiData.h"
#include "game/app/NetGame.h"
#include "game/app/player/PlayerController.h"
#include "game/objects/model/PhysicsWorld_test.h"

#include <cmath>
#include <utility>
#include <vector>

namespace playertest {

class UnitClass : public GameObjectClass {
public:
    explicit UnitClass(const char* label) : GameObjectClass(label) {
        for (KedoPlane* set : {zoomedVolume, unzoomedVolume})
            for (int i = 0; i < 4; ++i) set[i].x = set[i].y = set[i].z = set[i].d = 0.0f;
    }
    float GetZoomFactor() const override { return zoomFactor; }
    float GetLockRange(bool zoomed) const override { return zoomed ? zoomedRange : range; }
    const void* GetLockVolume(bool zoomed) const override { return zoomed ? zoomedVolume : unzoomedVolume; }
    float GetTargetPriority() const override { return priority; }

    float zoomFactor = 1.0f;
    float range = 100.0f;
    float zoomedRange = 200.0f;
    float priority = 1.0f;
    // Zero planes let everything in.
    KedoPlane zoomedVolume[4];
    KedoPlane unzoomedVolume[4];
};

// Each test's classes: the player's and the enemies'.
inline UnitClass& PlayerClass() {
    static UnitClass cls("playertest_player");
    return cls;
}
inline UnitClass& EnemyClass() {
    static UnitClass cls("playertest_enemy");
    return cls;
}

// The owner of a recording port (a controller bound to a port holds a reference on its owner).
class PortOwner : public KedoUnknown {};

struct Message {
    unsigned int channel;
    MessagePort::Value value;
    bool operator==(const Message&) const = default;
};

inline Message F(unsigned int channel, float value) {
    return {channel, MessagePort::FromFloat(value)};
}
inline Message U(unsigned int channel, unsigned int value) {
    return {channel, value};
}
inline Message O(unsigned int channel, const KedoObject* object) {
    return {channel, MessagePort::Value(reinterpret_cast<uintptr_t>(object))};
}

class PlayerControllerTest : public physicstest::PhysicsWorldTest {
protected:
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        NetGame::Init();
        NetGame::SetLagTurns(0);
        ResetClass(PlayerClass());
        ResetClass(EnemyClass());
        CrossHairManager::Create();
    }
    void TearDown() override {
        // The controller lets go of the ports' owners before the ports go.
        if (controller) {
            controller->Kill();
            controller->Release();
            controller = nullptr;
        }
        for (MessagePort* port : ports) delete port;
        ports.clear();
        for (PortOwner* owner : owners) owner->Release();
        owners.clear();
        MultiplayerManager::lockedControl = false;
        gameSimWorld->simTime = 0.0f;
        for (int i = 0; i < 3; ++i) gameSimWorld->boundsMin[i] = gameSimWorld->boundsMax[i] = 0.0f;
        CrossHairManager::Destroy();
        PhysicsWorldTest::TearDown();
    }
    static void ResetClass(UnitClass& cls) {
        cls.zoomFactor = 1.0f;
        cls.range = 100.0f;
        cls.zoomedRange = 200.0f;
        cls.priority = 1.0f;
        for (KedoPlane* set : {cls.zoomedVolume, cls.unzoomedVolume})
            for (int i = 0; i < 4; ++i) set[i].x = set[i].y = set[i].z = set[i].d = 0.0f;
    }

    // The player's unit of team 1 at the position, facing +z, with its controller for player 0.
    GameObject* MakePlayer(const KedoVector3& position = {0, 0, 0}) {
        unit = Add("player", position, {0, 0, 0}, {}, 0);
        unit->SetClass(&PlayerClass());
        unit->SetTeam(1);
        controller = new (true) PlayerController(unit, 0);
        return unit;
    }
    // A recording port of the type bound under the next output id.
    MessagePort* Bind(PORT_TYPE type, KedoUnknown* owner = nullptr) {
        if (!owner) {
            auto* made = new (true) PortOwner;
            owners.push_back(made);
            owner = made;
        }
        auto* port = new MessagePort(owner, unit, type, MessagePort::kDefaultCapacity);
        ports.push_back(port);
        controller->SetOutputPort(port, unsigned(controller->GetOutputCount()));
        return port;
    }
    // Player 0's controls for the current turn.
    static void SetControls(const SIM_CONTROLS& controls) {
        NetGame::Move move{};
        Pack(controls, move.pad[0]);
        NetGame::Turns::Submit(move);
        ASSERT_TRUE(NetGame::Turns::LoadNext());
    }
    void Step(const SIM_CONTROLS& controls, float dt = 1.0f / 60.0f) {
        SetControls(controls);
        controller->Update(dt);
    }
    static std::vector<Message> Drain(MessagePort* port) {
        std::vector<Message> out;
        unsigned int channel = 0;
        MessagePort::Value value = 0;
        while (port->Pop(channel, value)) out.push_back({channel, value});
        return out;
    }
    // An enemy (team 2) with status data, registered with the physics world.
    GameObject* AddEnemy(const char* name, const KedoVector3& position, int team = 2) {
        GameObject* o = Add(name, position);
        o->SetClass(&EnemyClass());
        o->SetTeam(team);
        GiveStatus(o, 100.0f);
        return o;
    }

    GameObject* unit = nullptr;
    PlayerController* controller = nullptr;
    std::vector<MessagePort*> ports;
    std::vector<PortOwner*> owners;
};

} // namespace playertest
