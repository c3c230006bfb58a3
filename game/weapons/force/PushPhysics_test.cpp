// The push power: how its radius and values run over its life, whom it strikes (range, cone, line of
// sight, friend and organic scales) and what it deals.
#include "game/weapons/force/PushPhysics.h"

#include "game/weapons/force/PowerFixture_test.h"
#include "game/weapons/force/PushClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class PushTest : public PowerTest {
protected:
    void TearDown() override {
        for (GameObject* o : mOthers) o->Release();
        mOthers.clear();
        PowerTest::TearDown();
    }
    // A unit of the team at the position; kept for the test.
    GameObject* Other(const KedoVector3& at, int team, const std::string& keys = "") {
        CraftClass* cls = Craft("[Status]\nmaxHull = 1000\n" + keys, "other");
        GameObject* o = cls ? Build(cls, at, team, unsigned(20 + mOthers.size())) : nullptr;
        if (o) mOthers.push_back(o);
        return o;
    }
    static float Hull(GameObject* o) { return StatusData::Get(o)->GetHull(); }
    // One step's kick of a push of that strength along the unit direction n: the strength times the
    // step, the box's cross-section seen along n and the inverse mass.
    static KedoVector3 Kick(const GameObject* o, const KedoVector3& n, float strength) {
        const KedoVector4& e = o->GetDimensions();
        const KedoMatrix m(o->GetRotation(), o->GetPosition());
        const float mx = std::fabs(DotProduct(KedoVector3(m.right), n));
        const float my = std::fabs(DotProduct(KedoVector3(m.up), n));
        const float mz = std::fabs(DotProduct(KedoVector3(m.front), n));
        const float area = 4.0f * (e.y * e.z * mx + e.x * e.z * my + e.x * e.y * mz);
        const auto* body = KedoCast<KedoRigidBody>(o->GetTransform());
        return n * (strength * kStep * area * (body ? body->GetMassInv() : 0.0f));
    }
    static void ExpectNear(const KedoVector3& v, const KedoVector3& expected) {
        EXPECT_NEAR(v.x, expected.x, 1e-5f);
        EXPECT_NEAR(v.y, expected.y, 1e-5f);
        EXPECT_NEAR(v.z, expected.z, 1e-5f);
    }
    // The push's origin: its weapon object's place.
    static KedoVector3 Origin(PushPhysics* push) { return push->GetOwner()->GetWorldPosition(); }

    std::vector<GameObject*> mOthers;
};

} // namespace

TEST_F(PushTest, TheRadiusRunsFromItsStartTowardsItsEndOverTheLifeSpan) {
    ASSERT_NE(Power(gPush, "lifeSpan = 0.5\neffectRadius = 10 20\neffectAngle = 1 1\n"), nullptr);
    PushPhysics* push = Carrier<PushPhysics>();
    ASSERT_NE(push, nullptr);
    Pulse(push, {1});
    EXPECT_TRUE(push->IsFiring());
    // The first step acts at elapsed 0: radius 10.
    EXPECT_NEAR(push->GetRadius(), 10.0f + 20.0f * kStep, 1e-4f);
    for (int i = 1; i < 15; ++i) Pulse(push, {});
    EXPECT_NEAR(push->GetRadius(), 15.0f, 1e-3f);
    for (int i = 15; i < 30; ++i) Pulse(push, {});
    EXPECT_FALSE(push->IsFiring());
    EXPECT_LT(push->GetElapsed(), 0.5f + 1.5f * kStep);
}

