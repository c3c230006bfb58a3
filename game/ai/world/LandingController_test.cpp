// The landing controller's approach, descent, wait on the ground and take-off, written into a unit
// controller's vehicle controls.
#include "game/ai/world/LandingController.h"

#include <gtest/gtest.h>

#include "game/ai/world/AirUnitFixture_test.h"
#include "game/ai/world/Rv_Controller.h"

using namespace airtest;

namespace {

class LandingTest : public AirUnitTest {
protected:
    void TearDown() override {
        for (LandingController* l : landings) l->Release();
        landings.clear();
        AirUnitTest::TearDown();
    }
    // A landing of the unit at the point with the given stay time, held as a unit's controller
    // would hold it.
    LandingController* Land(GameObject* unit, const KedoVector3& point, float stay = -1.0f) {
        KedoMatrix m = identityMatrix;
        m.position = KedoVector4(point.x, point.y, point.z, 1.0f);
        auto* landing = new (true) LandingController(unit);
        landing->SetLanding(m, 80.0f, stay);
        landings.push_back(landing);
        return landing;
    }
    std::vector<LandingController*> landings;
};

} // namespace

TEST_F(LandingTest, ApproachTurnsBackOnlyBeyondItsRoom) {
    struct Case {
        float behind; // the point lies this far behind the unit
        float steer, throttle;
    } const cases[] = {
        {100.0f, 0.0f, 1.0f}, {299.0f, 0.0f, 1.0f}, {301.0f, 1.0f, -1.0f}, {800.0f, 1.0f, -1.0f}};
    float x = 0.0f;
    for (const Case& c : cases) {
        GameObject* unit = Flyer(1, {x += 2000.0f, 100.0f, 0.0f});
        LandingController* landing = Land(unit, {x, 0.0f, -c.behind});
        ASSERT_NE(landing, nullptr);
        ASSERT_TRUE(landing->Update());
        EXPECT_EQ(landing->GetState(), LandingController::kApproach);
        EXPECT_EQ(landing->steer, c.steer) << c.behind;
        EXPECT_EQ(landing->throttle, c.throttle) << c.behind;
        EXPECT_FALSE(landing->land);
        EXPECT_EQ(Ctrl(unit)->throttle, c.throttle);
    }
}

// Ahead, the throttle aims at arriving in about 2 s, smoothed: 0.8 of the step's aim. A unit moving
// away from the point closes in at full throttle rather than backing off ever faster.
TEST_F(LandingTest, ApproachThrottleAimsAtArrivingInTwoSeconds) {
    struct Case {
        const char* what;
        float closing; // speed towards the point, 100 ahead
        float throttle;
    } const cases[] = {
        {"still", 0.0f, 0.8f * -1.0f},       // the time reads 1 s: brake
        {"in 2 s", 50.0f, 0.0f},             // on time
        {"in 4 s", 25.0f, 0.8f * 1.0f},      // late: speed up
        {"in 2.5 s", 40.0f, 0.8f * 0.5f},    //
        {"too fast", 100.0f, 0.8f * -1.0f},  // 1 s: brake
        {"moving away", -5.0f, 0.8f * 1.0f}, // never: close in
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        GameObject* unit = Flyer(1, {x += 2000.0f, 100.0f, 0.0f});
        Flight(unit)->velocity = KedoVector3(0.0f, 0.0f, c.closing);
        LandingController* landing = Land(unit, {x, 0.0f, 100.0f});
        ASSERT_TRUE(landing->Update());
        EXPECT_EQ(landing->GetState(), LandingController::kApproach) << c.what;
        EXPECT_NEAR(landing->throttle, c.throttle, 1e-5f) << c.what;
        EXPECT_EQ(landing->steer, 0.0f) << c.what;
    }
}

TEST_F(LandingTest, DescentStartsOnlyCloseAndAtACoverableHeight) {
    struct Case {
        float distance, height;
        bool descends;
    } const cases[] = {
        {40.0f, 20.0f, false}, // too far, whatever the height
        {20.0f, 10.0f, true},  // 20 × 5 = 100 lies between -10 × 9 and 20 × 9
        {20.0f, 3.0f, false},  // too low: 100 is beyond 20 × 2
        {29.0f, 30.0f, true},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        GameObject* unit = Flyer(1, {x += 2000.0f, c.height, 0.0f});
        LandingController* landing = Land(unit, {x, 0.0f, c.distance});
        landing->Update();
        EXPECT_EQ(landing->GetState() == LandingController::kDescent, c.descends)
            << c.distance << " " << c.height;
    }
}

