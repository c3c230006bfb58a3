// The script API's region, alliance, pick-up and utility calls on a mission world.
#include "game/missions/utility/MissionUtility.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoRand.h"
#include "game/ai/Region.h"
#include "game/ai/RegionLists.h"
#include "game/environment/effects/DustEffectManager.h"
#include "game/environment/shadows/ShadowCollector.h"
#include "game/environment/sky/Fogger.h"
#include "game/environment/weather/SkyLightning.h"
#include "game/missions/MissionWorld_test.h"
#include "game/missions/UnitTestScript.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/PowerupManager.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/shell/ShellState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace missiontest;

namespace {

// Drives script calls against a mission world and reads the outcome back from the engine's own
// state: regions, the affiliation table, power-up records, sky, shadows and the match. Much of
// that state is global and outlives a test. The clean-up here covers power-ups, alliances, region
// lists and regions, so the shadow count and the match state are put back by the tests that change
// them.
class WorldCallTest : public MissionWorldTest {
protected:
    // Runs even when a failed ASSERT has ended the test early. The lists go before the regions
    // they were made from, and the base class comes last, so all of this is emptied before the
    // base fixture's own clean-up.
    void TearDown() override {
        PowerupManager::Release();
        gResetAlliances();
        RegionLists::Release();
        Region::RemoveAll();
        MissionWorldTest::TearDown();
    }
    // A box region of half size 5 about the centre.
    static Region* Box(const char* name, const KedoVector3& centre) {
        // The creator's reference is dropped before returning, so the pointer handed back is good
        // only while the region list holds the region, at the latest until RemoveAll in TearDown.
        auto* region = new (false) Region(name, 0);
        region->shape = Region::kBox;
        region->centre = centre;
        region->SetupSize(5.0f, 5.0f, 5.0f);
        Region::AddToList(region);
        region->Release();
        return region;
    }
    // Makes the generator's next draw the given state.
    static void NextDraw(uint32_t state) {
        // The generator's step inverted: state = previous x 1664525 + 1013904223.
        constexpr uint32_t kInverse = 4276115653u;
        // Unsigned arithmetic wraps at 2^32, where 1664525 x 4276115653 leaves 1, so multiplying
        // by the inverse undoes the generator's multiplication. For state 1013904223 the seed
        // becomes 0, and the next step gives 0 x 1664525 + 1013904223, the state asked for.
        randSeed = (state - 1013904223u) * kInverse;
    }
};

} // namespace

// The state is read as a fraction of 2^32 and scaled by hi - lo + 1, both ends being included:
// 0x80000000 is 0.5, and 0 + 10 x 0.5 gives 5. For 3..3 the span is 1, so a draw of 1 would reach
// 4 if it were not held at hi.
TEST_F(WorldCallTest, RandomIntegersStayWithinTheirRange) {
    struct Case {
        int lo, hi;
        uint32_t state;
        int expected;
    };
    const Case cases[] = {
        {3, 3, 0x00000000u, 3},
        {3, 3, 0xFFFFFFFFu, 3},
        {0, 9, 0x80000000u, 5},
        {0, 9, 0xFFFFFFFFu, 9}, // the draw rounds to exactly 1: held at the top, never 10
        {0, 9, 0x00000000u, 0},
        {-5, -1, 0xE6666666u, -1}, // -5 + 5 x 0.9 = -0.5: rounded down, not toward
                                   // 0
        {-5, -1, 0x00000000u, -5},
    };
    for (const Case& c : cases) {
        // A draw moves the seed on, so it has to be set again before each call.
        NextDraw(c.state);
        EXPECT_EQ(MissionUtility::GetRandomInt(c.lo, c.hi), c.expected)
            << c.lo << ".." << c.hi << " " << c.state;
    }
    // 0x40000000 is a quarter of 2^32: 2 + (6 - 2) x 0.25 = 3. The float range scales by hi - lo,
    // without the extra 1 of the integers.
    NextDraw(0x40000000u);
    EXPECT_FLOAT_EQ(MissionUtility::GetRandomFloat(2.0f, 6.0f), 3.0f);
}

