// Death behaviours: the tumble's bounces and its end, the crash kinds' endings, the big crash's
// explosions, and the ten seconds after which any of them ends by itself.
#include "game/objects/destruction/DeathPhysics.h"

#include "engine/core/KedoRand.h"
#include "engine/scene/collision/KedoCollision.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/destruction/DeathCrashPhysics.h"
#include "game/objects/destruction/DeathCrashPhysicsGlobals.h"
#include "game/objects/destruction/DeathTumblePhysics.h"
#include "game/objects/destruction/DeathTumblePhysicsGlobals.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/ObjectsFixture_test.h"
#include "game/objects/model/PhysicsContacts.h"
#include "game/objects/model/PhysicsManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Ground at height 0 everywhere with its normal straight up, so in these tests the y of a unit is
// also the height of its centre above the ground.
bool FlatGround(const KedoObject*, float, float, float& h, KedoVector3& n) {
    h = 0.0f;
    n = KedoVector3(0.0f, 1.0f, 0.0f);
    return true;
}

// Gives each test a flat ground, the crash and tumble globals loaded, and two bodies to collide
// with that differ in the kDynamic flag: the flag by which a tumble tells another unit from the
// ground.
class DeathPhysicsTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        // The emitter files are put down before the globals look them up by name. The tumble test
        // expects a trail, so its smoke emitter must exist; the big crash test counts emitters, so
        // its explosion must exist too.
        for (const char* fx : {"crashFallExplosion", "tumblesmoketrail"})
            Put(std::string(fx) + ".pse", std::string("ParticleEmitter(\"") + fx + "\")\n{\n}\n");
        Start();
        DeathCrashPhysicsGlobals::Initialize();
        DeathTumblePhysicsGlobals::Initialize();
        ground = new (true) GameObject(nullptr);
        gameSimWorld->terrain = ground;
        PhysicsContacts::sGround = FlatGround;
        generator = new (true) KedoRigidBody(nullptr, KedoRigidBodyDesc{1.0f});
        still = new (true) KedoRigidBody(nullptr, KedoRigidBodyDesc{1.0f});
        // Clearing kDynamic is what makes this body count as ground: a tumble returns early for a
        // contact that has the flag and ends at one that lacks it.
        still->SetFlags(still->GetFlags() & ~KedoTransform::kDynamic);
    }
    void TearDown() override {
        // Drops the references that Unit kept. Units go before the globals are released and before
        // the ground they stood on.
        for (GameObject* o : units) o->Release();
        generator->Release();
        still->Release();
        PhysicsManager::Get()->RemoveAll();
        ParticleManager::Destroy();
        DeathCrashPhysicsGlobals::Release();
        DeathTumblePhysicsGlobals::Release();
        // The ground function is a static, so it is cleared here; left set, it would still answer
        // in whatever test runs next.
        PhysicsContacts::sGround = nullptr;
        gameSimWorld->terrain = nullptr;
        ground->Release();
        ObjectsTest::TearDown();
    }
    // A unit at p moving at v with a box of half-extents 1 and an empty destruction record.
    GameObject* Unit(const KedoVector3& p, const KedoVector3& v) {
        auto* o = new (true) GameObject(nullptr);
        // The fourth component is the radius: 1.8 is a little more than the 1.73 from the centre
        // to a corner of the box. It is also below the 8 at which CreateSmoke starts to make
        // emitters, so no smoke from the destruction data joins the counts.
        o->SetDimensions(KedoVector4(1.0f, 1.0f, 1.0f, 1.8f));
        o->SetPosition(p);
        auto* body = new (true) KedoRigidBody(o, KedoRigidBodyDesc{1.0f});
        body->SetVelocity(v);
        o->AttachTransform(body);
        // The unit uses the body after this, so the attachment has to hold a reference of its own;
        // this one is the reference from creation. The shape and the record below follow the same
        // pattern.
        body->Release();
        auto* shape = new (true) KedoSphereCollision(o);
        KedoSphere sphere;
        sphere.size = KedoVector3(1.0f, 1.0f, 1.0f);
        sphere.radius = 1.8f;
        shape->SetSphere(sphere);
        o->AttachCollision(shape);
        shape->Release();
        auto* record = new (true) DestructionData(o);
        o->AttachUserData(record);
        record->Release();
        // The creation reference stays in the list until TearDown, which is why a test may still
        // ask a unit whether it is live after its death.
        units.push_back(o);
        return o;
    }

    GameObject* ground = nullptr;
    KedoRigidBody* generator = nullptr; // generates collisions, as units do
    KedoRigidBody* still = nullptr;     // does not, as the ground
    std::vector<GameObject*> units;
};