TEST_F(LandingTest, StaysLandedForItsStayTime) {
    struct Case {
        float stay;
        bool tookOff; // after 3 s on the ground
    } const cases[] = {{2.0f, true}, {-1.0f, false}, {0.0f, true}};
    float x = 0.0f;
    for (const Case& c : cases) {
        GameObject* unit = Flyer(1, {x += 2000.0f, 0.5f, 0.0f}, 2);
        LandingController* landing = Land(unit, {x, 0.0f, 0.0f}, c.stay);
        EXPECT_EQ(landing->GetState(), LandingController::kLanded);
        const float touchdown = gameSimWorld->simTime;
        int steps = 0;
        while (landing->GetState() == LandingController::kLanded && steps < 180) {
            landing->Update();
            EXPECT_TRUE(landing->land || landing->GetState() == LandingController::kTakeOff);
            gameSimWorld->simTime += kStep;
            ++steps;
        }
        EXPECT_EQ(landing->GetState() == LandingController::kTakeOff, c.tookOff) << c.stay;
        if (c.tookOff && c.stay > 0.0f) {
            EXPECT_NEAR(landing->GetStateStart() - touchdown, c.stay, 2.0f * kStep);
        }
    }
}

TEST_F(LandingTest, TakeOffEndsWhenFlyingAndKeepsItsClock) {
    GameObject* unit = Flyer(1, {0.0f, 0.5f, 0.0f}, 2);
    LandingController* landing = Land(unit, {0.0f, 0.0f, 0.0f});
    landing->TakeOff();
    ASSERT_EQ(landing->GetState(), LandingController::kTakeOff);
    const float start = landing->GetStateStart();
    gameSimWorld->simTime += 1.0f;
    landing->TakeOff();
    EXPECT_EQ(landing->GetStateStart(), start);
    EXPECT_TRUE(landing->Update());
    EXPECT_FALSE(landing->land);
    Flight(unit)->deploy = 0;
    EXPECT_FALSE(landing->Update());
}

TEST_F(LandingTest, DescentLevelWithThePointHoldsItsLastCommands) {
    GameObject* unit = Flyer(1, {0.0f, 10.0f, 0.0f});
    LandingController* landing = Land(unit, {4.0f, 0.0f, 20.0f});
    landing->Update(); // approach → descent
    ASSERT_EQ(landing->GetState(), LandingController::kDescent);
    landing->Update();
    // 4 to the side over a 10 sink at 5: 2 a second of 10 strafe; 20 ahead: 10 of 20 forward.
    EXPECT_NEAR(landing->strafe, 0.2f, 1e-3f);
    EXPECT_NEAR(landing->throttle, 0.5f, 1e-3f);
    EXPECT_TRUE(landing->land);
    unit->SetPosition(KedoVector3(0.0f, 0.0f, 0.0f)); // level with the point
    landing->Update();
    EXPECT_NEAR(landing->strafe, 0.2f, 1e-3f);
    EXPECT_NEAR(landing->throttle, 0.5f, 1e-3f);
    Flight(unit)->deploy = 2;
    landing->Update();
    EXPECT_EQ(landing->GetState(), LandingController::kLanded);
}

TEST_F(LandingTest, SuitableMatrixStandsOnTheGroundWithinReach) {
    // A floor whose top is y = 0 under x < 1000; nothing under x > 1000.
    Add("floor", {0.0f, -5.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
        physicstest::Shape{PhysicsManager::kShapeSphere, 900.0f, 5.0f});
    struct Case {
        float x, y, expected;
    } const cases[] = {
        {0.0f, 50.0f, 0.0f}, {20.0f, 1000.0f, 0.0f}, {40.0f, 1100.0f, 1100.0f}, {3000.0f, 50.0f, 50.0f}};
    for (const Case& c : cases) {
        GameObject* unit = Flyer(1, {c.x, c.y, 0.0f});
        EXPECT_NEAR(LandingController::GetSuitableLandMatrix(unit).position.y, c.expected, 1e-2f)
            << c.x << " " << c.y;
    }
}
