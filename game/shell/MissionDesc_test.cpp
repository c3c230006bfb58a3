#include "game/shell/MissionDesc.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoDiscFixture_test.h"
#include "game/shell/BonusManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using MM = MultiplayerManager;
using Row = MPMissionDesc::tMissionButtonDesc;

const Row& MPRow(int r) {
    return MPMissionDesc::Multi_sMissionButtonDesc[r];
}

// The tables and the bonus registry read from files of a small disc; what the reading reports is
// kept per file.
class MissionTableTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        Reset();
    }
    void TearDown() override {
        Reset();
        DiscTest::TearDown();
    }
    static void Reset() {
        ClearMissionTables();
        // The fill works because the table holds one byte per id; an id left at this value is not
        // unlocked by any number of objectives.
        std::memset(BonusManager::mBonusTable, BonusManager::kNeverByCount, sizeof BonusManager::mBonusTable);
        std::memset(BonusManager::sBonusMatList, 0, sizeof BonusManager::sBonusMatList);
        BonusManager::sNumBonusMats = 0;
    }
    // Reads the file through the handler and returns what was reported.
    static std::string Read(const char* file, void (*handler)(FScope*)) {
        // Capture has to begin before parsing, since the handlers report on stderr while they
        // read.
        testing::internal::CaptureStderr();
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning a string cannot do, and the capture below must still be ended.
        EXPECT_TRUE(ProcessConfig(file, handler, true)) << file;
        // Ends the capture as well as returning the text. GoogleTest allows one stderr capture at
        // a time, so a second Read depends on this call.
        return testing::internal::GetCapturedStderr();
    }
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

TEST_F(MissionTableTest, CampaignScopesBecomeRowsInFileOrder) {
    Put("sp.cfg", R"(
Mission("alpha", "tervo") { CutScene(3); }
Mission("beta", "nowhere") { }
Other("x", "drv");
Mission("gamma", "Ulv") { CutScene(1); CutScene(4); Sky(1); Sky(2); }
Mission("delta", "ASTEROID") { Sky(3); }
)");
    Mount();
    const std::string said = Read("/sp.cfg", SPMissionButtonHandler);
    ASSERT_EQ(gSPNumMissions, 4);
    // What the rows show: "tervo" and "ASTEROID" are matched whatever their case, an unknown
    // system falls back to 0, the second CutScene of gamma replaces the first (4, not 1), and the
    // Other scope takes no row.
    const struct {
        const char* name;
        int system, cutscene;
    } rows[] = {{"alpha", 3, 3}, {"beta", 0, 0}, {"gamma", 1, 4}, {"delta", 5, 0}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_STREQ(gSPMissionDesc[r].name, rows[r].name) << r;
        EXPECT_EQ(gSPMissionDesc[r].system, rows[r].system) << r;
        EXPECT_EQ(gSPMissionDesc[r].cutscene, rows[r].cutscene) << r;
    }
    EXPECT_STREQ(sMissionSystemNames[gSPMissionDesc[0].system], "Tervo");
    // The unknown line is reported once, naming the file and the first scope that holds it.
    EXPECT_EQ(Count(said, "unknown line"), 1) << said;
    // The report carries the table's fixed name although the text was read from /sp.cfg. Sky
    // stands twice in gamma and once in delta, so a single report means repeats are dropped across
    // scopes too.
    EXPECT_NE(said.find("\"MissionButtons.cfg\": Mission(\"gamma\")"), std::string::npos) << said;
}