// Calls the collision callback directly, so each contact is exactly one call and no physics step
// comes in between. A bounce needs a squared horizontal speed above 225: 40 gives 1600 and passes,
// 10 gives 100 and does not.
TEST_F(DeathPhysicsTest, ATumbleBouncesWhileFastAndEndsAtAContactWithoutBounceOrSpeed) {
    struct Case {
        int bounces;
        float speed;
        bool generatorFirst;
        bool aliveAfterFirst, aliveAfterSecond;
    };
    const Case cases[] = {
        // Two bounces, fast: the first contact bounces, the second ends it.
        {2, 40.0f, false, true, false},
        // Slow: the first contact with the ground ends it.
        {5, 10.0f, false, false, false},
        // A contact with a unit changes nothing but uses a bounce; then the ground ends it.
        {5, 10.0f, true, true, false},
        // One bounce left: spent at once, so even a fast wreck ends.
        {1, 40.0f, false, false, false},
    };
    for (const Case& c : cases) {
        GameObject* unit = Unit({0, 5, 0}, {c.speed, 0, 0});
        DeathTumblePhysics::SetupTransform(unit);
        // The cast also proves that the set-up replaced the plain body that Unit attached.
        auto* tumble = KedoCast<DeathTumblePhysics>(unit->GetTransform());
        ASSERT_NE(tumble, nullptr);
        EXPECT_NE(tumble->GetTrail(), nullptr);
        tumble->SetBouncesLeft(c.bounces);
        // Keep the horizontal speed whatever the set-up drew.
        tumble->SetVelocity(KedoVector3(c.speed, 0, 0));
        // The count goes down by one whatever the contact leads to, so the check below holds for a
        // bounce, for a contact with a unit and for the end alike.
        tumble->CollisionCallBack(c.generatorFirst ? generator : still, 1.0f, {}, {});
        EXPECT_EQ(unit->IsLive(), c.aliveAfterFirst) << c.bounces << " " << c.speed;
        EXPECT_EQ(tumble->GetBouncesLeft(), c.bounces - 1);
        if (!unit->IsLive()) {
            // The end must let go of the trail at once, through Kill, and not wait for the body to
            // be destroyed.
            EXPECT_EQ(tumble->GetTrail(), nullptr);
            continue;
        }
        tumble->CollisionCallBack(still, 1.0f, {}, {});
        EXPECT_EQ(unit->IsLive(), c.aliveAfterSecond);
    }
}

// The kDynamic flag is left set and kCollidable cleared on the old body, so the test sees one flag
// of each value carried over to the new one.
TEST_F(DeathPhysicsTest, TheSetUpTakesOverTheBodyWithItsMotionAndFlags) {
    GameObject* unit = Unit({0, 5, 0}, {40, 0, 0});
    unit->GetTransform()->SetFlags(unit->GetTransform()->GetFlags() & ~KedoTransform::kCollidable);
    KedoSeed(99);
    // The state is saved after seeding so that the same draws can be replayed below. The replay
    // matches only while the kick is the first thing the set-up draws, in the order z, y, x.
    const unsigned int seed = randSeed;
    DeathTumblePhysics::SetupTransform(unit);
    const KedoTransform* body = unit->GetTransform();
    ASSERT_NE(KedoCast<DeathTumblePhysics>(body), nullptr);
    EXPECT_TRUE(body->IsDynamic());
    EXPECT_FALSE(body->IsCollidable());
    // Velocity: 1.2 times the old one and a kick drawn z, y, x.
    randSeed = seed;
    const float rz = KedoRandFloat(), ry = KedoRandFloat(), rx = KedoRandFloat();
    EXPECT_NEAR(body->GetVelocity().x, 48.0f + 10.0f * rx - 5.0f, 1e-4f);
    EXPECT_NEAR(body->GetVelocity().y, 10.0f * ry, 1e-4f);
    EXPECT_NEAR(body->GetVelocity().z, 10.0f * rz - 5.0f, 1e-4f);
}