TEST_F(WorldCallTest, RegionsByUnitOrTeam) {
    // With half size 5 the gate spans x from 95 to 105 and the yard z from 95 to 105. The tank at
    // x 101 is in the gate, the one at x 50 in neither.
    Box("gate", {100.0f, 0.0f, 0.0f});
    Box("yard", {0.0f, 0.0f, 100.0f});
    const int inside = Unit("tank", {101.0f, 0.0f, 0.0f});
    const int outside = Unit("tank", {50.0f, 0.0f, 0.0f});
    // The member outside comes first, so a check that looked at the first member alone would fail
    // below.
    const int team = MakeTeam({outside, inside});
    // Region names match whatever their case.
    EXPECT_TRUE(MissionUtility::IsInsideRegion(inside, "GATE"));
    EXPECT_FALSE(MissionUtility::IsInsideRegion(outside, "gate"));
    // A team is inside as soon as one member is.
    EXPECT_TRUE(MissionUtility::IsInsideRegion(team, "gate"));
    EXPECT_FALSE(MissionUtility::IsInsideRegion(team, "yard"));
    // An unknown region or an unknown handle answers false, which a script cannot tell from a unit
    // standing elsewhere.
    EXPECT_FALSE(MissionUtility::IsInsideRegion(inside, "nowhere"));
    EXPECT_FALSE(MissionUtility::IsInsideRegion(9999, "gate"));

    MissionUtility::CreatePickUpRegion("gate");
    MissionUtility::CreateDropOffRegion("yard");
    // No region has this name: the call has nothing to mark and only needs to return. The checks
    // below compare the whole mask, so a stray extra bit in either region would fail them.
    MissionUtility::CreatePickUpRegion("nowhere");
    EXPECT_EQ(Region::GetRegion("gate")->typeMask, Region::kPickUp);
    EXPECT_EQ(Region::GetRegion("yard")->typeMask, Region::kDropOff);

    // Lists: an id no list has answers -1.
    const int id = MissionUtility::CreateRegionList("gate", false, false);
    // Ids start no lower than 1, which leaves 0 free to mean no list, as the query of list 0 below
    // relies on.
    EXPECT_GE(id, 1);
    // A list that exists answers 0 when it has no new members, and -1 is kept for an unknown id.
    // The tank already stands in the gate, yet making the list does not by itself count it as new.
    EXPECT_EQ(MissionUtility::GetRegionNewMemberCount(id), 0);
    EXPECT_EQ(MissionUtility::GetRegionNewMemberCount(id + 1), -1);
    EXPECT_EQ(MissionUtility::GetRegionNewMember(0, 0), -1);
    // Neither exclusion has a result to check; the two calls only need to return.
    MissionUtility::ExcludeObject(31, inside);
    MissionUtility::ExcludeTeam(-1, 2);
}

// The table holds one entry per direction, so how 3 regards 4 is separate from how 4 regards 3.
// The plain calls write both entries, the one-way calls only the first team's view of the second.
// The steps build on each other: each one-way call is checked against what the call before it left
// in the opposite entry.
TEST_F(WorldCallTest, AlliancesReachTheAffiliationTable) {
    MissionUtility::SetEnemies(3, 4);
    EXPECT_EQ(GetAffiliation(3, 4), kEnemy);
    EXPECT_EQ(GetAffiliation(4, 3), kEnemy);
    MissionUtility::SetAllianceOneWay(3, 4);
    EXPECT_EQ(GetAffiliation(3, 4), kFriend);
    EXPECT_EQ(GetAffiliation(4, 3), kEnemy);
    // The two directions differ at this point, so this also shows that a two-way call overwrites
    // both, whatever they held.
    MissionUtility::SetNeutral(3, 4);
    EXPECT_EQ(GetAffiliation(4, 3), kNeutral);
    MissionUtility::SetAlliance(3, 4);
    EXPECT_EQ(GetAffiliation(4, 3), kFriend);
    MissionUtility::SetEnemiesOneWay(4, 3);
    EXPECT_EQ(GetAffiliation(4, 3), kEnemy);
    EXPECT_EQ(GetAffiliation(3, 4), kFriend);
    MissionUtility::SetNeutralOneWay(4, 3);
    EXPECT_EQ(GetAffiliation(4, 3), kNeutral);
}

