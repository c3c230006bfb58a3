// A physics world with computer-driven units: each unit has a recording physics, an AI record, a
// status, a unit controller and, on request, weapons whose ports the controller drives.
#pragma once

#include "game/ai/AiData.h"
#include "game/ai/AiMap.h"
#include "game/ai/paths/PathPlanMgr.h"
#include "game/ai/paths/PathPlanner.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsWorld_test.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/WeaponClass.h"
#include "game/weapons/WeaponPhysics.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace aiunittest {

// A physics that remembers the last controls it was sent and can pose as another kind.
class UnitPhysics : public Physics {
public:
    // An alsoType of 0 means the physics poses as nothing else; any other value is a type id it
    // answers to as well.
    UnitPhysics(KedoObject* o, const GameObjectClass& cls, unsigned int alsoType = 0)
        : Physics(o, KedoRigidBodyDesc{1.0f}, cls), also(alsoType) {}
    // The pose adds a type and takes none away: ids that do not match it still go to Physics. With
    // also at 0 the first test is skipped, so asking for id 0 gets the base class's own answer.
    bool IsTypeID(unsigned int id) const override {
        return (also != 0 && id == also) || Physics::IsTypeID(id);
    }
    float GetThrot() const override { return last[0]; }
    float GetStrafe() const override { return last[1]; }
    float GetPitch() const override { return last[2]; }
    float GetSteer() const override { return last[3]; }
    float GetTopSpeed() const override { return top; }
    // The speed passed in is ignored, so a test gets the same braking distance at any speed.
    float GetBrakingDist(float) const override { return braking; }
    float GetSetAltitude() const override { return altitude; }
    KedoVector3 GetVelocity() const override { return velocity; }
    bool CanStrafe() const override { return strafes; }
    int GetDeployState() const override { return deployState; }
    // Does no steering maths: it records what the controller asked for and answers 1 for the first
    // control and 0 for the others. A test checks steerTo, facing and destSpeed instead of a
    // resulting motion.
    void CalcControlsFromDest(const KedoVector3& dest, float speed, const KedoVector3& face, float& a,
                              float& b, float& c, float& d) override {
        steerTo = dest;
        facing = face;
        destSpeed = speed;
        ++fromDest;
        a = 1.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    }
    // The parameter hides the member of the same name, so the requested velocity goes to wanted
    // and the one GetVelocity reports stays as the test set it.
    void CalcControls(const KedoVector3& velocity, const KedoVector3& face, const KedoVector3& goal, float& a,
                      float& b, float& c, float& d) override {
        steerTo = goal;
        wanted = velocity;
        facing = face;
        ++fromVelocity;
        a = 1.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    }
    float last[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    unsigned int also;
    float top = 10.0f, braking = 0.0f, altitude = 0.0f;
    bool strafes = false;
    int deployState = 0;
    KedoVector3 velocity{0.0f, 0.0f, 0.0f};
    KedoVector3 steerTo{0.0f, 0.0f, 0.0f}, wanted{0.0f, 0.0f, 0.0f}, facing{0.0f, 0.0f, 0.0f};
    float destSpeed = 0.0f;
    // Counts of the two kinds of request, which tell a test whether the controller steered by
    // destination or by velocity.
    int fromDest = 0, fromVelocity = 0;
};

// A weapon class whose range and line-up answers the test sets.
class TestWeaponClass : public WeaponClass {
public:
    explicit TestWeaponClass(const char* name) : WeaponClass(name) {}
    float GetWeaponRange() const override { return range; }
    // The answer depends on neither the objects nor the points, so a test needs no real line of
    // fire.
    bool AbleToHit(const GameObject*, const KedoObject*, const KedoVector3&,
                   const KedoVector3&) const override {
        return hittable;
    }
    bool IsLinedUp(const KedoVector3&, float, float, float) const override { return linedUp; }
    bool IsChargeWeapon() const override { return charge; }
    float range = 1000.0f;
    // By default the weapon can hit, is lined up and is no charge weapon; a test switches off just
    // the condition it is about.
    bool hittable = true, linedUp = true, charge = false;
};

// One message read back from a port.
using Message = std::pair<unsigned int, MessagePort::Value>;

// Empties the port as it reads, so a second call returns only what was sent after the first.
inline std::vector<Message> Drain(MessagePort& port) {
    std::vector<Message> out;
    unsigned int channel;
    MessagePort::Value value;
    while (port.Pop(channel, value)) out.emplace_back(channel, value);
    return out;
}

// Unit comes first in a test, since Weapon, PhysicsPort and Tick all work on the controller it
// attaches. Tick then runs that controller, and the results are read from the unit's physics or
// from a drained port.
class AiUnitTest : public physicstest::PhysicsWorldTest {
protected:
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        gResetAlliances();
        gameSimWorld->simTime = 0.0f;
        gameSimWorld->CreateTeamControllerManager("StandardTeamCtrlMgr");
        // The hook is a plain function pointer without an object, which is why QueueFlag and the
        // flag it returns are static. A static outlives one test, so the flag is reset here.
        Rv_Controller::sGetQueueFlag = QueueFlag;
        queue = false;
    }
    void TearDown() override {
        // Every live controller is killed before any reference is dropped; the fixture's own
        // references keep the pointers valid throughout this loop.
        for (Rv_Controller* c : controllers) {
            if (c->IsLive()) c->Kill();
        }
        for (Rv_Controller* c : controllers) c->Release();
        controllers.clear();
        // The hook and the path planning state are not members of the fixture, so they must be
        // cleared here or they would carry over into the next test.
        Rv_Controller::sGetQueueFlag = nullptr;
        PathPlanMgr::TerminateCurrentRequest();
        PathPlanner::Clean();
        AiMap::Clear();
        gameSimWorld->GetObjectList().RemoveAll();
        PhysicsWorldTest::TearDown();
    }
    static bool QueueFlag() { return queue; }