TEST_F(MissionTableTest, MultiplayerScopesFillTheirGameParameters) {
    Put("mp.cfg", R"(
Mission() { }
Mission() { title("Two Minutes"); missionfile("arena.wld"); timelimit(2, 0); mode("king"); }
Mission() { mode("race"); scorelimit(20, 0); teams(1, 1); powerups(); bonus(5, 3); text2("b"); text3("c"); }
Mission() { mode("vaelacademy"); playerodf("tank_a", "a.tga"); playerodf("tank_b", "b.tga", 2); }
Mission() { mode("conquest"); mode("nosuchmode"); }
)");
    Mount();
    const std::string said = Read("/mp.cfg", MPMissionButtonHandler);
    // The empty first scope counts as a row as well, which is what lets row 0 show the defaults.
    ASSERT_EQ(MPMissionDesc::Multi_sNumMissions, 5);

    // No lines: deathmatch to 10 points in five minutes, pick-ups on, all editable, no bonus.
    const Row& plain = MPRow(0);
    EXPECT_EQ(plain.bonus, 255);
    EXPECT_EQ(plain.gameParam.mode, MM::kModeDeathmatch);
    EXPECT_EQ(plain.gameParam.scoreLimit, 10);
    EXPECT_EQ(plain.gameParam.teamPlay, 0);
    EXPECT_EQ(plain.gameParam.powerupsOn, 1);
    EXPECT_EQ(plain.gameParam.timeLimit, 300.0f);
    // For flags of 0 or 1 the sum reaches 4 just when all four are set.
    EXPECT_EQ(plain.gameParam.scoreLimitEditable + plain.gameParam.teamPlayEditable +
                  plain.gameParam.powerupsEditable + plain.gameParam.timeLimitEditable,
              4);
    EXPECT_EQ(plain.gameParam.customConfigs, 0);
    EXPECT_EQ(plain.gameParam.academy, 0);
    // The field is a bit mask of teams, so 255, all eight bits, admits any team.
    for (int c = 0; c < MM::kConfigs; ++c) EXPECT_EQ(plain.gameParam.configTeams[c], 255) << c;

    const Row& timed = MPRow(1);
    EXPECT_STREQ(timed.title, "Two Minutes");
    EXPECT_STREQ(timed.missionFile, "arena.wld");
    // The file gives minutes and the row keeps seconds: 2 * 60 = 120. The second argument, 0,
    // clears the editable flag checked next.
    EXPECT_EQ(timed.gameParam.timeLimit, 120.0f);
    EXPECT_EQ(timed.gameParam.timeLimitEditable, 0);
    EXPECT_EQ(timed.gameParam.mode, MM::kModeKing);

    const Row& race = MPRow(2);
    EXPECT_EQ(race.gameParam.mode, MM::kModeRace);
    EXPECT_EQ(race.gameParam.scoreLimit, 20);
    EXPECT_EQ(race.gameParam.scoreLimitEditable, 0);
    EXPECT_EQ(race.gameParam.teamPlay, 1);
    EXPECT_EQ(race.gameParam.teamPlayEditable, 1);
    // powerups() without arguments still writes the pair: on, and not editable. Compare teams(1,
    // 1), whose second argument leaves team play editable.
    EXPECT_EQ(race.gameParam.powerupsOn, 1);
    EXPECT_EQ(race.gameParam.powerupsEditable, 0);
    // One bonus line has two effects: the id goes into the row, and the count goes into the
    // registry under that id.
    EXPECT_EQ(race.bonus, 5);
    EXPECT_EQ(BonusManager::mBonusTable[5], 3); // the map unlocks after three bonus objectives
    EXPECT_STREQ(race.text2, "b");
    EXPECT_STREQ(race.text3, "c");

    const Row& academy = MPRow(3);
    EXPECT_EQ(academy.gameParam.mode, MM::kModeAcademy);
    EXPECT_EQ(academy.gameParam.academy, 1);
    // The file has no line for this flag; listing playerodf entries sets it, and they fill the
    // configuration slots in order.
    EXPECT_EQ(academy.gameParam.customConfigs, 1);
    EXPECT_STREQ(academy.gameParam.configNames[1], "tank_b");
    EXPECT_STREQ(academy.gameParam.configIcons[1], "b.tga");
    EXPECT_EQ(academy.gameParam.configTeams[0], 255); // any team
    // Team n is stored as bit n - 1, so team 2 gives 1 << 1 = 2. That the value equals the team
    // number is chance; team 8 gives 128 in the next test.
    EXPECT_EQ(academy.gameParam.configTeams[1], 2);   // team 2 only
    EXPECT_EQ(academy.gameParam.configTeams[2], 255); // not listed

    // A name of no mode keeps the mode, and says so.
    EXPECT_EQ(MPRow(4).gameParam.mode, MM::kModeConquest);
    // Multiplayer scopes have no name of their own, so reports number them from 1: row 4 is
    // "Mission 5".
    EXPECT_NE(said.find("\"MultiplayerButtons.cfg\": Mission 5: mode \"nosuchmode\""), std::string::npos)
        << said;
}

