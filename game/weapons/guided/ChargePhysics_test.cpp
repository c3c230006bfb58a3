// Charge cannons: what a hold of the trigger fires and when, the charge effect, the gauge of a
// player's unit and a class without levels.
#include "game/weapons/guided/ChargePhysics.h"

#include "game/app/GameWorlds.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/objects/model/ClassFiles_test.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/units/UnitKinds.h"
#include "game/weapons/WeaponsFixture_test.h"
#include "game/weapons/explosions/OrdnanceKinds.h"
#include "game/weapons/guided/ChargeClass.h"
#include "game/weapons/guided/MineClass.h"
#include "game/weapons/guided/MissileClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The tests count time in steps of a sixtieth of a second, so 60 steps are one second of holding.
constexpr float kStep = 1.0f / 60.0f;

// Builds a unit armed with a small charge gun written in the test itself, and steps it with the
// trigger held or released. Charger sets up the classes and the unit, Hold moves the clock and the
// gun together.
class ChargeTest : public WeaponsTest {
protected:
    void PutFiles() override { Put("redlaser.pse", Demo("Data/Particles/redlaser.pse")); }
    // The charge gun "gun": delay 0.3 s, levels at file times 0.8 and 1.3 s (0.5 and 1.0 s of
    // charging) firing "shot0" and "shot1".
    ChargePhysics* Charger(const std::string& extra = "", int player = -1) {
        // The shots have to exist before the gun, because the gun's constructor looks up its
        // ordnance by name.
        if (!Bolt("velocForward = 50\n", "shot0") || !Bolt("velocForward = 60\n", "shot1")) return nullptr;
        // A given extra text replaces the two default level lines instead of adding to them, so a
        // test that passes one must list its own levels or go without.
        auto* cls = KedoCast<ChargeClass>(classtest::MakeClass(
            "gun",
            "[GameObjectClass]\nclassLabel = \"charge\"\n[Physics]\nfireDelay = 0.5\nchargeDelay = 0.3\n" +
                (extra.empty() ? std::string("chargeOrd1 = 0.8 \"shot0\"\nchargeOrd3 = 1.3 \"shot1\"\n")
                               : extra),
            gCharge));
        if (!cls) return nullptr;
        CannonPhysics* cannon = Armed(10.0f);
        if (!cannon) return nullptr;
        // Setting the index after the gun is built is early enough: the gauge lookup reads it anew
        // at each call. An index of -1 stands for a unit that no local player drives.
        mUnit->SetPlayerIndex(player);
        return KedoCast<ChargePhysics>(cannon);
    }
    // One step of simulated time with the trigger held or not; the shots fired in it.
    static int Hold(ChargePhysics* charge, bool held) {
        // The charge reads the world's clock and not the step length, so the clock has to move
        // before the step; otherwise the hold would never outlast the delay.
        gameSimWorld->simTime += kStep;
        return Step(charge, held, kStep);
    }
};

TEST_F(ChargeTest, TheClassReadsItsLevelsAfterTheDelay) {
    ChargePhysics* charge = Charger();
    ASSERT_NE(charge, nullptr);
    auto* cls = KedoCast<ChargeClass>(ClassLoader::GetLoader()->FindItem("gun"));
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->IsChargeWeapon());
    // Missing numbers are skipped: keys 1 and 3 make levels 0 and 1.
    ASSERT_EQ(cls->levelCount, 2);
    EXPECT_NEAR(cls->levelTime[0], 0.5f, 1e-6f);
    EXPECT_NEAR(cls->levelTime[1], 1.0f, 1e-6f);
    EXPECT_EQ(cls->levelOrdnance[0], ClassLoader::GetLoader()->FindItem("shot0"));
    EXPECT_EQ(cls->levelOrdnance[1], ClassLoader::GetLoader()->FindItem("shot1"));
    // Before any charge the class names its first level as its ordnance.
    EXPECT_EQ(cls->GetOrdnanceClass(), cls->levelOrdnance[0]);
    EXPECT_EQ(cls->GetFireForce(), 0.0f);
}