TEST_F(WorldCallTest, PowerUpBoxesTakeTheirTypesAndPlaces) {
    PathFileWriter paths(1, 2);
    paths.Path("supply", 2).Point(1.0f, 2.0f, 3.0f).Point(4.0f, 5.0f, 6.0f);
    paths.Path("empty", 0);
    Paths(paths);
    using Add = unsigned int (*)(const char*, int, float);
    // The five calls share one signature, so a table of function pointers can put them through the
    // same checks.
    const struct {
        Add add;
        int type;
    } boxes[] = {{MissionUtility::AddHealthBox, 0},
                 {MissionUtility::AddAmmoBox, 2},
                 {MissionUtility::AddFlyerHealthBox, 9},
                 {MissionUtility::AddFlyerAmmoBox, 10},
                 {MissionUtility::AddMiniHealthBox, 15}};
    for (const auto& box : boxes) {
        // Point numbers count from 0, so 1 is the second point, (4, 5, 6), hence the z of 6 below.
        const unsigned int handle = box.add("supply", 1, 30.0f);
        ASSERT_NE(handle, 0u) << box.type;
        // A new record goes at the end, so it must be looked up before anything else is added.
        const PowerupManager::Record& record = PowerupManager::Get(PowerupManager::GetCount() - 1);
        EXPECT_EQ(int(record.type), box.type);
        EXPECT_EQ(record.handle, handle);
        EXPECT_FLOAT_EQ(record.position.z, 6.0f);
        EXPECT_FLOAT_EQ(record.respawn, 30.0f);
        // A null path marks a box that stays put; the moving pick-ups further down must have one.
        EXPECT_EQ(record.path, nullptr);
        EXPECT_TRUE(MissionUtility::IsPowerupAlive(handle));
        // No point, no box.
        EXPECT_EQ(box.add("supply", 2, 30.0f), 0u);
        // A path that exists but has no points fails at number 0 just as an unknown path does.
        EXPECT_EQ(box.add("empty", 0, 30.0f), 0u);
        EXPECT_EQ(box.add("nosuchpath", 0, 30.0f), 0u);
    }
    // 0 is what a refused box answers, so a script may pass it on without checking and gets false.
    EXPECT_FALSE(MissionUtility::IsPowerupAlive(0));

    // Dropped at a unit.
    const int unit = Unit("tank", {7.0f, 0.0f, 8.0f});
    ASSERT_NE(MissionUtility::DropAmmoBox(unit), 0u);
    EXPECT_EQ(int(PowerupManager::Get(PowerupManager::GetCount() - 1).type), 2);
    EXPECT_FLOAT_EQ(PowerupManager::Get(PowerupManager::GetCount() - 1).position.x, 7.0f);
    EXPECT_NE(MissionUtility::DropHealthBox(unit), 0u);
    EXPECT_EQ(MissionUtility::DropHealthBox(9999), 0u);

    // Moving pick-ups of the multiplayer maps: kinds 1 to 5, anything else the first.
    const int kinds[][2] = {{1, 3}, {2, 11}, {3, 12}, {4, 13}, {5, 14}, {0, 3}, {6, 3}, {-1, 3}};
    for (const auto& kind : kinds) {
        // The whole-number delay of 20 ends up in the record's float respawn and the 0.5 in its
        // value, as checked below.
        ASSERT_NE(MissionUtility::MPSpawnPointItemOnPath("supply", 0.5f, 20, kind[0]), 0) << kind[0];
        const PowerupManager::Record& record = PowerupManager::Get(PowerupManager::GetCount() - 1);
        EXPECT_EQ(int(record.type), kind[1]) << kind[0];
        EXPECT_NE(record.path, nullptr);
        EXPECT_FLOAT_EQ(record.position.x, 1.0f); // the path's first point
        EXPECT_FLOAT_EQ(record.respawn, 20.0f);
        EXPECT_FLOAT_EQ(record.value, 0.5f);
    }
    EXPECT_EQ(MissionUtility::MPSpawnPointItemOnPath("empty", 0.5f, 20, 1), 0);
}