// Bad tables: the surplus is left out, long names are cut, a team outside 1 to 8 becomes any team,
// and each says so naming the file and the scope.
TEST_F(MissionTableTest, BadTablesAreMendedAndReported) {
    std::string sp17, mp31, odf13;
    // One scope more than a profile can track. Each cutscene number equals its scope's position,
    // so row 15 holding 16 proves that the first sixteen were kept in order.
    for (int i = 1; i <= 17; ++i)
        sp17 += "Mission(\"m" + std::to_string(i) + "\", \"drv\") { CutScene(" + std::to_string(i) + "); }\n";
    for (int i = 1; i <= 31; ++i) mp31 += "Mission() { title(\"t" + std::to_string(i) + "\"); }\n";
    odf13 = "Mission() {";
    // Twelve configurations fit, so "c12" must end up in slot 11 and "c13" must be the one
    // reported.
    for (int i = 1; i <= 13; ++i) odf13 += " playerodf(\"c" + std::to_string(i) + "\", \"i.tga\");";
    odf13 += " }\n";
    std::string items10;
    for (int i = 1; i <= 10; ++i)
        items10 +=
            "Item(\"movie\", \"film" + std::to_string(i) + "\") { bonus(" + std::to_string(i) + ", 1); }\n";
    // Longer than the 32-byte name fields and the 64-byte title, which keep 31 and 63 characters
    // beside the terminator.
    const std::string long40(40, 'n');
    const std::string long80(80, 't');

    struct Case {
        const char* what;
        std::string text;
        void (*handler)(FScope*);
        std::string said; // a part of what is reported
        // Some checks capture the long strings by reference; these are locals of the test and
        // outlive the loop that calls the checks.
        std::function<void()> check;
    };
    const Case cases[] = {
        {"17 campaign scopes", sp17, SPMissionButtonHandler,
         "\"MissionButtons.cfg\": Mission(\"m17\"): profiles keep 16 campaign missions",
         [] {
             EXPECT_EQ(gSPNumMissions, 16);
             EXPECT_EQ(gSPMissionDesc[15].cutscene, 16);
             // The refused scope must not write to the row behind the last one, even though the
             // array has room for 30.
             EXPECT_EQ(gSPMissionDesc[16].name[0], 0);
         }},
        {"31 maps", mp31, MPMissionButtonHandler,
         "\"MultiplayerButtons.cfg\": Mission 31: the table holds 30 maps",
         [] {
             EXPECT_EQ(MPMissionDesc::Multi_sNumMissions, 30);
             EXPECT_STREQ(MPRow(29).title, "t30");
         }},
        {"long campaign name", "Mission(\"" + long40 + "\", \"drv\") { }", SPMissionButtonHandler,
         "name \"" + long40 + "\" is cut to 31 characters",
         [&] {
             // A fatal failure here leaves just this lambda; the loop goes on with the remaining
             // cases.
             ASSERT_EQ(gSPNumMissions, 1);
             EXPECT_EQ(std::string(gSPMissionDesc[0].name), long40.substr(0, 31));
         }},
        {"long title and class",
         "Mission() { title(\"" + long80 + "\"); playerodf(\"" + long40 + "\", \"i.tga\"); }",
         MPMissionButtonHandler, "\"MultiplayerButtons.cfg\": Mission 1: title",
         [&] {
             EXPECT_EQ(std::string(MPRow(0).title), long80.substr(0, 63));
             EXPECT_EQ(std::string(MPRow(0).gameParam.configNames[0]), long40.substr(0, 31));
         }},
        {"teams 0 and 9",
         "Mission() { playerodf(\"a\", \"a.tga\", 0); playerodf(\"b\", \"b.tga\", 9); playerodf(\"c\", "
         "\"c.tga\", 8); }",
         MPMissionButtonHandler, "playerodf \"b\" names team 9, not 1 to 8",
         [] {
             EXPECT_EQ(MPRow(0).gameParam.configTeams[0], 255);
             EXPECT_EQ(MPRow(0).gameParam.configTeams[1], 255);
             // 1 << (8 - 1) = 128, the top bit of the mask.
             EXPECT_EQ(MPRow(0).gameParam.configTeams[2], 128);
         }},
        {"13 configurations", odf13, MPMissionButtonHandler, "playerodf \"c13\" is left out",
         [] { EXPECT_STREQ(MPRow(0).gameParam.configNames[11], "c12"); }},
        {"a campaign scope without its system", "Mission(\"lonely\") { }", SPMissionButtonHandler,
         "Mission(\"lonely\"): a mission needs a name and a system", [] { EXPECT_EQ(gSPNumMissions, 0); }},
        {"10 items", items10, BonusManager::BonusMatScopeHandler,
         "\"Bonus.cfg\": Item(\"movie\", \"film10\"): the list holds 9 items",
         [] {
             EXPECT_EQ(BonusManager::sNumBonusMats, 9);
             EXPECT_STREQ(BonusManager::sBonusMatList[8].name, "film9");
             EXPECT_EQ(BonusManager::mBonusTable[10], 255); // the refused item registers nothing
         }},
    };
    // All files go onto one disc before it is mounted. The counter restarts for the second loop,
    // so file n belongs to case n in both.
    int n = 0;
    for (const Case& c : cases) Put("bad" + std::to_string(n++) + ".cfg", c.text);
    Mount();
    n = 0;
    for (const Case& c : cases) {
        // Adds the case's name to failures below, including those raised inside its check.
        SCOPED_TRACE(c.what);
        // The cases share the global tables. Without this the sixteen rows of the first case would
        // still be there when the long campaign name expects exactly one.
        Reset();
        const std::string said = Read(("/bad" + std::to_string(n++) + ".cfg").c_str(), c.handler);
        // A substring is enough, since one text may cause several reports, such as the cut title
        // and the cut class name.
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        c.check();
    }
}