// At height 50 the ground is far out of reach, so in the first loop nothing but the two contacts
// can end the behaviour.
TEST_F(DeathPhysicsTest, CrashKindsEndOnTheGroundOrAtAContact) {
    for (auto type : {DeathCrashPhysics::kCrash, DeathCrashPhysics::kJump, DeathCrashPhysics::kTopple,
                      DeathCrashPhysics::kBigCrash}) {
        GameObject* unit = Unit({0, 50, 0}, {5, 0, 0});
        DeathCrashPhysics::SetupTransform(unit, type);
        auto* crash = KedoCast<DeathCrashPhysics>(unit->GetTransform());
        ASSERT_NE(crash, nullptr);
        crash->CollisionCallBack(generator, 1.0f, {}, {});
        EXPECT_TRUE(unit->IsLive()) << type;
        crash->CollisionCallBack(still, 1.0f, {}, {});
        EXPECT_FALSE(unit->IsLive()) << type;
    }
    // The topple ends once the ground reaches 0.7 of its half-height under its centre, the big
    // crash at 0.4.
    const struct {
        DeathCrashPhysics::DeathCrashType type;
        float y;
        bool alive;
    } heights[] = {{DeathCrashPhysics::kTopple, 0.71f, true},
                   {DeathCrashPhysics::kTopple, 0.69f, false},
                   {DeathCrashPhysics::kBigCrash, 0.41f, true},
                   {DeathCrashPhysics::kBigCrash, 0.39f, false}};
    // The half-height is 1, so the limits are heights of 0.7 and 0.4, and each case stands 0.01 to
    // one side. The step of 0.001 s is kept tiny so that the fall during it cannot carry a unit
    // over its limit.
    for (const auto& h : heights) {
        GameObject* unit = Unit({0, h.y, 0}, {0, 0, 0});
        DeathCrashPhysics::SetupTransform(unit, h.type);
        unit->GetTransform()->ApplyDynamics(0.001f);
        EXPECT_EQ(unit->IsLive(), h.alive) << h.type << " " << h.y;
    }
}

TEST_F(DeathPhysicsTest, TheBigCrashExplodesOnItsBodyEveryTenthToThirdOfASecondAndAroundItNearTheGround) {
    const float dt = PhysicsManager::kFixedStep;
    // Start height and the emitters expected at each firing: one on the body when high up, two
    // when near the ground. The 0.6 is low enough for the second and still above the 0.4 at which
    // the big crash ends.
    for (const auto& c : {std::pair{30.0f, 1}, std::pair{0.6f, 2}}) {
        GameObject* unit = Unit({0, c.first, 0}, {0, 0, 0});
        DeathCrashPhysics::SetupTransform(unit, DeathCrashPhysics::kBigCrash);
        auto* crash = static_cast<DeathCrashPhysics*>(unit->GetTransform());
        std::vector<float> fires;
        float time = 0.0f;
        for (int i = 0; i < 120 && unit->IsLive(); ++i) {
            const int before = ParticleManager::GetCount();
            // Put back before every step, since the wreck falls and would otherwise reach the
            // ground before enough firings were seen.
            unit->SetPosition(KedoVector3(0, c.first, 0));
            crash->ApplyDynamics(dt);
            const int made = ParticleManager::GetCount() - before;
            if (made > 0) {
                EXPECT_EQ(made, c.second) << c.first;
                fires.push_back(time);
            }
            time += dt;
        }
        ASSERT_GE(fires.size(), 4u);
        EXPECT_FLOAT_EQ(fires[0], 0.0f);
        for (size_t i = 1; i < fires.size(); ++i) {
            EXPECT_GE(fires[i] - fires[i - 1], 0.1f - 1e-4f);
            // A firing can happen only on a step, so one that falls due just after a step waits
            // for the next: the upper limit is 0.3 s plus one step.
            EXPECT_LE(fires[i] - fires[i - 1], 0.3f + dt + 1e-4f);
        }
    }
}

TEST_F(DeathPhysicsTest, ABehaviourThatNeverEndsExplodesAfterTenSeconds) {
    GameObject* unit = Unit({0, 1000, 0}, {0, 0, 0});
    DeathCrashPhysics::SetupTransform(unit, DeathCrashPhysics::kCrash);
    KedoTransform* body = unit->GetTransform();
    // An extra reference keeps the body readable after its own end, for the IsLive check below.
    body->AddRef();
    int steps = 0;
    // Only the kinematic part is run, so neither a fall nor a contact can end it and the time
    // limit is what is tested. The bound of 1000 steps stops the loop should the limit fail.
    for (; steps < 1000 && unit->IsLive(); ++steps) body->ApplyKinematics(0.1f);
    // 10 s left: the hundredth step leaves exactly 0, the next one ends it.
    EXPECT_GE(steps, 100);
    EXPECT_LE(steps, 101);
    EXPECT_FALSE(body->IsLive());
    body->Release();
}

} // namespace