    // A registered unit of the team with a controller, a status of 100 hull, and an AI record.
    GameObject* Unit(int team, const KedoVector3& position, float radius = 1.0f, unsigned int alsoType = 0) {
        GameObject* o =
            Make("unit", position, {0, 0, 0}, physicstest::Shape{PhysicsManager::kShapeSphere, radius});
        o->SetTeam(team);
        // Counted up before use, so the first unit gets 501. The numbers are distinct and not 0,
        // which as a handle names nothing.
        o->SetSeqNo(++sequence);
        o->SetClass(&unitClass);
        auto* p = new (true) UnitPhysics(o, unitClass, alsoType);
        o->AttachTransform(p);
        // Drops the creating reference; from here on the physics lives as long as the object holds
        // it, and the same goes for the AI record below.
        p->Release();
        auto* ai = new (true) Rv_AiData(o);
        o->AttachUserData(ai);
        o->aiData = ai; // the object holds it as user data
        ai->Release();
        GiveStatus(o, 100.0f, 50.0f);
        auto* c = new (true) Rv_Controller(o, 1);
        o->AttachUserData(c);
        // There is no Release here as there is for the physics and the AI record; TearDown makes
        // up for it.
        controllers.push_back(c); // the fixture keeps a reference too
        gameSimWorld->GetObjectList().Add(o);
        EXPECT_TRUE(manager->Add(o));
        return o;
    }
    // The cast is unchecked, so pass only objects made by Unit.
    static Rv_Controller* Ctrl(const GameObject* o) {
        return static_cast<Rv_Controller*>(o->GetUserData(Controller::kUserDataId));
    }
    // Also valid after the physics is swapped for a class derived from UnitPhysics.
    static UnitPhysics* PhysicsOf(const GameObject* o) { return static_cast<UnitPhysics*>(o->GetPhysics()); }

    // A weapon of the trigger group mounted on the unit, its port bound to the unit's controller.
    WeaponPhysics* Weapon(GameObject* unit, int group, TestWeaponClass* cls = nullptr) {
        // Weapons made without a class share one, so changing its range or answers changes them
        // all.
        if (!cls) cls = &weaponClass;
        GameObject* w = Make("weapon", {0, 0, 0});
        w->SetClass(cls);
        w->Attach(unit);
        auto* physics = new (true) WeaponPhysics(w, KedoRigidBodyDesc{1.0f}, *cls);
        physics->triggerGroup = group;
        w->AttachTransform(physics);
        physics->Release();
        // The counter is shared with PhysicsPort, so no two ports get the same number.
        Ctrl(unit)->SetOutputPort(&physics->GetInputPort(), ++portId);
        return physics;
    }
    // Binds the port on the first call only; the fixture binds no physics port for a unit that
    // never comes here. Because the binding is remembered per unit, a test that swaps the physics
    // must do so before the first call.
    MessagePort& PhysicsPort(GameObject* unit) {
        MessagePort& port = PhysicsOf(unit)->GetInputPort();
        if (!bound[unit]) Ctrl(unit)->SetOutputPort(&port, ++portId), bound[unit] = true;
        return port;
    }
    // Updates this unit alone but moves the clock all units share: ticking two units once each
    // advances the time by two steps. The clock moves after the update, so the first update still
    // sees time 0, and 60 ticks make about one second.
    void Tick(GameObject* unit, int n = 1) {
        for (int i = 0; i < n; ++i) {
            Ctrl(unit)->Update(1.0f / 60.0f);
            gameSimWorld->simTime += 1.0f / 60.0f;
        }
    }
    static CmdInfo Order(int code, int target = 0, Path* path = nullptr, long flags = 0) {
        CmdInfo cmd;
        cmd.command = code;
        cmd.target = target;
        cmd.path = path;
        cmd.flags = flags;
        return cmd;
    }

    static inline bool queue = false;
    GameObjectClass unitClass{"aiunit_craft"};
    TestWeaponClass weaponClass{"aiunit_gun"};
    std::vector<Rv_Controller*> controllers;
    std::map<GameObject*, bool> bound;
    unsigned int sequence = 500;
    unsigned int portId = 0;
};

} // namespace aiunittest
