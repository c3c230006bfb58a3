// Bullets: the proximity trigger, and what a contact does to the struck unit's status, its motion
// and the bullet.
#include "game/weapons/BulletPhysics.h"

#include "game/ai/AiData.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/PhysicsManagerObject.h"
#include "game/shell/ShellState.h"
#include "game/weapons/WeaponsFixture_test.h"

#include <gtest/gtest.h>

class BulletTest : public WeaponsTest {
protected:
    // A bullet of the class at the position, flying along +z, with the shooter's sequence number.
    static GameObject* Fire(BulletClass* cls, const KedoVector3& position, int team = 1,
                            unsigned int owner = 7) {
        GameObjectDescriptor desc;
        desc.cls = cls;
        desc.position = position;
        desc.team = team;
        desc.ownerSeq = owner;
        return cls->Build(desc);
    }
    static BulletPhysics* Body(GameObject* shot) { return KedoCast<BulletPhysics>(shot->GetTransform()); }
    // A unit of team 2 at the origin with 100 hull and 20 shield.
    GameObject* Target(const std::string& status = "") {
        CraftClass* cls = Craft("[Status]\nmaxHull = 100\nmaxShield = 20\n" + status, "target");
        return cls ? Build(cls, {0.0f, 0.0f, 0.0f}, 2, 9) : nullptr;
    }
};