TEST_F(PushTest, WhomThePushStrikesAndHowMuchItDeals) {
    // Damage 100 a second at centre and edge, for 0.5 s: 50 in all to an enemy in the cone.
    const std::string base =
        "lifeSpan = 0.5\neffectRadius = 30 30\neffectAngle = 0.6 0.6\ndamageCenter = 100 100\n"
        "damageEdge = 100 100\n";
    struct Case {
        const char* what;
        std::string keys;
        KedoVector3 at;
        int team;
        std::string otherKeys;
        float damage;
    } cases[] = {
        {"enemy ahead", base, {0.0f, 0.0f, 15.0f}, 2, "", 50.0f},
        {"ally, friend scale 0", base, {0.0f, 0.0f, 15.0f}, 1, "", 0.0f},
        {"ally, friend scale 0.5", base + "friendScale = 0.5\n", {0.0f, 0.0f, 15.0f}, 1, "", 25.0f},
        {"neutral, friend scale 0.5", base + "friendScale = 0.5\n", {0.0f, 0.0f, 15.0f}, 0, "", 25.0f},
        {"organic enemy, organic scale 0",
         base + "organicScale = 0\n",
         {0.0f, 0.0f, 15.0f},
         2,
         "flagOrganic = 1\n",
         0.0f},
        {"inorganic enemy, organic scale 0", base + "organicScale = 0\n", {0.0f, 0.0f, 15.0f}, 2, "", 50.0f},
        {"enemy outside the cone", base, {15.0f, 0.0f, 5.0f}, 2, "", 0.0f},
        {"enemy beyond the radius", base, {0.0f, 0.0f, 40.0f}, 2, "", 0.0f},
        // A push that lasts no time runs one step and deals no per-second damage.
        {"life span 0",
         "effectRadius = 30 30\neffectAngle = 0.6 0.6\ndamageCenter = 100 100\n",
         {0.0f, 0.0f, 15.0f},
         2,
         "",
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Power(gPush, c.keys), nullptr);
        PushPhysics* push = Carrier<PushPhysics>();
        ASSERT_NE(push, nullptr);
        GameObject* other = Other(c.at, c.team, c.otherKeys);
        ASSERT_NE(other, nullptr);
        for (int i = 0; i < 40; ++i) Pulse(push, {i == 0 ? 1 : 0});
        EXPECT_FALSE(push->IsFiring());
        EXPECT_NEAR(1000.0f - Hull(other), c.damage, 0.01f);
        TearDown();
        SetUp();
    }
}

TEST_F(PushTest, TheEdgeIsTheRadiusAndAWallShieldsWhatIsBehindIt) {
    ASSERT_NE(Power(gPush,
                    "lifeSpan = 1\neffectRadius = 12 12\neffectAngle = 0.6 0.6\ndamageCenter = 600 600\n"
                    "damageEdge = 60 60\n"),
              nullptr);
    PushPhysics* push = Carrier<PushPhysics>();
    ASSERT_NE(push, nullptr);
    const KedoVector3 O = Origin(push);
    GameObject* edge = Other(O + KedoVector3(0.0f, 0.0f, 11.99f), 2);
    ASSERT_NE(edge, nullptr);
    Pulse(push, {1});
    // At the edge the edge damage: 60 a second, one step.
    EXPECT_NEAR(1000.0f - Hull(edge), 1.0f, 0.02f);
    TearDown();
    SetUp();

    ASSERT_NE(Power(gPush,
                    "lifeSpan = 1\neffectRadius = 12 12\neffectAngle = 0.6 0.6\ndamageCenter = 600 600\n"
                    "damageEdge = 60 60\n"),
              nullptr);
    push = Carrier<PushPhysics>();
    ASSERT_NE(push, nullptr);
    GameObject* beyond = Other(Origin(push) + KedoVector3(0.0f, 0.0f, 12.01f), 2);
    ASSERT_NE(beyond, nullptr);
    Pulse(push, {1});
    EXPECT_EQ(Hull(beyond), 1000.0f);
    TearDown();
    SetUp();

    // A wall between: the ray meets the wall first.
    ASSERT_NE(Power(gPush,
                    "lifeSpan = 1\neffectRadius = 30 30\neffectAngle = 0.6 0.6\ndamageCenter = 600 600\n"
                    "damageEdge = 600 600\n"),
              nullptr);
    push = Carrier<PushPhysics>();
    ASSERT_NE(push, nullptr);
    GameObject* wall = Other(Origin(push) + KedoVector3(0.0f, 0.0f, 8.0f), 0);
    GameObject* behind = Other(Origin(push) + KedoVector3(0.0f, 0.0f, 20.0f), 2);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(behind, nullptr);
    Pulse(push, {1});
    EXPECT_EQ(Hull(behind), 1000.0f);
    EXPECT_EQ(push->GetStruck(), 0);
}