TEST_F(MissionTableTest, BonusItemsRegisterTheirCounts) {
    Put("Bonus.cfg", R"(
Item("jukebox", "song1") { bonus(5, 3); }
Item("Movie", "never") { bonus(0, 9); }
Item("sketchbook", "pages") { bonus(255); }
Item("something", "odd") { }
Other("unitviewer", "x") { bonus(6, 1); }
)");
    Mount();
    KedoFile::AddPath("/", false);
    BonusManager::mBonusTable[9] = 1; // Init starts afresh
    BonusManager::Init();
    ASSERT_EQ(BonusManager::sNumBonusMats, 4);
    // The kind word is matched whatever its case ("Movie" gives 4), and an unknown word still
    // makes an item, of kind 0. An item without a bonus line has id 0.
    const struct {
        const char* name;
        int id, kind;
    } items[] = {{"song1", 5, 2}, {"never", 0, 4}, {"pages", 255, 3}, {"odd", 0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(BonusManager::sBonusMatList[i].name, items[i].name) << i;
        EXPECT_EQ(BonusManager::sBonusMatList[i].bonusId, items[i].id) << i;
        EXPECT_EQ(BonusManager::sBonusMatList[i].kind, items[i].kind) << i;
    }
    // The whole table is compared, so entry 9 must have lost its earlier 1 and entry 6, named in
    // the Other scope, must be untouched.
    uint8_t expected[BonusManager::kIds];
    std::memset(expected, 255, sizeof expected);
    expected[5] = 3; // id 0 reads no count; 255 is no id; the other scope is no item
    EXPECT_EQ(std::memcmp(BonusManager::mBonusTable, expected, sizeof expected), 0);
}

// A profile as the registry sees it: its completed bonus objectives and its unlock bits.
struct FakeProfile {
    int completed = 0;
    uint32_t bits = 0;
    int CountAllCompletedBonuses() const { return completed; }
    // Ids above 32 are answered before the shift, which would be undefined from 32 bits on. Id 32
    // reads bit 31, which UnlockBonus below does not set.
    bool IsBonusUnlocked(uint8_t id) const { return id != 0 && (id > 32 || (bits >> (id - 1) & 1u)); }
    void UnlockBonus(uint8_t id) {
        if (id >= 1 && id <= 31) bits |= 1u << (id - 1);
    }
};

TEST_F(MissionTableTest, BonusesUnlockOnceTheirCountIsReached) {
    BonusManager::RegisterBonus(5, 3);
    BonusManager::RegisterBonus(7, 4);
    FakeProfile profile;
    profile.completed = 2;
    EXPECT_EQ(BonusManager::UnlockCompletedBonuses(&profile), 0);
    profile.completed = 3;
    EXPECT_EQ(BonusManager::UnlockCompletedBonuses(&profile), 1);
    // Id 5 sits in bit 5 - 1 = 4. Id 7 needs four objectives and stays locked at three.
    EXPECT_EQ(profile.bits, 1u << 4);
    EXPECT_EQ(BonusManager::UnlockCompletedBonuses(&profile), 0); // once
    profile.completed = 48;                                       // every id left at 255 stays locked
    // 48 is the most a real profile can reach, 16 missions with three objectives each, and is
    // still below 255. Only id 7 is new here, hence 1.
    EXPECT_EQ(BonusManager::UnlockCompletedBonuses(&profile), 1);
    EXPECT_EQ(profile.bits, (1u << 4) | (1u << 6));
    // The type is spelled out because a template argument cannot be deduced from nullptr.
    EXPECT_EQ(BonusManager::UnlockCompletedBonuses<FakeProfile>(nullptr), 0);
}

TEST_F(MissionTableTest, RegisterBonusTakesOnlyIdsOneTo31) {
    uint8_t before[BonusManager::kIds];
    std::memcpy(before, BonusManager::mBonusTable, sizeof before);
    BonusManager::RegisterBonus(0, 2);
    BonusManager::RegisterBonus(32, 2);
    BonusManager::RegisterBonus(255, 2);
    // Comparing every entry also catches a refused id that was folded onto a valid one instead of
    // being dropped.
    EXPECT_EQ(std::memcmp(BonusManager::mBonusTable, before, sizeof before), 0);
    // The highest id accepted, matching the highest one a profile's UnlockBonus can record.
    BonusManager::RegisterBonus(31, 2);
    EXPECT_EQ(BonusManager::mBonusTable[31], 2);
}

} // namespace
