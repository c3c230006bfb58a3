// A unit's status, flags and tuning through the script API.
#include "game/missions/utility/MissionUtility.h"

#include "game/ai/world/Rv_Controller.h"
#include "game/missions/MissionWorld_test.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/Physics.h"

#include <gtest/gtest.h>

#include <vector>

using namespace missiontest;

namespace {

// Killer and victim of every reported kill, in order. It is a global because the hook is filled
// with a lambda that captures nothing and so cannot reach the fixture.
std::vector<std::pair<const KedoObject*, const KedoObject*>> gKills;

// Each test starts with one tank and its status data. The tests count on that tank having a hull
// of 100, a primary ammunition limit of 200 and no secondary ammunition.
class StatusTest : public MissionWorldTest {
protected:
    void SetUp() override {
        MissionWorldTest::SetUp();
        gKills.clear();
        StatusData::sRegisterKill = [](const KedoObject* killer, const KedoObject* victim) {
            gKills.emplace_back(killer, victim);
        };
        unit = Unit("tank");
        status = StatusData::Get(Object(unit));
        ASSERT_NE(status, nullptr);
    }
    void TearDown() override {
        // The kill hook and the multiplayer switch are static and outlive the test, so both are
        // put back for the tests that follow.
        StatusData::sRegisterKill = nullptr;
        MultiplayerManager::Enable(false);
        MissionWorldTest::TearDown();
    }
    int unit = 0;
    StatusData* status = nullptr;
};

// The hull falls from 100 to 90 by handle, and the switch is on again afterwards. The same damage
// by pointer then leaves it at 90.
TEST_F(StatusTest, DamageLiftsTheInvincibleSwitchOnlyByHandle) {
    status->isProtected = true;
    MissionUtility::DamageObject(unit, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(status->hull, 90.0f);
    EXPECT_TRUE(status->isProtected);
    MissionUtility::DamageObjectPtr(Object(unit), 10.0f);
    EXPECT_FLOAT_EQ(status->hull, 90.0f);
    MissionUtility::DamageObject(99999, 10.0f, 0.0f); // nothing to damage
}

// The same damage is given twice with the timer at 2 seconds and only the multiplayer mode changed
// between, so the hull goes from 100 to 100 to 90.
TEST_F(StatusTest, ARunningInvincibilityTimerProtectsOutsideMultiplayerOnly) {
    status->invincibleTime = 2.0f;
    MissionUtility::DamageObject(unit, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(status->hull, 100.0f);
    MultiplayerManager::Enable(true);
    MissionUtility::DamageObject(unit, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(status->hull, 90.0f);
    // The timer is set to -1 during the call, so finding 2 here shows that it was restored.
    EXPECT_FLOAT_EQ(status->invincibleTime, 2.0f);
}

// The first unit is blown up by the damage itself, 150 against a hull of 100; the second is marked
// as exploded before it is hit.
TEST_F(StatusTest, AnExplodedUnitReportsItsKillAgain) {
    MissionUtility::DamageObject(unit, 150.0f, 0.0f);
    ASSERT_TRUE(status->IsExploded());
    ASSERT_EQ(gKills.size(), 1u);
    EXPECT_EQ(gKills[0].first, gKills[0].second);
    // A unit still in its death sequence: each damage reports it again, as its own kill.
    const int dying = Unit("tank");
    // Set by hand, so that both calls below find a unit that had exploded before they began.
    StatusData::Get(Object(dying))->exploded = true;
    MissionUtility::DamageObject(dying, 1.0f, 0.0f);
    MissionUtility::DamageObject(dying, 1.0f, 0.0f);
    // One report from the first unit and two from the second. The size is asserted because entry 2
    // is read next.
    ASSERT_EQ(gKills.size(), 3u);
    EXPECT_EQ(gKills[2].first, Object(dying));
    EXPECT_EQ(gKills[2].second, Object(dying));
}

TEST_F(StatusTest, AmmunitionIsLimitedByItsMaximumOnly) {
    struct Case {
        float value;
        float expected;
    };
    // Above the limit, below 0 and in between: only the first value is changed.
    for (const Case& c : {Case{500.0f, 200.0f}, Case{-5.0f, -5.0f}, Case{120.0f, 120.0f}}) {
        MissionUtility::SetCurPrimaryAmmo(unit, c.value);
        EXPECT_FLOAT_EQ(status->ammo[StatusData::kPrimary], c.expected) << c.value;
    }
    MissionUtility::SetCurSecondaryAmmo(unit, 7.0f); // no secondary ammunition in this class
    // The maximum is 0 here, so the smaller of 7 and 0 is stored.
    EXPECT_FLOAT_EQ(status->ammo[StatusData::kSecondary], 0.0f);
}

TEST_F(StatusTest, OnlyHealthAndForwardSpeedFallBackToTeams) {
    const int other = Unit("tank", {10, 0, 0});
    const int flock = MakeTeam({other});
    MissionUtility::SetCurHealth(flock, 40.0f);
    EXPECT_FLOAT_EQ(MissionUtility::GetCurHealth(other), 40.0f);
    // The team took the new hull value, but reading by its number still gives 0, since the getter
    // knows units only.
    EXPECT_FLOAT_EQ(MissionUtility::GetCurHealth(flock), 0.0f);
    MissionUtility::SetMaxHealth(flock, 10.0f);
    // The limit of 10 sent to the team reached nobody, so the member keeps its 100.
    EXPECT_FLOAT_EQ(MissionUtility::GetMaxHealth(other), 100.0f);
    MissionUtility::SetCurHealth(unit, 60.0f);
    EXPECT_FLOAT_EQ(MissionUtility::GetCurHealth(unit), 60.0f);
    MissionUtility::SetMaxShield(unit, 30.0f);
    EXPECT_FLOAT_EQ(MissionUtility::GetMaxShield(unit), 30.0f);
}

TEST_F(StatusTest, FlagsAndCollisionSwitches) {
    MissionUtility::SetOnRadar(unit, false);
    MissionUtility::SetVisible(unit, false);
    // The radar bit is 1 and the hidden bit is 2, so both being set gives 3. Switching a unit off
    // sets its bit.
    EXPECT_EQ(Object(unit)->GetObjectFlags() & 3u, 3u);
    MissionUtility::SetOnRadar(unit, true);
    MissionUtility::SetVisible(unit, true);
    EXPECT_EQ(Object(unit)->GetObjectFlags() & 3u, 0u);

    const int inert = Unit("inert");
    ASSERT_NE(inert, 0);
    Physics* body = Object(inert)->GetPhysics();
    // Both bits are forced on first; otherwise finding them clear afterwards would not show that
    // the call cleared them.
    body->SetFlags(body->GetFlags() | KedoTransform::kDynamic | KedoTransform::kCollidable);
    MissionUtility::SetCollidable(inert, true);
    EXPECT_EQ(body->GetFlags() & (KedoTransform::kDynamic | KedoTransform::kCollidable), 0u);
    Physics* tank = Object(unit)->GetPhysics();
    MissionUtility::SetCollidable(unit, false);
    EXPECT_EQ(tank->GetFlags() & (KedoTransform::kDynamic | KedoTransform::kCollidable), 0u);
    MissionUtility::SetCollidable(unit, true);
    // The tank's class lets it receive collisions, so this bit returns, where the inert unit above
    // got neither back.
    EXPECT_NE(tank->GetFlags() & KedoTransform::kCollidable, 0u);
    MissionUtility::SetApplyDynamics(unit, false);
    EXPECT_EQ(tank->GetFlags() & KedoTransform::kActive, 0u);
}

TEST_F(StatusTest, WeaponsAndAi) {
    // A unit class is no ordnance: nothing changes, whatever the weapon name.
    MissionUtility::SetWeaponOrd(unit, "anything", "tank");
    MissionUtility::SetWeaponOrd(unit, "anything", "nosuchclass");
    // The unit needs a controller of this type for the flag to land anywhere. After Release the
    // attachment keeps it alive for the checks below.
    auto* ai = new (true) Rv_Controller(Object(unit));
    Object(unit)->AttachUserData(ai);
    ai->Release();
    MissionUtility::SetFireSpecial(unit, true);
    EXPECT_TRUE(ai->fireSpecial);
    MissionUtility::SetFireSpecial(unit, false);
    EXPECT_FALSE(ai->fireSpecial);
}

} // namespace
