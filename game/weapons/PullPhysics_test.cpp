// Pull weapons drawing the first player's unit in, lifting it, swaying it and hurting it.
#include "game/weapons/PullPhysics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/app/GameWorlds.h"
#include "game/objects/units/CraftClass.h"
#include "game/objects/units/CraftPhysics.h"
#include "game/weapons/explosions/BeamFixture_test.h"

using namespace beamtest;

namespace {

// A craft whose special control the test holds.
class DrivenCraft : public CraftPhysics {
public:
    using CraftPhysics::CraftPhysics;
    void HoldSpecial(bool on) { buttons[2] = on ? 1 : 0; }
};

class PullTest : public BeamTest {
protected:
    void TearDown() override {
        if (gameSimWorld) gameSimWorld->SetPlayer(nullptr, 0);
        BeamTest::TearDown();
    }
    PullPhysics* Pull(const std::string& keys = "damageRate = 60\nriseFactor = 30\n") {
        PullClass* cls = Kind(gPull, "pull", keys);
        return cls ? Mount<PullPhysics>(*cls, Owner()) : nullptr;
    }
    // The first player's unit: a driven craft at the position, with status data.
    CraftPhysics* Player(const KedoVector3& at, bool special = false) {
        GameObject* o = Node(at);
        auto* body = new (true) DrivenCraft(o, KedoRigidBodyDesc{1.0f}, gCraftClass);
        o->AttachTransform(body);
        body->Release();
        StatusOf(o, 1000.0f);
        body->HoldSpecial(special);
        gameSimWorld->SetPlayer(o, 0);
        return body;
    }
    static void Step(PullPhysics* p, bool trigger) {
        if (trigger) Trigger(p, true);
        p->ApplyDynamics(kStep);
    }
};

} // namespace

TEST_F(PullTest, ActsByDistanceAndHeight) {
    struct Case {
        KedoVector3 at;
        bool pulled;
        float vy; // after one step, from rest; NAN: risen (above 0)
        bool hurt;
    } const cases[] = {
        {{31.0f, 0.0f, 0.0f}, false, 0.0f, false},   // beyond reach on the ground plane
        {{0.0f, -40.0f, 31.0f}, false, 0.0f, false}, // whatever the height
        {{10.0f, 0.0f, 0.0f}, true, 0.0f, true},     // level: held level, hurt
        {{10.0f, -5.0f, 0.0f}, true, 0.0f, true},    // 5 below: vertical speed cancelled, hurt
        {{10.0f, -20.0f, 0.0f}, true, NAN, false},   // 20 below: rises, out of damage reach
    };
    for (const Case& c : cases) {
        PullPhysics* p = Pull();
        CraftPhysics* target = Player(c.at);
        target->SetVelocity(KedoVector3(0.0f, -3.0f, 0.0f));
        Step(p, true);
        const KedoVector3 v = target->GetVelocity();
        if (!c.pulled) {
            EXPECT_EQ(v.y, -3.0f) << c.at.x << " " << c.at.y << " " << c.at.z;
        } else {
            // Towards the weapon at 75 a second.
            EXPECT_NEAR(v.x, -75.0f * kStep, 1e-4f) << c.at.y;
            if (std::isnan(c.vy)) {
                EXPECT_GT(v.y, -3.0f) << c.at.y;
            } else {
                EXPECT_EQ(v.y, c.vy) << c.at.y;
            }
        }
        const float hull = StatusData::Get(target->GetOwner())->hull;
        EXPECT_EQ(hull < 1000.0f, c.hurt) << c.at.x << " " << c.at.y;
        if (c.hurt) {
            EXPECT_NEAR(hull, 1000.0f - 60.0f * kStep, 1e-3f);
        }
    }
}

TEST_F(PullTest, HorizontalSpeedIsDampedThenPulled) {
    PullPhysics* p = Pull();
    CraftPhysics* target = Player({0.0f, 0.0f, 10.0f});
    target->SetVelocity(KedoVector3(4.0f, 0.0f, 2.0f));
    Step(p, true);
    const KedoVector3 v = target->GetVelocity();
    EXPECT_NEAR(v.x, 0.9f * 4.0f, 1e-5f);
    EXPECT_NEAR(v.z, 0.9f * 2.0f - 75.0f * kStep, 1e-5f);
}

TEST_F(PullTest, SpecialControlEscapesThePullButNotTheHarm) {
    PullPhysics* p = Pull();
    CraftPhysics* target = Player({10.0f, 0.0f, 0.0f}, true);
    ASSERT_TRUE(target->GetSpecial());
    Step(p, true);
    EXPECT_EQ(target->GetVelocity().x, 0.0f);
    EXPECT_LT(StatusData::Get(target->GetOwner())->hull, 1000.0f);
}

TEST_F(PullTest, TwoPullsSwayTwice) {
    gameSimWorld->simTime = 2.0f;
    PullPhysics* a = Pull();
    PullPhysics* b = Pull();
    CraftPhysics* target = Player({10.0f, 0.0f, 0.0f});
    Step(a, true);
    const KedoVector3 once = target->GetOmega();
    EXPECT_NEAR(once.y, 40.0f * std::cos(3.5f) * kStep, 1e-5f);
    EXPECT_NEAR(once.z, 20.0f * std::cos(2.0f) * kStep, 1e-5f);
    Step(b, true);
    EXPECT_NEAR(target->GetOmega().y, 2.0f * once.y, 1e-5f);
    EXPECT_NEAR(target->GetOmega().z, 2.0f * once.z, 1e-5f);
}

TEST_F(PullTest, NothingWithoutATriggerOrATarget) {
    PullPhysics* p = Pull();
    // No unit in player slot 0: nothing to pull, nothing fails.
    Step(p, true);
    CraftPhysics* target = Player({10.0f, 0.0f, 0.0f});
    Trigger(p, true);
    p->ApplyDynamics(kStep);
    const KedoVector3 after = target->GetVelocity();
    // A step with no trigger message does nothing, even right after one that had it.
    Step(p, false);
    EXPECT_EQ(target->GetVelocity().x, after.x);
    EXPECT_EQ(StatusData::Get(target->GetOwner())->hull, 1000.0f - 60.0f * kStep);
}
