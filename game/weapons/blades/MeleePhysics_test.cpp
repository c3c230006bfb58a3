// Blades: their reach and the AI's queries, the damage of each step of contact and whom it spares,
// what a swing costs, and the hum and hit sounds.
#include "game/weapons/blades/MeleePhysics.h"

#include "game/objects/sounds/SoundObject.h"
#include "game/objects/sounds/SoundStarts_test.h"
#include "game/shell/ShellState.h"
#include "game/weapons/WeaponsFixture_test.h"
#include "game/weapons/blades/MeleeClass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sixty steps make a second, so a damageValue of 60 takes 1.0 a step.
constexpr float kStep = 1.0f / 60.0f;

// Sets up two units, an armed one at the origin and a victim 8 ahead of it, and steps only the
// blade's behaviour, so neither unit moves between steps. Blade has to come before Armed, because
// the craft names its weapon class "blade" in its own text.
class MeleeTest : public WeaponsTest {
protected:
    // Tests with several cases call this by hand between them and the framework calls it once more
    // at the end, so the pointer is cleared to keep the victim from being released twice.
    void TearDown() override {
        if (mVictim) mVictim->Release();
        mVictim = nullptr;
        WeaponsTest::TearDown();
    }
    // The keys land in the [Physics] section, the last one of the text. What they leave out comes
    // from gMelee: no damage, a friend scale of 0, no ammunition cost and a blade of 0 0 1.
    static MeleeClass* Blade(const std::string& keys, const char* name = "blade") {
        return KedoCast<MeleeClass>(classtest::MakeClass(
            name, "[GameObjectClass]\nclassLabel = \"melee\"\n[Physics]\n" + keys, gMelee));
    }
    // A unit of team 1 with the blade (made before) at "hp_gun", and a unit of the team ahead of it.
    MeleePhysics* Armed(int victimTeam = 2, const std::string& status = "[Status]\nmaxHull = 100\n",
                        const char* victimKeys = "") {
        // Both the slot and the fire point are "hp_gun", the node searched below for the blade.
        CraftClass* cls =
            Craft("[Weapons]\nweaponObj1 = \"hp_gun\" \"blade\" 0 0 0 \"hp_gun\" \"\" \"\"\n" + status);
        if (!cls) return nullptr;
        mUnit = Build(cls, {0.0f, 0.0f, 0.0f}, 1, 7);
        CraftClass* target = Craft(std::string("[Status]\nmaxHull = 100\n") + victimKeys, "target");
        mVictim = target ? Build(target, {0.0f, 0.0f, 8.0f}, victimTeam, 8) : nullptr;
        KedoObject* node = mUnit ? Node(mUnit, "hp_gun") : nullptr;
        // The weapon is a child of its node, and its behaviour is that child's transform. Null
        // means that the unit, the node or the blade did not come about, so callers assert on the
        // result.
        for (KedoObject* child = node ? node->GetChild() : nullptr; child; child = child->GetSibling())
            if (auto* blade = KedoCast<MeleePhysics>(child->GetTransform())) return blade;
        return nullptr;
    }
    // Sends the trigger on channel 5 and runs one step, which reads the message at once. Every
    // call sends the state afresh, so a swing ended for want of ammunition is tried again by the
    // next held call.
    static void Swing(MeleePhysics* blade, bool held) {
        blade->GetInputPort().Push(5, MessagePort::Value(held ? 1 : 0), false);
        blade->ApplyDynamics(kStep);
    }
    float VictimHull() const { return StatusData::Get(mVictim)->GetHull(); }

    GameObject* mVictim = nullptr;
};

using namespace soundstarts;

