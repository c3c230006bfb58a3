#include "game/ai/AiGridFixture_test.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/Rv_FlyAvoid.h"
#include "game/ai/world/Rv_GroundAvoid.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsWorld_test.h"

namespace {

using physicstest::ExpectVector;

// A unit class of a kind code (3 is a person).
class KindClass : public GameObjectClass {
public:
    KindClass(const char* label, int kind) : GameObjectClass(label) { SetCategory(kind); }
};

// A physics whose speeds the test sets and whose control computations are recorded.
class TestPhysics : public Physics {
public:
    using Physics::Physics;
    float GetTopSpeed() const override { return top; }
    float GetBrakingDist(float) const override { return braking; }
    float GetSetAltitude() const override { return setAltitude; }
    float GetMaxAltitude() const override { return maxAltitude; }
    void CalcControls(const KedoVector3& velocity, const KedoVector3&, const KedoVector3& goal, float& a,
                      float& b, float& c, float& d) override {
        ++controls;
        wanted = velocity;
        steerTo = goal;
        a = b = c = d = 1.0f;
    }
    void CalcControlsFromDest(const KedoVector3& dest, float speed, const KedoVector3&, float& a, float& b,
                              float& c, float& d) override {
        ++fromDest;
        steerTo = dest;
        destSpeed = speed;
        a = b = c = d = 1.0f;
    }
    float top = 10.0f, braking = 0.0f, setAltitude = 10.0f, maxAltitude = 50.0f;
    int controls = 0, fromDest = 0;
    KedoVector3 wanted{0.0f, 0.0f, 0.0f}, steerTo{0.0f, 0.0f, 0.0f};
    float destSpeed = 0.0f;
};

class AvoidTest : public physicstest::PhysicsWorldTest {
protected:
    void TearDown() override {
        for (Rv_Controller* c : controllers) c->Release();
        controllers.clear();
        AiMap::Clear();
        physicstest::PhysicsWorldTest::TearDown();
    }

    // A unit at the position with a recording physics and an AI controller of footprint 1.
    GameObject* Unit(const KedoVector3& position, const KedoVector3& velocity, int kind = 1) {
        static KindClass vehicle("avoidtest_vehicle", 1), person("avoidtest_person", 3);
        GameObject* o = Make("unit", position, velocity, physicstest::Shape{0});
        o->SetClass(kind == 3 ? &person : &vehicle);
        auto* p = new (true) TestPhysics(o, KedoRigidBodyDesc{1.0f}, kind == 3 ? person : vehicle);
        p->SetVelocity(velocity);
        o->AttachTransform(p);
        p->Release();
        controllers.push_back(new (true) Rv_Controller(o, 1));
        return o;
    }
    static TestPhysics* PhysicsOf(GameObject* o) { return static_cast<TestPhysics*>(o->GetPhysics()); }

