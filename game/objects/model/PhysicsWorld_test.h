// Tests only: the physics manager over both worlds, with a camera at the origin looking along +z,
// and hand-made bodies whose steps, impulses and controllers are logged.
#pragma once

#include "engine/render/KedoCamera.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/collision/KedoRigidBody.h"
#include "game/ai/RestrictionMap.h"
#include "game/app/AppTestFixture_test.h"
#include "game/app/Controller.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameStepsFixture_test.h"
#include "game/objects/model/PhysicsContacts.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/PhysicsManagerObject.h"
#include "game/objects/model/StatusData.h"
#include "game/views/ViewManager.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace physicstest {

// The game camera's ticks, by player: how many, and the last unit.
struct CameraTicks {
    // Both arrays are indexed by camera.id without a bounds check, so a ticked camera's id must
    // lie from 0 to 3.
    static inline int count[4] = {};
    // Borrowed pointers with no reference behind them; SetUp puts them back to null because the
    // statics outlive the fixture.
    static inline const GameObject* last[4] = {};
    static void Tick(GameCamera& camera, GameObject* unit, float) {
        ++count[camera.id];
        last[camera.id] = unit;
    }
};

// What happened, in order: "<name> dynamics", "<name> kinematics", "<name> controller".
inline std::vector<std::string>& Log() {
    // One list serves every body and controller, which is what lets a test compare the order of
    // steps across objects. It lives as long as the process, so SetUp clears it.
    static std::vector<std::string> log;
    return log;
}

// A body that moves by its velocity (no forces) and records its steps and the impulses it receives.
class Body : public KedoRigidBody {
public:
    Body(KedoObject* owner, std::string name)
        : KedoRigidBody(owner, KedoRigidBodyDesc{1.0f}), name(std::move(name)) {
        SetFlags(kActive | kDynamic | kCollidable | kPushable);
    }
    void ApplyDynamics(float dt) override {
        // The base is not called here, so this step leaves the velocity alone. The priority is
        // read at the moment of the step, which makes priorities[i] belong to dynamics[i].
        dynamics.push_back(dt);
        priorities.push_back(PhysicsManager::sCurrentPrio);
        Log().push_back(name + " dynamics");
    }
    void ApplyKinematics(float dt) override {
        kinematics.push_back(dt);
        Log().push_back(name + " kinematics");
        // Unlike the dynamics step, this one hands on to the base, which does the moving; without
        // the call the body would log its steps and stay where it is.
        KedoRigidBody::ApplyKinematics(dt);
    }
    // Answers from the field, so a test can change it after construction, whatever mass the
    // descriptor gave.
    float GetMassInv() const override { return massInv; }
    void CollisionCallBack(KedoTransform*, float impulse, const KedoVector3&, const KedoVector3&) override {
        // Recorded before any damage is dealt, so the impulse is in the list even when the hit
        // kills the target. Damage needs both a positive damageOnHit and a hitTarget that has
        // status data; otherwise the hit is only recorded.
        impulses.push_back(impulse);
        if (damageOnHit > 0.0f && hitTarget)
            if (StatusData* s = StatusData::Get(hitTarget)) s->ApplyDamage(damageOnHit);
    }

    std::string name;
    float massInv = 1.0f;
    std::vector<float> dynamics;
    std::vector<int> priorities;
    std::vector<float> kinematics;
    std::vector<float> impulses;
    // A shot's callback deals this much to the target's status data.
    float damageOnHit = 0.0f;
    // Not owned: the test keeps the target alive for as long as this body can collide.
    KedoObject* hitTarget = nullptr;
};

class LoggingController : public Controller {
public:
    LoggingController(KedoObject* object, std::string name) : Controller(object), name(std::move(name)) {}
    void Update(float dt) override {
        steps.push_back(dt);
        Log().push_back(name + " controller");
    }
    std::string name;
    std::vector<float> steps;
};

// A class whose objects deal collision damage.
class RammingClass : public GameObjectClass {
public:
    RammingClass() : GameObjectClass("physicstest_ram") {}
    float GetCollisionDamageMultiplier() override { return multiplier; }
    float multiplier = 0.0f;
};
// The one instance is shared by the whole process, and neither SetUp nor TearDown touches its
// multiplier, so a test that relies on the value sets it itself.
inline RammingClass& Ramming() {
    static RammingClass cls;
    return cls;
}

struct Shape {
    unsigned int kind = PhysicsManager::kShapeSphere; // 0: none
    float radius = 1.0f;                              // horizontal half-extents
    float halfHeight = 1.0f;
    float sphereRadius = -1.0f; // the bounding radius; the half-extents' length when negative
};

// Make builds a KedoSphereCollision for any kind but 0, so this name is the only thing in which
// the kinds differ. Values without a case of their own come out as "Terrain"; kind 0 does not get
// here, as Make then attaches no collision.
inline const char* ShapeText(unsigned int kind) {
    switch (kind) {
    case PhysicsManager::kShapeSphere:
        return "sphere";
    case PhysicsManager::kShapePoint:
        return "point";
    case PhysicsManager::kShapeMesh:
        return "mesh";
    default:
        return "Terrain";
    }
}

class PhysicsWorldTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        RegisterObjectStepsForTests();
        StartWorlds();
        manager = PhysicsManager::Get();
        manager->RemoveAll();
        KedoCamera* camera = gameVisWorld->GetCurrentCamera();
        camera->SetPosition(KedoVector3(0.0f, 0.0f, 0.0f));
        camera->SetRotation(KedoQuaternion());
        // Cleared only after the worlds are up and the manager is emptied, so the log and the
        // kills hold nothing from before the test body.
        Log().clear();
        Kills().clear();
        GameCamera::ResetRecords();
        for (int p = 0; p < 4; ++p) CameraTicks::count[p] = 0, CameraTicks::last[p] = nullptr;
        GameCamera::Links links;
        links.tick = CameraTicks::Tick;
        GameCamera::SetLinks(links);
        // A unit class with camera settings, so that knocks shake the camera.
        GameCamera::Instance(0)->hasClassCamera = true;
        PhysicsContacts::mImpulseType = PhysicsContacts::kPointContact;
        // The lambda captures nothing and so cannot reach a fixture member; that is why the kills
        // go to a static list.
        StatusData::sRegisterKill = [](const KedoObject* killer, const KedoObject* victim) {
            Kills().push_back({killer, victim});
        };
    }
    void TearDown() override {
        manager->RemoveAll();
        // Sinking wrecks outlive RemoveAll: killed, they are dropped at the next update.
        for (auto* n = manager->GetSinkingHulks().GetFirst(); n; n = n->GetNext()) n->GetValue().hulk->Kill();
        // A step of zero seconds lets the killed wrecks be dropped without moving time on.
        manager->UpdateHulks(0.0f);
        // Gives back the reference Make kept from creating the object. It comes after the manager
        // and the wrecks are done with the objects.
        for (GameObject* o : objects) o->Release();
        objects.clear();
        // From here on, process-wide settings a test may have changed go back to their defaults,
        // so that the next test does not inherit them.
        MultiplayerManager::Enable(false);
        gFixedDtFlag = false;
        RestrictionMap::sQuery = nullptr;
        PhysicsContacts::sGround = nullptr;
        StatusData::sRegisterKill = nullptr;
        PhysicsManager::sCurrentPrio = 2;
        GameCamera::SetLinks(GameCamera::Links{});
        GameCamera::ResetRecords();
        AppTest::TearDown();
    }

    static std::vector<std::pair<const KedoObject*, const KedoObject*>>& Kills() {
        static std::vector<std::pair<const KedoObject*, const KedoObject*>> kills;
        return kills;
    }

    // An object with a logging body and the shape, not yet registered; the fixture keeps it.
    GameObject* Make(const char* name, const KedoVector3& position, const KedoVector3& velocity = {0, 0, 0},
                     const Shape& shape = {}, int player = -1) {
        // The creating reference belongs to the fixture, through the objects list. A test releases
        // the returned object only if it took a reference of its own.
        auto* o = new (true) GameObject(nullptr);
        // Half the box's diagonal: radius 2 and halfHeight 1 give sqrt(2 * 4 + 1) = 3, so the
        // dimensions become (2, 1, 2, 3).
        const float length =
            std::sqrt(2.0f * shape.radius * shape.radius + shape.halfHeight * shape.halfHeight);
        o->SetDimensions(KedoVector4(shape.radius, shape.halfHeight, shape.radius, length));
        o->SetPosition(position);
        o->SetPlayerIndex(player);
        auto* body = new (true) Body(o, name);
        body->SetVelocity(velocity);
        o->AttachTransform(body);
        // Once attached, the body is held by the object; dropping the creating reference makes it
        // go when the object does. The collision below is handled alike.
        body->Release();
        if (shape.kind != 0) {
            auto* collision = new (true) KedoSphereCollision(o);
            collision->SetName(ShapeText(shape.kind));
            KedoSphere sphere;
            sphere.size = KedoVector3(shape.radius, shape.halfHeight, shape.radius);
            // A sphereRadius of 0 counts as a real radius; only a negative one falls back to
            // length. The override reaches the collision sphere alone, while the dimensions set
            // above keep length.
            sphere.radius = shape.sphereRadius >= 0.0f ? shape.sphereRadius : length;
            collision->SetSphere(sphere);
            o->AttachCollision(collision);
            collision->Release();
        }
        objects.push_back(o);
        return o;
    }
    GameObject* Add(const char* name, const KedoVector3& position, const KedoVector3& velocity = {0, 0, 0},
                    const Shape& shape = {}, int player = -1) {
        GameObject* o = Make(name, position, velocity, shape, player);
        // A refusal fails the test but still returns the object. A test that expects a refusal
        // calls Make and then the manager's Add itself.
        EXPECT_TRUE(manager->Add(o));
        return o;
    }
    // The cast is unchecked: it holds only for objects from Make whose Body is still the attached
    // transform.
    static Body* BodyOf(const KedoObject* o) { return static_cast<Body*>(o->GetTransform()); }
    static StatusData* GiveStatus(KedoObject* o, float hull, float shield = 0.0f) {
        auto* status = new (true) StatusData(o);
        // Current and maximum values start equal, so the object begins undamaged; with the default
        // shield of 0 it has hull only.
        status->hull = status->maxHull = hull;
        status->shield = status->maxShield = shield;
        o->AttachUserData(status);
        status->Release();
        return status;
    }

    PhysicsManager* manager = nullptr;
    std::vector<GameObject*> objects;
};

// Compares component by component with an absolute tolerance, so a failure names the axis that is
// off.
inline void ExpectVector(const KedoVector3& actual, const KedoVector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace physicstest