// A blade that hums "hum" and hits with "hit" and, on persons, "vrok", over an engine that
// records every start.
class MeleeSoundTest : public MeleeTest {
protected:
    // Recording starts after the base set-up and before a test makes its blade, so the first hum
    // is counted.
    void SetUp() override {
        MeleeTest::SetUp();
        soundstarts::Start();
    }
    // The reverse of SetUp: the units go first, then the classes with their sound entries, and the
    // recording engine is stopped last.
    void TearDown() override {
        MeleeTest::TearDown();
        classtest::FlushClasses();
        soundstarts::Stop();
    }
    // The default reach of 20 passes through the victim 8 ahead; a test of misses gives a shorter
    // one.
    MeleePhysics* SoundingBlade(const char* reach = "0 0 20") {
        if (!Blade(std::string("damageValue = 60\nweaponDir = ") + reach +
                   "\nidleSound = \"hum\"\nhitSound = \"hit\"\nhitVrokSound = \"vrok\"\n"))
            return nullptr;
        return Armed();
    }
    static std::vector<SoundStart> Starts(const std::string& sample) { return Of(sample); }
    static bool Humming() { return Playing("hum"); }
};

} // namespace

TEST_F(MeleeTest, TheBladeVectorIsTheReachAndTheAiLinesUpOnlyWithin100) {
    MeleeClass* blade = Blade("weaponDir = 0 0 1.5\n");
    ASSERT_NE(blade, nullptr);
    EXPECT_FLOAT_EQ(blade->GetWeaponRange(), 1.5f);
    // The blade's range replaces any range the file gives; a blade of no length reaches nowhere.
    EXPECT_FLOAT_EQ(Blade("weaponRange = 40\nweaponDir = 3 4 0\n", "b2")->GetWeaponRange(), 5.0f);
    EXPECT_EQ(Blade("weaponDir = 0 0 0\n", "b3")->GetWeaponRange(), 0.0f);
    // With no weaponDir the prototype's 0 0 1 remains, a reach of 1.
    EXPECT_FLOAT_EQ(Blade("", "b4")->GetWeaponRange(), 1.0f);
    // With tolerances of 1 the cases try both sides of the distance limit, a target behind, a miss
    // to the side, a miss in height, and an aim inside the bounds.
    struct Case {
        KedoVector3 aim;
        float distance;
        bool lined;
    } cases[] = {
        {{0.0f, 0.0f, 5.0f}, 99.9f, true},   {{0.0f, 0.0f, 5.0f}, 100.0f, false},
        {{0.0f, 0.0f, -5.0f}, 10.0f, false}, {{2.0f, 0.0f, 5.0f}, 10.0f, false},
        {{0.0f, 2.0f, 5.0f}, 10.0f, false},  {{0.5f, -0.5f, 5.0f}, 10.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blade->IsLinedUp(c.aim, c.distance, 1.0f, 1.0f), c.lined)
            << c.aim.x << " " << c.aim.y << " " << c.aim.z << " " << c.distance;
}

// Follows the hull step by step instead of checking only the total, so damage dealt at the wrong
// step shows up. The second case has no friendScale key and relies on the default of 0 to spare
// the ally.
TEST_F(MeleeTest, DamageIsPerSecondOfContactAndAlliesTakeTheFriendScale) {
    struct Case {
        const char* keys;
        int team;
        float perStep;
    } cases[] = {
        {"damageValue = 60\nweaponDir = 0 0 20\n", 2, 1.0f},
        {"damageValue = 60\nweaponDir = 0 0 20\n", 1, 0.0f},
        {"damageValue = 60\nweaponDir = 0 0 20\nfriendScale = 0.5\n", 1, 0.5f},
        // Out of reach: nothing.
        {"damageValue = 60\nweaponDir = 0 0 2\n", 2, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_NE(Blade(c.keys), nullptr);
        MeleePhysics* blade = Armed(c.team);
        ASSERT_NE(blade, nullptr);
        ASSERT_NE(mVictim, nullptr);
        // Thirty steps are half a second: at 60 a second the enemy goes from 100 to 70, the ally
        // at half scale to 85.
        for (int i = 1; i <= 30; ++i) {
            Swing(blade, true);
            EXPECT_NEAR(VictimHull(), 100.0f - c.perStep * float(i), 1e-3f) << i;
        }
        // Released, the blade cuts no more.
        Swing(blade, false);
        EXPECT_NEAR(VictimHull(), 100.0f - c.perStep * 30.0f, 1e-3f);
        // Each case makes its class again under the same name "blade", so the whole fixture is
        // renewed in between.
        TearDown();
        SetUp();
    }
}

TEST_F(MeleeTest, ACutIntoAPlayersUnitRumblesTenTimesTheStepsDamageOverHullAndShield) {
    // 60 a second over steps of 1/60 s: 1.0 a step against the victim's 100 hull, a pulse of 0.1 s
    // a step; 1200 a second cuts 20 a step, a pulse held to 1 s.
    struct Case {
        const char* keys;
        int player;
        float pulse; // 0 for none
    } cases[] = {
        {"damageValue = 60\nweaponDir = 0 0 20\n", 0, 0.1f},
        {"damageValue = 1200\nweaponDir = 0 0 20\n", 0, 1.0f},
        {"damageValue = 60\nweaponDir = 0 0 20\n", -1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys << " player " << c.player);
        ASSERT_NE(Blade(c.keys), nullptr);
        MeleePhysics* blade = Armed();
        ASSERT_NE(blade, nullptr);
        ASSERT_NE(mVictim, nullptr);
        // Cut reads the index at the moment of contact, so setting it after the unit is built is
        // enough. An index of -1 marks a unit without a player and must give no pulse.
        mVictim->SetPlayerIndex(c.player);
        Swing(blade, true);
        // One step of contact asks for one pulse, so a single entry is expected on the main pad.
        const std::vector<float> pulses = RumblePulses(gShellSettings.mMainPad);
        if (c.pulse == 0.0f) {
            EXPECT_TRUE(pulses.empty());
        } else {
            ASSERT_EQ(pulses.size(), 1u);
            EXPECT_NEAR(pulses[0], c.pulse, 0.0015f);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(MeleeTest, ASwingCostsAmmunitionPerSecondAndAUnitWithoutStatusNeverSwings) {
    ASSERT_NE(Blade("damageValue = 60\nweaponDir = 0 0 20\nammoCost = 6\n"), nullptr);
    MeleePhysics* blade = Armed(2, "[Status]\nmaxHull = 100\nmaxAmmoPrimary = 10\n");
    ASSERT_NE(blade, nullptr);
    StatusData* status = StatusData::Get(mUnit);
    // The odd 0.05 keeps rounding out of the result: ten payments of 0.1 fit with room to spare,
    // and the eleventh is clearly too dear.
    status->ammo[0] = 1.05f;
    // 0.1 a step: ten steps, then the swing ends for want of ammunition.
    for (int i = 0; i < 10; ++i) Swing(blade, true);
    EXPECT_NEAR(status->ammo[0], 0.05f, 1e-4f);
    EXPECT_NEAR(VictimHull(), 90.0f, 1e-3f);
    // The eleventh step is refused before the cut, so the trigger drops and the hull stays at 90.
    Swing(blade, true);
    EXPECT_FALSE(blade->GetTriggerHeld());
    EXPECT_NEAR(VictimHull(), 90.0f, 1e-3f);
    TearDown();
    SetUp();

    ASSERT_NE(Blade("damageValue = 60\nweaponDir = 0 0 20\n"), nullptr);
    blade = Armed(2, "");
    ASSERT_NE(blade, nullptr);
    // Taking the status away altogether differs from having no ammunition: this blade costs
    // nothing to swing, yet the missing status alone must stop it.
    mUnit->RemoveUserData(StatusData::kUserDataId);
    ASSERT_EQ(StatusData::Get(mUnit), nullptr);
    Swing(blade, true);
    EXPECT_FALSE(blade->GetTriggerHeld());
    EXPECT_EQ(VictimHull(), 100.0f);
}

TEST_F(MeleeSoundTest, TheHumLoopsWhileTheUnitIsSeenAtFullPriority) {
    MeleePhysics* blade = SoundingBlade();
    ASSERT_NE(blade, nullptr);
    // The hum runs whether the blade swings or not.
    Swing(blade, false);
    // Later steps find the hum already playing, so the count has to stay at one through the whole
    // swing.
    ASSERT_EQ(Starts("hum").size(), 1u);
    EXPECT_TRUE(Humming());
    Swing(blade, true);
    Swing(blade, false);
    EXPECT_EQ(Starts("hum").size(), 1u);
    EXPECT_TRUE(Humming());

    // Silent and humming cases alternate, so the hum has to stop and come back more than once. The
    // last case has both reasons for silence together.
    struct Case {
        bool invisible;
        int priority;
        bool hums;
    } cases[] = {{true, 2, false}, {false, 2, true}, {false, 1, false}, {false, 2, true}, {true, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "invisible " << c.invisible << " priority " << c.priority);
        // Clears the flag first, so that a case does not inherit it from the one before.
        const unsigned int flags = mUnit->GetObjectFlags() & ~OBJECT_FLAG_INVISIBLE;
        mUnit->SetObjectFlags(flags | (c.invisible ? OBJECT_FLAG_INVISIBLE : 0u));
        PhysicsManager::sCurrentPrio = c.priority;
        // A silenced hum lets its playback go on the next step and starts anew on the one after.
        Swing(blade, false);
        Swing(blade, false);
        EXPECT_EQ(Humming(), c.hums);
    }
    // The priority is static and outlives the fixture, so it is put back here; the hum must also
    // be running again by itself before Kill is tested.
    PhysicsManager::sCurrentPrio = 2;
    blade->Kill();
    EXPECT_FALSE(Humming());
}

// The categories on both sides of 3 are tried too, so a comparison by range instead of equality
// would fail.
TEST_F(MeleeSoundTest, EveryStepOfContactSoundsAHitAndPersonsTheSecondOne) {
    struct Case {
        int category;
        const char* sample;
    } cases[] = {{1, "hit"}, {2, "hit"}, {3, "vrok"}, {4, "hit"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        MeleePhysics* blade = SoundingBlade();
        ASSERT_NE(blade, nullptr);
        ASSERT_NE(mVictim, nullptr);
        mVictim->SetCategory(c.category);
        // Contact starts the sound on each step without waiting for the last one to end, so the
        // count equals the step number.
        for (int i = 1; i <= 3; ++i) {
            Swing(blade, true);
            EXPECT_EQ(Starts(c.sample).size(), size_t(i));
        }
        // A total of three shows that the other hit sound stayed silent.
        EXPECT_EQ(Starts("hit").size() + Starts("vrok").size(), 3u);
        for (const SoundStart& s : Starts(c.sample)) EXPECT_FALSE(s.looping);
        // Released, the blade sounds no more hits.
        Swing(blade, false);
        EXPECT_EQ(Starts(c.sample).size(), 3u);
        TearDown();
        SetUp();
    }
}

// Being invisible silences the hum alone; the hit sounds ask only for contact. The second half
// checks that a swing which touches nothing starts no hit sound.
TEST_F(MeleeSoundTest, AnInvisibleUnitsBladeStillSoundsItsHitsAndMissesAreSilent) {
    MeleePhysics* blade = SoundingBlade();
    ASSERT_NE(blade, nullptr);
    mUnit->SetObjectFlags(mUnit->GetObjectFlags() | OBJECT_FLAG_INVISIBLE);
    Swing(blade, true);
    Swing(blade, true);
    EXPECT_EQ(Starts("hit").size(), 2u);
    EXPECT_TRUE(Starts("hum").empty());
    TearDown();
    SetUp();

    blade = SoundingBlade("0 0 2"); // short of the unit 8 ahead
    ASSERT_NE(blade, nullptr);
    Swing(blade, true);
    Swing(blade, true);
    EXPECT_TRUE(Starts("hit").empty());
}

TEST_F(MeleeSoundTest, AFinishedHitSoundLetsGoOfItsPlayback) {
    MeleePhysics* blade = SoundingBlade();
    ASSERT_NE(blade, nullptr);
    Swing(blade, true);
    // The release step finds the hit still playing and leaves it its playback, which the assertion
    // below relies on.
    Swing(blade, false);
    ASSERT_EQ(Starts("hit").size(), 1u);
    Playback* hit = Starts("hit").back().playback;
    ASSERT_TRUE(Playback::Live(hit));
    hit->playing = false; // the one-shot has run out
    // No contact happens in this step, so only the clean-up of ended hit sounds can have freed the
    // playback.
    Swing(blade, false);
    EXPECT_FALSE(Playback::Live(hit));
    // Letting the playback go must not use up the sound object: a new contact starts a second,
    // live one.
    Swing(blade, true);
    ASSERT_EQ(Starts("hit").size(), 2u);
    EXPECT_TRUE(Playback::Live(Starts("hit").back().playback));
}
