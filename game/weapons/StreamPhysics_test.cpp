// Stream weapons burning along their beam: charge, minimum and maximum beam times, the latched
// trigger, ammunition per second, damage split over fire points and the friend scale.
#include "game/weapons/StreamPhysics.h"

#include <gtest/gtest.h>

#include "game/weapons/explosions/BeamFixture_test.h"

using namespace beamtest;

namespace {

class StreamTest : public BeamTest {
protected:
    StreamPhysics* Stream(const std::string& keys, GameObject* unit, std::vector<float> firePoints = {0.0f}) {
        StreamClass* cls = Kind(gStream, "stream", "weaponRange = 50\n" + keys);
        return cls ? Mount<StreamPhysics>(*cls, unit, std::move(firePoints)) : nullptr;
    }
    // n steps, sending the trigger state first when send is set.
    static void Run(StreamPhysics* s, int n, bool send, bool on, float dt = kStep) {
        for (int i = 0; i < n; ++i) {
            if (send) Trigger(s, on);
            s->ApplyDynamics(dt);
        }
    }
};

} // namespace

TEST_F(StreamTest, ChargeTimeDecidesWhenTheBeamStarts) {
    GameObject* unit = Owner();
    GameObject* target = Target({0.0f, 0.0f, 10.0f}, 1000.0f);
    StreamPhysics* now = Stream("damageValue = 60\nchargeTime = 0\n", unit);
    EXPECT_FALSE(KedoCast<StreamClass>(now->GetClass())->IsChargeWeapon());
    Run(now, 1, true, true);
    // The beam is live on the trigger's own step: one step of 60 a second.
    EXPECT_NEAR(Hull(target), 999.0f, 1e-3f);

    StreamPhysics* slow = Stream("damageValue = 60\nchargeTime = 1\nammoCost = 6\n", unit);
    EXPECT_TRUE(KedoCast<StreamClass>(slow->GetClass())->IsChargeWeapon());
    const float hull = Hull(target);
    Run(slow, 59, true, true);
    EXPECT_EQ(Hull(target), hull);
    EXPECT_EQ(StatusData::Get(unit)->ammo[0], 100.0f);
    // Let go during the charge: back to idle, nothing spent or hurt.
    Run(slow, 1, true, false);
    EXPECT_NEAR(slow->GetStreamTimer(), -1.0f, 1e-6f);
    EXPECT_EQ(Hull(target), hull);
    EXPECT_EQ(StatusData::Get(unit)->ammo[0], 100.0f);
    // Held through the charge, the beam burns after a second.
    Run(slow, 70, true, true);
    EXPECT_LT(Hull(target), hull - 5.0f);
    EXPECT_LT(StatusData::Get(unit)->ammo[0], 100.0f);
}

TEST_F(StreamTest, MinimumTimeHoldsABeamThatWasLetGo) {
    GameObject* unit = Owner();
    GameObject* target = Target({0.0f, 0.0f, 10.0f}, 1000.0f);
    StreamPhysics* s = Stream("damageValue = 60\nchargeTime = 0.5\nminTime = 0.5\n", unit);
    Run(s, 1, true, true);
    Run(s, 179, true, false); // released at once and every step after
    // The whole charge, then half a second of beam at 60 a second: 30, within a step.
    EXPECT_NEAR(Hull(target), 970.0f, 1.01f);
}

TEST_F(StreamTest, OneMessageLatchesTheTrigger) {
    GameObject* unit = Owner();
    GameObject* target = Target({0.0f, 0.0f, 10.0f}, 1000.0f);
    StreamPhysics* s = Stream("damageValue = 60\n", unit);
    Run(s, 1, true, true);
    Run(s, 119, false, false); // nothing sent: the flag stays
    EXPECT_NEAR(Hull(target), 880.0f, 0.01f);
    Run(s, 60, true, false);
    EXPECT_NEAR(Hull(target), 880.0f, 0.01f);
}

TEST_F(StreamTest, MaximumTimeStopsTheBeamAndTheNextStepCharges) {
    GameObject* unit = Owner();
    GameObject* target = Target({0.0f, 0.0f, 10.0f}, 1000.0f);
    StreamPhysics* s = Stream("damageValue = 60\nchargeTime = 1\nmaxTime = 3\n", unit);
    Run(s, 1, true, true);
    int steps = 1;
    while (s->GetStreamTimer() > -1.0f && steps < 400) {
        Run(s, 1, true, true);
        ++steps;
    }
    // One second of charge and three of beam, then the step that stops it.
    EXPECT_NEAR(float(steps) * kStep, 4.0f, 3.0f * kStep);
    EXPECT_NEAR(Hull(target), 1000.0f - 180.0f, 1.01f);
    Run(s, 1, true, true);
    EXPECT_GT(s->GetStreamTimer(), -1.0f); // charging again
    EXPECT_LT(s->GetStreamTimer(), 0.0f);
}

TEST_F(StreamTest, DamageIsSharedByTheFirePoints) {
    struct Case {
        std::vector<float> firePoints;
        float damage; // in one second
    } const cases[] = {
        {{0.0f}, 60.0f},
        {{-0.5f, 0.5f}, 60.0f}, // both on the target: half each
        {{0.0f, 5.0f}, 30.0f},  // one beam at full range: its half is lost
        {{5.0f}, 0.0f},         // nothing met
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        x += 100.0f;
        GameObject* unit = Owner();
        GameObject* target = Target({x, 0.0f, 10.0f}, 1000.0f);
        std::vector<float> points;
        for (float p : c.firePoints) points.push_back(x + p);
        StreamPhysics* s = Stream("damageValue = 60\n", unit, points);
        Run(s, 60, true, true);
        EXPECT_NEAR(1000.0f - Hull(target), c.damage, 0.01f)
            << c.firePoints.size() << " at " << c.firePoints[0];
    }
}

TEST_F(StreamTest, FriendScaleZeroSparesAllies) {
    GameObject* unit = Owner();
    GameObject* ally = Target({0.0f, 0.0f, 10.0f}, 1000.0f, 1);
    StreamPhysics* s = Stream("damageValue = 60\nfriendScale = 0\n", unit);
    Run(s, 30, true, true);
    EXPECT_EQ(Hull(ally), 1000.0f);
    EXPECT_EQ(s->GetHitSound(), nullptr);
}

TEST_F(StreamTest, AmmunitionPerSecondWhateverTheStep) {
    for (float dt : {1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 120.0f}) {
        GameObject* unit = Owner();
        StreamPhysics* s = Stream("ammoCost = 6\n", unit);
        const int steps = int(std::lround(1.0f / dt));
        Run(s, steps, true, true, dt);
        EXPECT_NEAR(StatusData::Get(unit)->ammo[0], 94.0f, 1e-3f) << dt;
    }
}

TEST_F(StreamTest, NoAmmunitionOrNoStatusMeansNoBeam) {
    GameObject* target = Target({0.0f, 0.0f, 10.0f}, 1000.0f);
    GameObject* bare = Node({0.0f, 0.0f, -1.0f});
    for (GameObject* unit : {Owner(0.0f), bare}) {
        StreamPhysics* s = Stream("damageValue = 60\nammoCost = 6\n", unit);
        Run(s, 10, true, true);
        EXPECT_EQ(Hull(target), 1000.0f);
        EXPECT_FALSE(s->GetTriggerHeld());
    }
}