// Runs three lengths of hold through the whole chain from trigger to shot and checks when the shot
// comes, which level it is and that there is no second one.
TEST_F(ChargeTest, AHoldFiresTheLevelReachedOnReleaseOrAtTheLastLevel) {
    struct Case {
        const char* what;
        int heldSteps;
        int firedAtStep; // 1-based step of the shot, 0 for none
        const char* level;
    } cases[] = {
        {"0.2 s fires nothing", 12, 0, nullptr},
        {"1.0 s fires level 0 on release", 60, 61, "shot0"},
        // Held on past the last level: it fires there, 1.3 s after the press, while still held.
        {"1.4 s fires level 1 at 1.3 s", 84, 80, "shot1"},
    };
    // The 12-step hold never outlasts the delay of 18 steps. With 60 steps, charging starts near
    // step 20 and has run for about 0.67 s at step 60, past level 0 at 0.5 s but short of level 1
    // at 1.0 s, so the release at step 61 fires "shot0".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChargePhysics* charge = Charger();
        ASSERT_NE(charge, nullptr);
        int firedAt = 0, shots = 0;
        GameObjectClass* fired = nullptr;
        // The 30 released steps after the hold leave room for the shot on release and would show a
        // late or second one.
        for (int step = 1; step <= c.heldSteps + 30; ++step) {
            const int n = Hold(charge, step <= c.heldSteps);
            if (n > 0 && firedAt == 0) {
                firedAt = step;
                // The ordnance is read in the step of the shot, since the next charge clears it.
                fired = charge->ordnance;
            }
            shots += n;
            // The fire force of every level is 0.
            EXPECT_EQ(charge->GetFireForce(), 0.0f);
        }
        if (c.firedAtStep == 0) {
            EXPECT_EQ(shots, 0);
        } else {
            EXPECT_EQ(shots, 1);
            // One step of slack, because the comparisons with the delay and the level times are
            // strict and the clock sums rounded steps.
            EXPECT_NEAR(firedAt, c.firedAtStep, 1);
            EXPECT_EQ(fired, ClassLoader::GetLoader()->FindItem(c.level));
        }
        EXPECT_FALSE(charge->IsCharging());
        mUnit->Release();
        // The next pass builds "gun" and its unit again, so this pass's unit and classes are given
        // up first, and the pointer is cleared to leave no released unit behind.
        mUnit = nullptr;
        classtest::FlushClasses();
    }
}

// Runs the same charge for a unit with a local player and for one without: the effect has to grow
// in both, the gauge may change only in the first.
TEST_F(ChargeTest, TheEffectGrowsWithTheChargeAndTheGaugeShowsItForAPlayer) {
    for (int player : {0, -1}) {
        SCOPED_TRACE(player);
        ChargePhysics* charge = Charger("chargeOrd1 = 0.8 \"shot0\"\nchargeOrd2 = 1.3 \"shot1\"\n"
                                        "chargeEmitterFile = \"redlaser\"\n",
                                        player);
        ASSERT_NE(charge, nullptr);
        StatusData* status = StatusData::Get(mUnit);
        ASSERT_NE(status, nullptr);
        // These starting values differ from what a charge writes, so both a missing write and an
        // unwanted one show up.
        status->ammo[StatusData::kSpecial] = 3.0f;
        status->maxAmmo[StatusData::kSpecial] = 4.0f;
        status->ammoRate[StatusData::kSpecial] = 0.5f;
        // 0.3 s of delay, then 0.75 s of charging.
        for (int step = 0; step < 20 + 45; ++step) Hold(charge, true);
        ASSERT_TRUE(charge->IsCharging());
        ParticleEmitterObject* effect = charge->GetChargeEffectObject();
        ASSERT_NE(effect, nullptr);
        // The last level lies at 1.0 s, so the intensity equals the seconds charged. The tolerance
        // of 0.04 covers about two steps.
        EXPECT_NEAR(effect->mIntensity, 0.75f, 0.04f);
        EXPECT_LE(effect->mIntensity, 1.0f);
        if (player >= 0) {
            EXPECT_NEAR(status->ammo[StatusData::kSpecial], 0.75f, 0.04f);
            // The gauge's limits are the times of the first and last level, not amounts of
            // ammunition.
            EXPECT_NEAR(status->minAmmo[StatusData::kSpecial], 0.5f, 1e-6f);
            EXPECT_NEAR(status->maxAmmo[StatusData::kSpecial], 1.0f, 1e-6f);
            EXPECT_EQ(status->ammoRate[StatusData::kSpecial], 0.0f);
        } else {
            EXPECT_EQ(status->ammo[StatusData::kSpecial], 3.0f);
            EXPECT_EQ(status->maxAmmo[StatusData::kSpecial], 4.0f);
            EXPECT_EQ(status->ammoRate[StatusData::kSpecial], 0.5f);
        }
        // At 0.75 s level 0 has been reached, so the release fires at once, in the same step.
        EXPECT_EQ(Hold(charge, false), 1);
        EXPECT_EQ(charge->GetChargeEffectObject(), nullptr);
        // The end of the charge empties the player's gauge and leaves the other unit's at its old
        // 3.
        EXPECT_EQ(status->ammo[StatusData::kSpecial], player >= 0 ? 0.0f : 3.0f);
        mUnit->Release();
        mUnit = nullptr;
        classtest::FlushClasses();
    }
}

