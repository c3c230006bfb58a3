// Tests only: beam weapons (stream, tractor, pull) made from class-file text, mounted on a weapon
// node at the origin of the physics world with fire points looking along +z, owned by a unit with
// primary ammunition; targets are bodies with status data placed along the beam.
#pragma once

#include "game/objects/model/ClassFiles_test.h"
#include "game/objects/model/PhysicsWorld_test.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/PullClass.h"
#include "game/weapons/PullPhysics.h"
#include "game/weapons/StreamClass.h"
#include "game/weapons/StreamPhysics.h"
#include "game/weapons/TractorClass.h"
#include "game/weapons/TractorPhysics.h"

#include <string>
#include <vector>

namespace beamtest {

inline constexpr float kStep = 1.0f / 60.0f;

class BeamTest : public physicstest::PhysicsWorldTest {
protected:
    void TearDown() override {
        for (WeaponPhysics* w : weapons) w->GetOwner()->Release();
        weapons.clear();
        for (GameObject* o : nodes) o->Release();
        nodes.clear();
        classtest::FlushClasses();
        PhysicsWorldTest::TearDown();
    }
    template <class Class>
    Class* Kind(const Class& prototype, const char* label, const std::string& keys) {
        return static_cast<Class*>(classtest::MakeClass(
            "beam", std::string("[GameObjectClass]\nclassLabel = \"") + label + "\"\n[Physics]\n" + keys,
            prototype));
    }
    // The owning unit: ammunition of the primary kind, team 1, not in physics (the beam ignores it).
    GameObject* Owner(float ammo = 100.0f) {
        GameObject* unit = Node({0.0f, 0.0f, -1.0f});
        unit->SetTeam(1);
        StatusOf(unit, 100.0f)->ammo[0] = ammo;
        return unit;
    }
    static StatusData* StatusOf(GameObject* o, float hull) {
        auto* status = new (true) StatusData(o);
        status->hull = status->maxHull = hull;
        status->maxAmmo[0] = 100.0f;
        o->AttachUserData(status);
        status->Release();
        return status;
    }
    GameObject* Node(const KedoVector3& at) {
        auto* o = new (true) GameObject;
        o->SetPosition(at);
        nodes.push_back(o);
        return o;
    }
    // The weapon on its node with fire points at the given x offsets, owned by the unit.
    template <class Physics, class Class>
    Physics* Mount(const Class& cls, GameObject* unit, std::vector<float> firePoints = {0.0f}) {
        auto* node = new (true) GameObject;
        auto* weapon = new (true) Physics(node, cls);
        node->AttachTransform(weapon);
        weapon->Release();
        weapon->SetOwningUnit(unit);
        for (float x : firePoints) weapon->AddFirePoint(Node({x, 0.0f, 0.0f}));
        weapons.push_back(weapon);
        return weapon;
    }
    // A body on the beam's way with status data.
    GameObject* Target(const KedoVector3& at, float hull = 100.0f, int team = 2) {
        GameObject* o = Add("target", at, {0.0f, 0.0f, 0.0f},
                            physicstest::Shape{PhysicsManager::kShapeSphere, 1.0f, 1.0f});
        o->SetTeam(team);
        StatusOf(o, hull);
        return o;
    }
    static void Trigger(WeaponPhysics* w, bool on) {
        w->GetInputPort().Push(5u + unsigned(w->triggerGroup), MessagePort::Value(on ? 1u : 0u), false);
    }
    static float Hull(GameObject* o) { return StatusData::Get(o)->hull; }

    std::vector<WeaponPhysics*> weapons;
    std::vector<GameObject*> nodes;
};

} // namespace beamtest