    std::vector<Rv_Controller*> controllers;
};

// The centre of cell (x, z).
KedoVector3 Centre(int x, int z) {
    return KedoVector3(8.0f * float(x) + 4.0f, 0.0f, 8.0f * float(z) + 4.0f);
}

TEST_F(AvoidTest, AGroundUnitSlowsForABlockedCellOnlyAbove1MetrePerSecond) {
    LoadOpenGrid(20, 20, {{10, 5}});
    const KedoVector3 goal = Centre(18, 5);
    for (float speed : {1.0f, 2.0f}) {
        GameObject* o = Unit(Centre(5, 5), {speed, 0.0f, 0.0f});
        PhysicsOf(o)->braking = 100.0f;
        Rv_GroundAvoid avoid(controllers.back());
        const bool steered = avoid.Update(goal - o->GetPosition(), goal, 0, nullptr);
        EXPECT_EQ(steered, speed > 1.0f) << speed;
        if (steered) {
            ExpectVector(PhysicsOf(o)->wanted, {0.75f * speed, 0.0f, 0.0f});
            ExpectVector(PhysicsOf(o)->steerTo, goal);
            EXPECT_FLOAT_EQ(controllers.back()->throttle, 1.0f);
        }
        // Flag 1: never steered, and the way ahead always reads clear.
        EXPECT_FALSE(avoid.Update(goal - o->GetPosition(), goal, 1, nullptr));
        EXPECT_TRUE(avoid.LookAheadStatic(o->GetPosition(), {1.0f, 0.0f, 0.0f}, 100.0f, 1, nullptr));
        EXPECT_FALSE(avoid.LookAheadStatic(o->GetPosition(), {1.0f, 0.0f, 0.0f}, 100.0f, 0, nullptr));
    }
}

TEST_F(AvoidTest, TheSidePushFollowsTheDrift) {
    // Heading +z: the cell ahead and the one ahead on the left (-x) are blocked.
    LoadOpenGrid(20, 20, {{5, 6}, {4, 6}});
    const KedoVector3 goal = Centre(5, 18);
    for (float drift : {0.5f, -0.5f, 0.0f}) {
        GameObject* o = Unit(Centre(5, 5), {drift, 0.0f, 0.0f});
        Rv_GroundAvoid avoid(controllers.back());
        KedoVector3 force;
        ASSERT_TRUE(avoid.AddCliffForce(goal, 13.0f * 13.0f * 64.0f, {0.0f, 0.0f, 40.0f}, &force));
        // Beyond 15 m of the goal the pull is toward the cell's centre, which the unit is on.
        ExpectVector(force, {drift > 0.0f ? 20.0f : -20.0f, 0.0f, 0.0f});
        ASSERT_TRUE(avoid.Update(goal - o->GetPosition(), goal, 0, nullptr));
        ExpectVector(PhysicsOf(o)->wanted, {drift > 0.0f ? 5.0f : -5.0f, 0.0f, 0.0f}); // half the top speed
    }
}

TEST_F(AvoidTest, AOneCellCorridorPushesForwardAndCentresFarFromTheGoal) {
    LoadOpenGrid(20, 20, {{4, 6}, {6, 6}});
    GameObject* o = Unit(Centre(5, 5) + KedoVector3(2.0f, 0.0f, 1.0f), {0.0f, 0.0f, 0.0f});
    Rv_GroundAvoid avoid(controllers.back());
    KedoVector3 force;
    const KedoVector3 far = Centre(5, 18), near = Centre(5, 6);
    const KedoVector3 pull(0.0f, 0.0f, 40.0f);
    ASSERT_TRUE(avoid.AddCliffForce(far, 16.0f * 16.0f, pull, &force));
    ExpectVector(force, {-2.0f, 0.0f, 19.0f}); // forward, and back to the centre of the unit's cell
    ASSERT_TRUE(avoid.AddCliffForce(near, 14.0f * 14.0f, pull, &force));
    ExpectVector(force, {0.0f, 0.0f, 60.0f}); // within 15 m: the pull toward the goal instead
    (void)o;
}

TEST_F(AvoidTest, PersonsKeepTheirSpeedAlongAWall) {
    LoadOpenGrid(20, 20, {{5, 6}, {4, 6}});
    const KedoVector3 goal = Centre(5, 18);
    for (int kind : {1, 3}) {
        GameObject* o = Unit(Centre(5, 5), {0.5f, 0.0f, 0.0f}, kind);
        Rv_GroundAvoid avoid(controllers.back());
        ASSERT_TRUE(avoid.Update(goal - o->GetPosition(), goal, 0, nullptr));
        EXPECT_FLOAT_EQ(PhysicsOf(o)->wanted.x, kind == 3 ? 10.0f : 5.0f) << kind;
    }
}

TEST_F(AvoidTest, RepulsionIgnoresCellsFartherThanTheGoal) {
    // Only the cell behind is blocked: no wall pattern, so blocked cells repel.
    LoadOpenGrid(20, 20, {{5, 4}});
    GameObject* o = Unit(Centre(5, 5), {0.0f, 0.0f, 0.0f});
    Rv_GroundAvoid avoid(controllers.back());
    KedoVector3 force;
    const KedoVector3 pull(0.0f, 0.0f, 40.0f);
    EXPECT_FALSE(avoid.AddCliffForce(Centre(5, 5) + KedoVector3(0.0f, 0.0f, 7.0f), 49.0f, pull, &force));
    ExpectVector(force, pull);
    ASSERT_TRUE(avoid.AddCliffForce(Centre(5, 7), 256.0f, pull, &force));
    // 8 m away: 1960 / 64 along the way from the cell to the unit.
    ExpectVector(force, {0.0f, 0.0f, 40.0f + 1960.0f / 64.0f});
    (void)o;
}

TEST_F(AvoidTest, AtTheGridsBorderTheUnitsOwnCellDoesNotRepel) {
    // A one-cell grid whose only cell is blocked: every neighbour is clamped onto it.
    LoadDrawnGrid({"1"});
    GameObject* o = Unit(Centre(0, 0), {0.0f, 0.0f, 0.0f});
    Rv_GroundAvoid avoid(controllers.back());
    KedoVector3 force;
    EXPECT_FALSE(avoid.AddCliffForce(Centre(0, 5), 1600.0f, {0.0f, 0.0f, 40.0f}, &force));
    ExpectVector(force, {0.0f, 0.0f, 40.0f});
    (void)o;
}

TEST_F(AvoidTest, AFlierClimbsOverAnObstacleThenCruisesBeforeHandingBack) {
    // A box straight ahead of a flier going +x at 20 m/s.
    Add("wall", {15.0f, 0.0f, 0.0f}, {0, 0, 0},
        physicstest::Shape{PhysicsManager::kShapeSphere, 3.0f, 30.0f});
    GameObject* o = Unit({0.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f});
    TestPhysics* physics = PhysicsOf(o);
    physics->braking = 20.0f;
    Rv_FlyAvoid::staggeredStart = 0;
    Rv_FlyAvoid avoid(controllers.back());
    const KedoVector3 goal(500.0f, 0.0f, 0.0f);
    // Tests run on every sixth update: the first five leave the flier alone.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(avoid.Update(goal - o->GetPosition(), goal, 0, nullptr));
    EXPECT_EQ(physics->fromDest, 0);
    EXPECT_TRUE(avoid.Update(goal - o->GetPosition(), goal, 0, nullptr));
    EXPECT_EQ(avoid.state, Rv_FlyAvoid::kClimbing);
    EXPECT_FLOAT_EQ(physics->steerTo.y, 50.0f); // up to the maximum altitude

    // Slowed below 1 m/s the next test finds no obstacle; still it climbs until it has risen more
    // than half its set altitude (10 m).
    physics->SetVelocity({0.5f, 0.0f, 0.0f});
    o->SetPosition({5.0f, 5.0f, 0.0f});
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(avoid.Update(goal - o->GetPosition(), goal, 0, nullptr));
    EXPECT_FALSE(avoid.obstacleAhead);
    EXPECT_EQ(avoid.state, Rv_FlyAvoid::kClimbing);
    o->SetPosition({5.0f, 5.5f, 0.0f});
    EXPECT_TRUE(avoid.Update(goal - o->GetPosition(), goal, 0, nullptr));
    EXPECT_EQ(avoid.state, Rv_FlyAvoid::kCruising);
    EXPECT_FLOAT_EQ(avoid.speed, 5.0f);
    ExpectVector(physics->steerTo, {505.0f, 5.5f, 0.0f});
    // 30 m on is not yet enough; beyond it control goes back.
    o->SetPosition({35.0f, 5.5f, 0.0f});
    EXPECT_TRUE(avoid.Update(goal - o->GetPosition(), goal, 0, nullptr));
    o->SetPosition({35.1f, 5.5f, 0.0f});
    EXPECT_FALSE(avoid.Update(goal - o->GetPosition(), goal, 0, nullptr));
    EXPECT_EQ(avoid.state, Rv_FlyAvoid::kClear);
}

TEST_F(AvoidTest, FliersBuiltInTurnTestOnDifferentUpdatesAndReadTheGroundAsBlocked) {
    GameObject* o = Unit({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    Rv_FlyAvoid::staggeredStart = 0;
    Rv_FlyAvoid first(controllers.back()), second(controllers.back());
    EXPECT_EQ(first.updateCounter, 0);
    EXPECT_EQ(second.updateCounter, 1);
    // The flying kind answers every static look-ahead as blocked.
    EXPECT_FALSE(first.LookAheadStatic(o->GetPosition(), {1.0f, 0.0f, 0.0f}, 1.0f, 0, nullptr));
    // Without an obstacle, avoidance never steers.
    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE(first.Update({1.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}, 0, nullptr));
    EXPECT_EQ(PhysicsOf(o)->fromDest, 0);
}

} // namespace