TEST_F(ChargeTest, WithoutLevelsItNeverFiresNorTouchesTheGauge) {
    // The extra text has no "chargeOrd" line, so the class ends up with no levels, while the
    // effect is still there and the unit has a player.
    ChargePhysics* charge = Charger("chargeDelay = 0.1\nchargeEmitterFile = \"redlaser\"\n", 0);
    ASSERT_NE(charge, nullptr);
    StatusData* status = StatusData::Get(mUnit);
    status->maxAmmo[StatusData::kSpecial] = 4.0f;
    status->ammo[StatusData::kSpecial] = 2.0f;
    int shots = 0;
    // 90 held steps are 1.5 s, longer than either delay in the file text, so a charge does start;
    // the 30 steps after them include its release.
    for (int step = 0; step < 120; ++step) shots += Hold(charge, step < 90);
    EXPECT_EQ(shots, 0);
    EXPECT_EQ(status->maxAmmo[StatusData::kSpecial], 4.0f);
    EXPECT_EQ(status->ammo[StatusData::kSpecial], 2.0f);
    // The release stops the effect even though no level was reached.
    EXPECT_EQ(charge->GetChargeEffectObject(), nullptr);
}

// The demo disc's raider hover craft: a charge cannon on its primary trigger, missiles on its
// secondary and mines on its special trigger, each shot of the kind its class names.
class RaiderTest : public WeaponsTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, then the unit and ordnance kinds that the disc's class
        // files name by label.
        WeaponsTest::SetUp();
        UnitKinds::Install();
        OrdnanceKinds::Install();
    }
    void PutFiles() override {
        for (const char* name :
             {"hover_raider", "hover_chargegun", "redbolt", "hover_bigbolt", "hover_rack", "hover_missile",
              "hover_minelayer", "hover_mine", "hover_hulk", "explosion10", "explosion20"})
            Put((std::string(name) + ".odf").c_str(),
                Demo((std::string("Data/odf/") + name + ".odf").c_str()));
        for (const char* mesh :
             {"buggy.gcm", "buggy.anm", "buggy_damaged.gcm", "crate.gcm", "hover_chunk.gcm"})
            Put(std::string("Meshes/") + mesh, Demo((std::string("Meshes/") + mesh).c_str()));
        for (const char* name : {"muzzlelight", "exhausttrail", "redlaser", "bigredlaser"})
            Put((std::string(name) + ".pse").c_str(),
                Demo((std::string("Data/Particles/") + name + ".pse").c_str()));
    }
};

// Builds the whole craft from its files and checks that each trigger group carries the right kind
// of weapon, down to the class of its ordnance.
TEST_F(RaiderTest, TheRaiderFiresChargedBoltsMissilesAndMines) {
    GameObjectClass* raider = ClassLoader::GetLoader()->FindItem("hover_raider");
    ASSERT_NE(raider, nullptr);
    mUnit = Build(raider, {0.0f, 2.0f, 0.0f}, 2, 12);
    ASSERT_NE(mUnit, nullptr);
    if (StatusData* status = StatusData::Get(mUnit)) {
        // Fills all kinds of ammunition, so that a shot does not fail for want of it.
        for (float& ammo : status->ammo) ammo = 10.0f;
    }
    ChargePhysics* charge = nullptr;
    CannonPhysics* cannons[3] = {};
    KedoObject* node = Node(mUnit, "hp_gun");
    ASSERT_NE(node, nullptr);
    // The weapons are siblings under one hardpoint, so they are told apart by trigger group and
    // not by their place in the list.
    for (KedoObject* child = node->GetChild(); child; child = child->GetSibling()) {
        auto* cannon = KedoCast<CannonPhysics>(child->GetTransform());
        if (!cannon) continue;
        // The group is used as an array index below, so its range is checked first.
        ASSERT_GE(cannon->triggerGroup, 0);
        ASSERT_LT(cannon->triggerGroup, 3);
        cannons[cannon->triggerGroup] = cannon;
        // The cast gives null if the primary weapon is a plain cannon, which the check after the
        // loop catches.
        if (cannon->triggerGroup == 0) charge = KedoCast<ChargePhysics>(cannon);
    }
    ASSERT_NE(charge, nullptr);
    ASSERT_NE(cannons[1], nullptr);
    ASSERT_NE(cannons[2], nullptr);
    EXPECT_NE(KedoCast<MissileClass>(cannons[1]->ordnance), nullptr);
    EXPECT_NE(KedoCast<MineClass>(cannons[2]->ordnance), nullptr);
    auto* gun = KedoCast<ChargeClass>(ClassLoader::GetLoader()->FindItem("hover_chargegun"));
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->levelCount, 2);
    EXPECT_EQ(gun->levelOrdnance[1], ClassLoader::GetLoader()->FindItem("hover_bigbolt"));
    EXPECT_NE(gun->GetChargeEffect(), nullptr);
    // One press of each of the other triggers fires one shot each.
    EXPECT_EQ(Step(cannons[1], true, kStep), 1);
    EXPECT_EQ(Step(cannons[2], true, kStep), 1);
}

} // namespace