TEST_F(BulletTest, TheTriggerGoesOffInsideItsRangeOrAtTheClosestApproach) {
    struct Case {
        const char* keys;
        float distance;    // of the target ahead along the bullet's flight
        float targetSpeed; // of the target along the same line
        bool goesOff;
    } cases[] = {
        {"triggerClosest = 0\ntriggerRange = 10\n", 9.0f, 0.0f, true},
        {"triggerClosest = 0\ntriggerRange = 10\n", 10.0f, 0.0f, false}, // exactly at the range
        {"triggerClosest = 0\ntriggerRange = -10\n", 9.0f, 0.0f, true},  // the absolute value
        {"triggerClosest = 0\ntriggerRange = 0\n", 1.0f, 0.0f, false},   // no trigger
        // At the closest approach: only once the target moves away faster than the bullet.
        {"triggerClosest = 1\ntriggerRange = 10\n", 9.0f, 0.0f, false},
        {"triggerClosest = 1\ntriggerRange = 10\n", 9.0f, 50.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        BulletClass* cls = Bolt(std::string("velocForward = 20\n") + c.keys);
        ASSERT_NE(cls, nullptr);
        GameObject* target = Target();
        ASSERT_NE(target, nullptr);
        target->SetPosition({0.0f, 0.0f, c.distance});
        target->GetTransform()->SetVelocity({0.0f, 0.0f, c.targetSpeed});
        GameObject* shot = Fire(cls, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(shot, nullptr);
        // The target told on one step is tested from the next on.
        Body(shot)->GetInputPort().PushObj(OrdnancePhysics::kTargetChannel, target);
        Body(shot)->ApplyDynamics(1.0f / 60.0f);
        ASSERT_TRUE(shot->IsLive());
        ASSERT_EQ(Body(shot)->GetTarget(), target);
        Body(shot)->ApplyDynamics(1.0f / 60.0f);
        EXPECT_EQ(!shot->IsLive(), c.goesOff);
        shot->Release();
        target->Release();
        classtest::FlushClasses();
    }
}

TEST_F(BulletTest, AHitDamagesShieldThenHullAndEndsTheBullet) {
    struct Case {
        const char* keys;
        int shooterTeam;
        float shield, hull;
    } cases[] = {
        {"damageValue = 30\n", 1, 0.0f, 90.0f},
        {"damageValue = 15\n", 1, 5.0f, 100.0f},
        // A friend takes the friend scale's share, here none.
        {"damageValue = 30\nfriendScale = 0\n", 2, 20.0f, 100.0f},
        {"damageValue = 30\nfriendScale = 0.5\n", 2, 5.0f, 100.0f},
        {"damageValue = 0\n", 1, 20.0f, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        BulletClass* cls = Bolt(std::string("velocForward = 20\n") + c.keys);
        GameObject* target = Target();
        ASSERT_NE(target, nullptr);
        GameObject* shot = Fire(cls, {0.0f, 0.0f, -2.0f}, c.shooterTeam);
        ASSERT_NE(shot, nullptr);
        Rv_AiData* record = gGetAiData(target);
        ASSERT_NE(record, nullptr);
        Body(shot)->CollisionCallBack(target->GetTransform(), 0.0f, {}, {});
        StatusData* status = StatusData::Get(target);
        EXPECT_FLOAT_EQ(status->shield, c.shield);
        EXPECT_FLOAT_EQ(status->hull, c.hull);
        // A damaging hit is reported to the victim's record with the shot's class (a friend's
        // hit scaled to nothing is no damage); the bullet ends either way.
        const bool damaged = c.shield != 20.0f || c.hull != 100.0f;
        EXPECT_EQ(record->lastShotClass, damaged ? cls->GetNameCRC() : 0u);
        EXPECT_FALSE(shot->IsLive());
        // Nothing pushes what a harmless hit struck.
        if (c.shield == 20.0f) {
            EXPECT_EQ(target->GetTransform()->GetVelocity().z, 0.0f);
        }
        shot->Release();
        target->Release();
        classtest::FlushClasses();
    }
}

TEST_F(BulletTest, ShieldedAndDeflectingUnitsLetTheBulletLiveOn) {
    struct Case {
        bool isProtected, deflecting;
        float from; // z of the bullet; the unit faces +z
        bool lives;
        float shield;
    } cases[] = {
        {true, true, 2.0f, true, 20.0f}, // protected wins: only the shielded effect
        {true, false, -2.0f, true, 20.0f},
        {false, true, 2.0f, true, 20.0f},  // deflected from the front: now the unit's shot
        {false, true, -2.0f, false, 0.0f}, // from behind: an ordinary hit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.isProtected << c.deflecting << c.from);
        BulletClass* cls = Bolt("velocForward = 20\ndamageValue = 25\n");
        GameObject* target = Target();
        ASSERT_NE(target, nullptr);
        StatusData* status = StatusData::Get(target);
        status->isProtected = c.isProtected;
        status->deflecting = c.deflecting;
        GameObject* shot = Fire(cls, {0.0f, 0.0f, c.from});
        ASSERT_NE(shot, nullptr);
        Body(shot)->CollisionCallBack(target->GetTransform(), 0.0f, {}, {});
        EXPECT_EQ(shot->IsLive(), c.lives);
        EXPECT_FLOAT_EQ(status->shield, c.shield);
        if (!c.isProtected && c.deflecting && c.lives) {
            EXPECT_EQ(Body(shot)->GetOwnerSeq(), 9u);
            EXPECT_EQ(shot->GetTeam(), 2);
        }
        shot->Release();
        target->Release();
        classtest::FlushClasses();
    }
}

TEST_F(BulletTest, AnImpactAtTheMaximumDamagePushesWithItsFullStrength) {
    // Pushes grow with the square of damage over "impactMaxDamage", up to 1.
    struct Case {
        float damage;
        float push; // velocity gained along the flight
    } cases[] = {{10.0f, 50.0f * 2.0f * 0.25f}, {20.0f, 50.0f * 2.0f}, {40.0f, 50.0f * 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        BulletClass* cls = Bolt("velocForward = 20\ndamageValue = " + std::to_string(c.damage) + "\n");
        GameObject* target = Target("impact = 2\nimpactMaxDamage = 20\n");
        ASSERT_NE(target, nullptr);
        StatusData* status = StatusData::Get(target);
        ASSERT_FLOAT_EQ(status->impactScale, 1.0f / 20.0f);
        GameObject* shot = Fire(cls, {0.0f, 0.0f, -2.0f});
        Body(shot)->CollisionCallBack(target->GetTransform(), 0.0f, {}, {});
        EXPECT_NEAR(target->GetTransform()->GetVelocity().z, c.push, 1e-3f);
        shot->Release();
        target->Release();
        classtest::FlushClasses();
    }
}

TEST_F(BulletTest, AHitOnAPlayersUnitRumblesTenTimesTheDamageOverHullAndShield) {
    // The target holds 100 hull and 20 shield: a pulse of 10 x D / 120 seconds, at most 1.
    struct Case {
        float damage;
        int player;
        std::vector<float> pulses;
    } cases[] = {
        {6.0f, 0, {0.5f}},
        {3.0f, 0, {0.25f}},
        {12.0f, 0, {1.0f}},
        {60.0f, 0, {1.0f}},
        // Only a player's unit feels it, and a harmless hit is felt by nobody.
        {6.0f, -1, {}},
        {0.0f, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.damage << " player " << c.player);
        BulletClass* cls = Bolt("velocForward = 20\ndamageValue = " + std::to_string(c.damage) + "\n");
        GameObject* target = Target();
        ASSERT_NE(target, nullptr);
        target->SetPlayerIndex(c.player);
        GameObject* shot = Fire(cls, {0.0f, 0.0f, -2.0f});
        ASSERT_NE(shot, nullptr);
        Body(shot)->CollisionCallBack(target->GetTransform(), 0.0f, {}, {});
        const std::vector<float> pulses = RumblePulses(gShellSettings.mMainPad);
        ASSERT_EQ(pulses.size(), c.pulses.size());
        for (size_t i = 0; i < pulses.size(); ++i) EXPECT_NEAR(pulses[i], c.pulses[i], 0.0015f);
        shot->Release();
        target->Release();
        classtest::FlushClasses();
    }
}

TEST_F(BulletTest, ADetonationClassNamingNothingLeavesNone) {
    BulletClass* cls = Bolt("detonateClass = \"nosuchclass\"\n");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->detonateClass, nullptr);
    GameObject* shot = Fire(cls, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(shot, nullptr);
    Body(shot)->Detonate(true);
    EXPECT_FALSE(shot->IsLive());
    shot->Release();
}
