// Cannon classes: their keys, their range, and where and when they aim, for shots that fly straight
// and for shots that fall.
#include "game/weapons/CannonClass.h"

#include "game/weapons/WeaponsFixture_test.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// An ordnance class with just a flight: forward speed, gravity scale and life span.
class Flight : public GameObjectClass {
public:
    Flight(const char* label, float speed, float gravity, float life)
        : GameObjectClass(label), mSpeed(speed), mGravity(gravity), mLife(life) {}
    float GetVelocForward() const override { return mSpeed; }
    float GetGravityScale() const override { return mGravity; }
    float GetLifeSpan() const override { return mLife; }

private:
    float mSpeed, mGravity, mLife;
};

} // namespace

class CannonClassTest : public WeaponsTest {};

TEST_F(CannonClassTest, KeysAndTheRangeTheyGive) {
    Bolt("velocForward = 30\nlifeSpan = 2\n");
    CannonClass* gun =
        Gun("ordConfig = \"bolt\"\nleadRatio = 0.5\naimHigh = 1\nautoFire = 0\nfireDelay = 0.2\n");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->leadRatio, 0.5f);
    EXPECT_EQ(gun->aimHigh, 1);
    EXPECT_EQ(gun->autoFire, 0);
    EXPECT_EQ(gun->tuning.fireDelay, 0.2f);
    EXPECT_NE(gun->ordnance, nullptr);
    EXPECT_EQ(gun->powerupOrdnance, nullptr);
    // As far as a shot flies in its life, unless the file gives a range.
    EXPECT_EQ(gun->GetWeaponRange(), 60.0f);
    EXPECT_EQ(Gun("ordConfig = \"bolt\"\nweaponRange = 45\n", "ranged")->GetWeaponRange(), 45.0f);
    EXPECT_EQ(Gun("", "empty")->GetWeaponRange(), 0.0f);

    // Falling shots reach no farther than the longest throw on level ground.
    static Flight lob("test_lob", 30.0f, 1.0f, 100.0f);
    gun->ordnance = &lob;
    gun->SetWeaponRange(0.0f);
    gun->CalculateWeaponRange();
    EXPECT_NEAR(gun->GetWeaponRange(), 30.0f * 30.0f / 9.8f, 1e-3f);
    // A straight shot that lives for ever reaches for ever.
    static Flight endless("test_endless", 30.0f, 0.0f, FLT_MAX);
    gun->ordnance = &endless;
    gun->SetWeaponRange(0.0f);
    gun->CalculateWeaponRange();
    EXPECT_TRUE(std::isinf(gun->GetWeaponRange()));
}

TEST_F(CannonClassTest, LeadsStraightShotsToWhereTheTargetWillBe) {
    static Flight straight("test_straight", 10.0f, 0.0f, 100.0f);
    CannonClass* gun = Gun("");
    gun->ordnance = &straight;
    const KedoVector3 from(0.0f, 0.0f, 0.0f);
    const KedoVector3 target(0.0f, 0.0f, 20.0f);
    struct Case {
        float leadRatio;
        KedoVector3 velocity;
        KedoVector3 expected;
    } cases[] = {
        {1.0f, {0.0f, 0.0f, 0.0f}, target},               // a target standing still
        {1.0f, {0.0f, 0.0f, 15.0f}, target},              // running away faster than the shot
        {0.0f, {6.0f, 0.0f, 0.0f}, target},               // no lead asked for
        {1.0f, {6.0f, 0.0f, 0.0f}, {15.0f, 0.0f, 20.0f}}, // meets it after 2.5 s
        {0.5f, {6.0f, 0.0f, 0.0f}, {7.5f, 0.0f, 20.0f}},
    };
    for (const Case& c : cases) {
        gun->leadRatio = c.leadRatio;
        const KedoVector3 aim = gun->GetLeadPosition(from, target, c.velocity);
        EXPECT_NEAR(aim.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(aim.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(aim.z, c.expected.z, 1e-3f);
    }
    // Without ordnance there is nothing to lead with.
    gun->ordnance = nullptr;
    EXPECT_EQ(gun->GetLeadPosition(from, target, {6.0f, 0.0f, 0.0f}).x, 0.0f);
}

TEST_F(CannonClassTest, FallingShotsAimAboveTheTargetAndAreLinedUpByTheSideAlone) {
    static Flight lob("test_lob2", 20.0f, 1.0f, 100.0f);
    CannonClass* gun = Gun("");
    gun->ordnance = &lob;
    gun->leadRatio = 0.0f;
    EXPECT_TRUE(gun->IsIndirect());
    // Level ground at 20 m: the low arc's flight time squared is 2 |d|² / (v² + √(v⁴ - g²|d|²)).
    const float g = 9.8f;
    const float k = 400.0f;
    const float t2 = 2.0f * 400.0f / (k + std::sqrt(k * k - g * g * 400.0f));
    const KedoVector3 aim = gun->GetLeadPosition({0, 0, 0}, {0, 0, 20}, {0, 0, 0});
    EXPECT_NEAR(aim.y, 0.5f * g * t2, 1e-3f);
    EXPECT_EQ(aim.z, 20.0f);
    // A target high above but ahead and within the side tolerance is lined up.
    EXPECT_TRUE(gun->IsLinedUp({0.5f, 40.0f, 10.0f}, 0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(gun->IsLinedUp({0.5f, 40.0f, -10.0f}, 0.0f, 1.0f, 1.0f));

    static Flight straight("test_straight2", 20.0f, 0.0f, 100.0f);
    gun->ordnance = &straight;
    EXPECT_FALSE(gun->IsIndirect());
    EXPECT_FALSE(gun->IsLinedUp({0.5f, 40.0f, 10.0f}, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(gun->IsLinedUp({0.5f, 0.5f, 10.0f}, 0.0f, 1.0f, 1.0f));
    // Out of range horizontally, whatever lies between.
    gun->SetWeaponRange(10.0f);
    EXPECT_FALSE(gun->AbleToHit(nullptr, nullptr, {0, 0, 0}, {0, 50, 10}));
}

TEST_F(CannonClassTest, WithoutOrdnanceOrAWayToLobNothingCanBeHit) {
    CannonClass* gun = Gun("", "unloaded");
    ASSERT_NE(gun, nullptr);
    gun->ordnance = nullptr;
    gun->SetWeaponRange(1000.0f);
    // With nothing to fire, the answers are those of a gun that cannot shoot: no arc, no line of
    // fire, never lined up, even on a point dead ahead.
    EXPECT_FALSE(gun->IsIndirect());
    EXPECT_FALSE(gun->IsLinedUp({0.0f, 0.0f, 10.0f}, 0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(gun->AbleToHit(nullptr, nullptr, {0, 0, 0}, {0, 0, 10}));

    // A falling shot has no horizontal way to a target straight above or below it.
    static Flight lob("test_lob3", 20.0f, 1.0f, 100.0f);
    gun->ordnance = &lob;
    for (const KedoVector3 to : {KedoVector3(0, 30, 0), KedoVector3(0, -30, 0), KedoVector3(0, 0, 0)}) {
        SCOPED_TRACE(to.y);
        EXPECT_FALSE(gun->AbleToHit(nullptr, nullptr, {0, 0, 0}, to));
    }
}