TEST_F(WorldCallTest, ClassNamesAndTheDebugLog) {
    const int unit = Unit("tank");
    // The answer is the CRC of the unit's class name. The class was asked for as "tank" and
    // matches "TANK", so case makes no difference; a handle naming no unit gives 0.
    EXPECT_EQ(MissionUtility::GetODF(unit), MissionUtility::GetCRC("TANK"));
    EXPECT_EQ(MissionUtility::GetCRC("tank"), int(CalcStrCRC("tank", 0)));
    EXPECT_EQ(MissionUtility::GetODF(9999), 0);
    MissionUtility::PreloadConfig("drone");
    MissionUtility::PreloadConfig(nullptr);
    // A script's text is written as it stands, conversions and all.
    testing::internal::CaptureStderr();
    // Used as a format, this text would make %s and %n take arguments that were never passed, and
    // %n would write through one of them.
    MissionUtility::DebugLog("100% done %s %n %d\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "100% done %s %n %d\n");
}

TEST_F(WorldCallTest, WeatherCallsReachTheirLayers) {
    MissionUtility::SetFogRange(30.0f, 400.0f, 2.0f);
    EXPECT_FLOAT_EQ(Fogger::mDestMinRange, 30.0f);
    EXPECT_FLOAT_EQ(Fogger::mDestMaxRange, 400.0f);

    // The lightning has four emitters: larger and negative counts are held to them.
    const struct {
        int asked;
        int stored;
    } counts[] = {{0, 0}, {3, 3}, {4, 4}, {9, 4}, {-2, 0}};
    for (const auto& c : counts) {
        // Counts are held to 0..4 rather than refused: 9 is stored as 4 and -2 as 0.
        MissionUtility::SetLightningCount(c.asked);
        EXPECT_EQ(boltInfo.count, c.stored) << c.asked;
    }
    MissionUtility::SetLightningDelay(1.5f, 6.0f);
    EXPECT_FLOAT_EQ(boltInfo.delay[0], 1.5f);
    EXPECT_FLOAT_EQ(boltInfo.delay[1], 6.0f);

    // A unit becomes the source; a handle naming nothing leaves it; 0 detaches it.
    const int unit = Unit("tank");
    MissionUtility::SetLightningSource(unit);
    EXPECT_EQ(SkyLightning::sourceObj, MissionUtility::GetPointer(unit));
    MissionUtility::SetLightningSource(9999);
    EXPECT_EQ(SkyLightning::sourceObj, MissionUtility::GetPointer(unit));
    MissionUtility::SetLightningSource(0);
    EXPECT_EQ(SkyLightning::sourceObj, nullptr);

    // The dust's normal alpha is global, so it is saved here and put back below.
    const float original = DustEffectManager::mOrigAlpha;
    DustEffectManager::mOrigAlpha = 0.75f;
    DustEffectManager::mAlpha = 0.75f;
    // A fade time of 0 takes effect within the call, with no update in between. Fading in returns
    // to mOrigAlpha, which is why that was set to 0.75 first.
    MissionUtility::FadeOutDust(0.0f);
    EXPECT_FLOAT_EQ(DustEffectManager::mAlpha, 0.0f);
    MissionUtility::FadeInDust(0.0f);
    EXPECT_FLOAT_EQ(DustEffectManager::mAlpha, 0.75f);
    DustEffectManager::mOrigAlpha = original;

    // Disabling the shadows sets their number to 0 for the whole program, so the old number is
    // kept and restored at the end.
    const int shadows = g_ShadowCollector.GetNumShadows();
    MissionUtility::DisableAllShadows();
    EXPECT_EQ(g_ShadowCollector.GetNumShadows(), 0);
    EXPECT_EQ(g_ShadowCollector.GetDynamicCapacity(), 0);
    g_ShadowCollector.SetNumShadows(shadows);
}

// The two player counts come from different places: live players are the slots in the alive state,
// 3 here, while the number of players is the shell's setting, 4. Different values show that
// neither call reads the other's source.
TEST_F(WorldCallTest, MultiplayerQueriesPassTheMatchState) {
    MultiplayerManager::gameStarted = true;
    for (int i = 0; i < 3; ++i) MultiplayerManager::players[i].state = MultiplayerManager::kStateAlive;
    MultiplayerManager::mGladiatorMode = 0;
    gShellSettings.playerCount = 4;
    MissionUtility::MPSetWave(7);
    EXPECT_EQ(MissionUtility::MPGetWave(), 7);
    EXPECT_TRUE(MissionUtility::MPHasGameStarted());
    EXPECT_EQ(MissionUtility::MPGetNumLivePlayers(), 3);
    EXPECT_EQ(MissionUtility::MPGetNumPlayers(), 4);
    EXPECT_FALSE(MissionUtility::MPIsGladiatorRound());
    MissionUtility::MPStartGladiatorRound();
    EXPECT_TRUE(MissionUtility::MPIsGladiatorRound());
    // The match state is global and not covered by this fixture's own clean-up, so it is put back
    // by hand.
    MultiplayerManager::gameStarted = false;
    for (auto& player : MultiplayerManager::players) player.state = MultiplayerManager::kStateEmpty;
    MultiplayerManager::mGladiatorMode = 0;
    MultiplayerManager::wave = 1;
    gShellSettings.playerCount = 1;
}

// The four figures are free0 - free1, the same less the texture growth, texture1 - texture0, and
// free1 - free2, each divided by 1024. The first case gives 100 - 92 = 8, 8 - 2 = 6, 12 - 10 = 2
// and 92 - 91 = 1. In the last, -512 bytes wraps to 2^32 - 512, or 4194303.5 KB, and taking away
// -1 KB of textures makes 4194304.5.
TEST(UnitTestScriptReport, FiguresInKilobytes) {
    const struct {
        int free0, free1, free2, texture0, texture1;
        const char* figures;
    } cases[] = {
        // 8 KB taken by the class, 2 KB of it textures; one object 1 KB.
        {100 * 1024, 92 * 1024, 91 * 1024, 10 * 1024, 12 * 1024, "8.0\t6.0\t2.0\t1.0"},
        // Nothing loaded at all.
        {4096, 4096, 4096, 0, 0, "0.0\t0.0\t0.0\t0.0"},
        // Texture memory given back while the heap grew by half a kilobyte: the heap's difference
        // wraps as an unsigned figure, the texture difference is negative.
        {4096, 4096 + 512, 4096 + 512, 2048, 1024, "4194303.5\t4194304.5\t-1.0\t0.0"},
    };
    for (const auto& c : cases) {
        char text[200];
        UnitTestScript::FormatReport(text, int(sizeof(text)), c.free0, c.free1, c.free2, c.texture0,
                                     c.texture1);
        EXPECT_EQ(std::string(text),
                  std::string("UNITTEST OUTPUT BEGIN\n") + c.figures + "\nUNITTEST OUTPUT END\n");
    }
}