TEST_F(PushTest, ThePushKicksAlongTheLineFromTheWeaponAndASidewaysWeaponPushesSideways) {
    for (int aimRoot : {1, 0}) {
        SCOPED_TRACE(aimRoot);
        ASSERT_NE(
            Power(gPush, "lifeSpan = 1\neffectRadius = 30 30\neffectAngle = 0.6 0.6\npushCenter = 50 50\n"
                         "pushEdge = 50 50\naimRoot = " +
                             std::to_string(aimRoot) + "\n"),
            nullptr);
        PushPhysics* push = Carrier<PushPhysics>();
        ASSERT_NE(push, nullptr);
        // The weapon turned to face +x.
        push->GetOwner()->SetRotation(
            KedoQuaternion(0.0f, std::sin(0.25f * 3.14159265f), 0.0f, std::cos(0.25f * 3.14159265f)));
        const KedoVector3 O = Origin(push);
        GameObject* ahead = Other(O + KedoVector3(0.0f, 0.0f, 15.0f), 2);
        GameObject* side = Other(O + KedoVector3(15.0f, 0.0f, 0.0f), 2);
        ASSERT_NE(ahead, nullptr);
        ASSERT_NE(side, nullptr);
        Pulse(push, {1});
        const KedoVector3 zero(0.0f, 0.0f, 0.0f);
        const KedoVector3 kickAhead = Kick(ahead, KedoVector3(0.0f, 0.0f, 1.0f), 50.0f);
        const KedoVector3 kickSide = Kick(side, KedoVector3(1.0f, 0.0f, 0.0f), 50.0f);
        ASSERT_GT(kickAhead.z, 0.0f);
        ASSERT_GT(kickSide.x, 0.0f);
        ExpectNear(ahead->GetTransform()->GetVelocity(), aimRoot ? kickAhead : zero);
        ExpectNear(side->GetTransform()->GetVelocity(), aimRoot ? zero : kickSide);
        TearDown();
        SetUp();
    }
}

TEST_F(PushTest, TheKickIsTheFaceTurnedToThePushOverTheMass) {
    // A push of 50 along +z gains an object dt x 50 x 4 x (the area of its extents across the line)
    // / its mass: a heavier body gains less, and one turned edge-on less than face-on.
    ASSERT_NE(Power(gPush, "lifeSpan = 1\neffectRadius = 30 30\neffectAngle = 0.6 0.6\npushCenter = 50 50\n"
                           "pushEdge = 50 50\n"),
              nullptr);
    PushPhysics* push = Carrier<PushPhysics>();
    ASSERT_NE(push, nullptr);
    const KedoVector3 O = Origin(push);
    struct Case {
        const char* what;
        float yaw; // the object's turn about y
    } cases[] = {{"face-on", 0.0f},
                 {"turned a quarter", 0.5f * 3.14159265f},
                 {"turned an eighth", 0.25f * 3.14159265f}};
    std::vector<float> gained;
    KedoVector4 E;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* o = Other(O + KedoVector3(0.0f, 0.0f, 15.0f), 2);
        ASSERT_NE(o, nullptr);
        o->SetRotation(KedoQuaternion(0.0f, std::sin(0.5f * c.yaw), 0.0f, std::cos(0.5f * c.yaw)));
        Pulse(push, {1});
        E = o->GetDimensions();
        const float across = E.y * (E.x * std::fabs(std::cos(c.yaw)) + E.z * std::fabs(std::sin(c.yaw)));
        const float expected = kStep * 50.0f * 4.0f * across * o->GetTransform()->GetMassInv();
        ASSERT_GT(expected, 0.0f);
        const KedoVector3 v = o->GetTransform()->GetVelocity();
        EXPECT_NEAR(v.z, expected, 1e-4f * expected);
        EXPECT_NEAR(v.x, 0.0f, 1e-6f);
        gained.push_back(v.z);
        o->Kill();
        TearDown();
        SetUp();
        ASSERT_NE(Power(gPush,
                        "lifeSpan = 1\neffectRadius = 30 30\neffectAngle = 0.6 0.6\npushCenter = 50 50\n"
                        "pushEdge = 50 50\n"),
                  nullptr);
        push = Carrier<PushPhysics>();
        ASSERT_NE(push, nullptr);
    }
    // The test object is longer than it is broad: nose-on to the push (unturned) it takes less than
    // with its long side turned to it.
    ASSERT_LT(E.x, E.z);
    EXPECT_LT(gained[0], gained[1]);
}
