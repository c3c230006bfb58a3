/*
 * Checks the saved player record from outside: its byte layout and CRC, the defaults of a fresh
 * profile, the totals and unlocks that follow a mission, and the rules for the current slot. Tests
 * build a record by hand or with InitProfile, change it through one call, and compare fields,
 * mostly ending with CRCHolds to see that the call stored a matching CRC. The code under test
 * reads global shell settings, mission counts and the mono flag, so the fixture sets these before
 * each test and clears shell state after it.
 */
#include "game/shell/PlayerProfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "game/shell/BonusManager.h"
#include "game/shell/IFSPauseStat.h"
#include "game/shell/ShellState.h"

namespace {

// The statistics record's fields as the mission screens hand them over.
struct Statistics {
    float time;
    int shots, spare, kills, structureKills;
};

std::vector<uint8_t> ReadHex(const char* path) {
    std::ifstream in(path);
    std::vector<uint8_t> bytes;
    // Reading stops at the end of the file or at the first token that is not hexadecimal. A file
    // that cannot be opened gives an empty vector, which the caller has to check for.
    unsigned value = 0;
    while (in >> std::hex >> value) bytes.push_back(uint8_t(value));
    return bytes;
}

// The record the golden file holds, built field by field.
PlayerProfile::tProfile Ace() {
    // Zeroes everything first, so that fields not set below have a known value in the byte
    // comparison and in the CRC.
    PlayerProfile::tProfile p = {};
    p.name[0] = 'A', p.name[1] = 'C', p.name[2] = 'E';
    p.gameOpt = {1, 0, 1, 1, 4, 1};
    p.soundOpt = {9, 7, 5, 2};
    p.curMission = 3;
    p.curMap = 12;
    // The two bytes of each 16-bit count differ, so a swapped byte order cannot pass unnoticed.
    p.missions[0] = {1, 5, 6, 0, 0x0102, 0x0304};
    p.missions[15] = {1, 2, 4, 0, 65535, 7};
    p.totalTime = 1234.5f;
    p.totalShots = 0x11223344;
    p.totalKills = 77;
    p.totalBuildings = 0x00ABCDEF;
    p.bonusBits = 0x80000001;
    // Has to come last: a field changed after this no longer matches the stored CRC.
    p.StoreCRC();
    return p;
}

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        gShellSettings = ShellSettings{};
        // Three different volumes, so that a test sees when music, effects and voice are mixed up.
        gShellSettings.mDefaultVolume[0] = 8;
        gShellSettings.mDefaultVolume[1] = 10;
        gShellSettings.mDefaultVolume[2] = 12;
        gSPNumMissions = 16;
        PlayerProfile::SetConsoleMono(false);
    }
    void TearDown() override {
        gShellSettings = ShellSettings{};
        ClearMissionTables();
        PlayerProfile::SetConsoleMono(false);
    }
};

} // namespace

TEST_F(ProfileTest, RecordIsBigEndianAtFixedOffsetsWithItsCrc) {
    const std::vector<uint8_t> golden = ReadHex("game/shell/testdata/profile_ace.hex");
    // An assertion rather than an expectation, because Decode below reads from this buffer and
    // must not run on an empty one.
    ASSERT_EQ(golden.size(), 304u);
    const PlayerProfile::tProfile ace = Ace();
    EXPECT_EQ(ace.crc, 0xD395D71Bu); // CRC-32/BZIP2 of the golden bytes 0 to 299
    uint8_t bytes[PlayerProfile::kRecordBytes];
    PlayerProfile::Encode(ace, bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 304), golden);
    PlayerProfile::tProfile back = {};
    PlayerProfile::Decode(golden.data(), back);
    // Compares the whole struct in memory, which works because both records started zeroed.
    EXPECT_EQ(std::memcmp(&back, &ace, sizeof ace), 0);
    EXPECT_TRUE(back.CRCHolds());
    // One more kill without StoreCRC is enough to make the check fail.
    back.totalKills += 1;
    EXPECT_FALSE(back.CRCHolds());
}

TEST_F(ProfileTest, FreshProfileHasDefaultOptionsAndTheFirstMission) {
    // Thirteen letters: the tenth is the N at index 9, and the T after it gives way to the
    // terminator.
    const uint16_t name[] = {'L', 'O', 'N', 'G', 'E', 'R', 'T', 'H', 'A', 'N', 'T', 'E', 'N', 0};
    PlayerProfile::tProfile p = {};
    p.gameOpt.difficulty = 4; // the shell view is not current in a test: kept
    p.InitProfile(name);
    // Gathers the options in one array so that a single comparison covers all six.
    const uint8_t options[] = {p.gameOpt.crossHair,  p.gameOpt.rumble,     p.gameOpt.subtitles,
                               p.gameOpt.wideScreen, p.gameOpt.difficulty, p.gameOpt.cameraMode};
    const uint8_t expected[] = {1, 1, 1, 0, 4, 0};
    EXPECT_EQ(std::memcmp(options, expected, 6), 0);
    EXPECT_EQ(p.soundOpt.music, 8);
    EXPECT_EQ(p.soundOpt.effects, 10);
    EXPECT_EQ(p.soundOpt.voice, 12);
    EXPECT_EQ(p.soundOpt.mode, 1);
    EXPECT_EQ(p.name[9], 'N');
    EXPECT_EQ(p.name[10], 0); // ten characters kept
    EXPECT_EQ(p.missions[0].unlocked, 1);
    for (int m = 1; m < PlayerProfile::kMissions; ++m) EXPECT_EQ(p.missions[m].unlocked, 0) << m;
    EXPECT_NE(p.crc, 0u);
    EXPECT_TRUE(p.CRCHolds());
}

TEST_F(ProfileTest, NoProfileChosenGivesARecordOfDefaultOptions) {
    // With no slot chosen the caller still gets a usable record, but one outside the slot array,
    // so writing to it changes no profile.
    gShellSettings.mCurProfile = PlayerProfile::kNoSlot;
    PlayerProfile::tProfile* p = PlayerProfile::GetCurProfile();
    ASSERT_NE(p, nullptr);
    for (const auto& slot : gShellSettings.mProfiles) EXPECT_NE(p, &slot);
    EXPECT_EQ(p->gameOpt.crossHair, 1);
    EXPECT_EQ(p->gameOpt.difficulty, 2);
    EXPECT_EQ(p->gameOpt.cameraMode, 0);
    EXPECT_EQ(p->soundOpt.music, 8);
    // An index that is neither a slot nor kNoSlot gets null, not the default record.
    gShellSettings.mCurProfile = 6;
    EXPECT_EQ(PlayerProfile::GetCurProfile(), nullptr);
    gShellSettings.mCurProfile = 2;
    EXPECT_EQ(PlayerProfile::GetCurProfile(), &gShellSettings.mProfiles[2]);
}

TEST_F(ProfileTest, MissionStatsCountWinsLossesAndUnlocks) {
    struct Case {
        const char* what;
        uint8_t mission;
        bool won;
        uint8_t bonus;
        uint16_t plays, wins;
        uint8_t wonOn, bonusBits;
        bool nextUnlocked;
    };
    // The mission starts with wonOn 1 and bonus 2, and a win adds bits to both: difficulty 4 gives
    // 4 | 1 = 5, and bonus 5 gives 5 | 2 = 7. The zeros in the lost row are not compared, since a
    // loss must leave the starting values.
    const Case cases[] = {
        {"lost", 3, false, 7, 1, 0, 0, 0, false},
        {"won", 3, true, 5, 1, 1, 4 | 1, 5 | 2, true},
        {"last row won", 15, true, 1, 1, 1, 4 | 1, 1 | 2, false},
    };
    for (const Case& c : cases) {
        PlayerProfile::tProfile p = {};
        p.InitProfile(nullptr);
        p.gameOpt.difficulty = 4;
        p.curMission = c.mission;
        p.missions[c.mission].wonOn = 1;
        p.missions[c.mission].bonus = 2;
        // In field order: 2.5 time, 10 shots, 1 spare, 3 kills, 2 structures. The totals below
        // grow by these for a loss as well as a win.
        const Statistics stats{2.5f, 10, 1, 3, 2};
        p.UpdateMissionStats(stats, c.won, c.bonus);
        const PlayerProfile::tMissionStats& s = p.missions[c.mission];
        EXPECT_EQ(s.plays, c.plays) << c.what;
        EXPECT_EQ(s.wins, c.wins) << c.what;
        EXPECT_EQ(s.wonOn, c.won ? c.wonOn : 1) << c.what;
        EXPECT_EQ(s.bonus, c.won ? c.bonusBits : 2) << c.what;
        // The last mission has no row after it to look at.
        if (c.mission + 1 < PlayerProfile::kMissions) {
            EXPECT_EQ(p.missions[c.mission + 1].unlocked, c.nextUnlocked) << c.what;
        }
        EXPECT_FLOAT_EQ(p.totalTime, 2.5f) << c.what;
        EXPECT_EQ(p.totalShots, 10u) << c.what;
        EXPECT_EQ(p.totalSpare, 1u) << c.what;
        EXPECT_EQ(p.totalKills, 3u) << c.what;
        EXPECT_EQ(p.totalBuildings, 2u) << c.what;
        EXPECT_TRUE(p.CRCHolds()) << c.what;
    }
}

// A won mission's bonus objectives unlock what their count reaches, once, and the mission status
// screen's bonus line gets how many; a lost mission unlocks nothing.
TEST_F(ProfileTest, WonMissionsUnlockBonusesThroughTheRegistry) {
    // Takes every bonus out of reach first, so that only the one registered here, number 5 at a
    // count of 3, can unlock.
    std::memset(BonusManager::mBonusTable, BonusManager::kNeverByCount, sizeof BonusManager::mBonusTable);
    BonusManager::RegisterBonus(5, 3);
    PlayerProfile::tProfile p = {};
    p.InitProfile(nullptr);
    p.missions[0].wins = 1;
    p.missions[0].bonus = 3; // two completed on a won mission
    p.curMission = 1;
    const Statistics stats{};
    // A value no step here produces, so the 1 expected later must come from the won mission.
    IFSPauseStat::SetBonusText(9);
    p.UpdateMissionStats(stats, false, 7);
    EXPECT_FALSE(p.IsBonusUnlocked(5));
    // Mission 0 gives two objectives and this win one, and 2 + 1 reaches the registered 3.
    p.UpdateMissionStats(stats, true, 1); // the third
    EXPECT_TRUE(p.IsBonusUnlocked(5));
    EXPECT_EQ(IFSPauseStat::sBonusCount, 1);
    EXPECT_TRUE(p.CRCHolds());
    // The count is still 3 and the bonus is already held, so the number of new ones is 0.
    p.UpdateMissionStats(stats, true, 1);
    EXPECT_EQ(IFSPauseStat::sBonusCount, 0);
    std::memset(BonusManager::mBonusTable, BonusManager::kNeverByCount, sizeof BonusManager::mBonusTable);
}

TEST_F(ProfileTest, MonoConsoleTakesModeZeroWithoutANewCrc) {
    gShellSettings.mProfiles[1].InitProfile(nullptr);
    gShellSettings.mProfiles[1].soundOpt.mode = 2;
    gShellSettings.mProfiles[1].StoreCRC();
    PlayerProfile::SetConsoleMono(true);
    // The mode changes from 2 to 0, yet the call returns false.
    EXPECT_FALSE(PlayerProfile::SetCurProfile(1));
    EXPECT_EQ(gShellSettings.mProfiles[1].soundOpt.mode, 0);
    EXPECT_EQ(PlayerProfile::GetCurProfileIndex(), 1);
    PlayerProfile::SetConsoleMono(false);
    gShellSettings.mProfiles[1].soundOpt.mode = 0;
    gShellSettings.mProfiles[1].StoreCRC();
    EXPECT_FALSE(PlayerProfile::SetCurProfile(1)); // stereo makes mode 0 into 1, again uncounted
    EXPECT_EQ(gShellSettings.mProfiles[1].soundOpt.mode, 1);
    // Choosing no slot is refused here and leaves slot 1 current.
    EXPECT_FALSE(PlayerProfile::SetCurProfile(PlayerProfile::kNoSlot));
    EXPECT_EQ(PlayerProfile::GetCurProfileIndex(), 1);
}

TEST_F(ProfileTest, BonusBitsAndCounts) {
    PlayerProfile::tProfile p = {};
    EXPECT_FALSE(p.IsBonusUnlocked(0));
    // Number 255 counts as unlocked even in an empty record.
    EXPECT_TRUE(p.IsBonusUnlocked(255));
    EXPECT_FALSE(p.IsBonusUnlocked(32));
    // Valid numbers are 1 to 31; 0 and 32 must leave the bits alone.
    p.UnlockBonus(32);
    p.UnlockBonus(0);
    EXPECT_EQ(p.bonusBits, 0u);
    p.UnlockBonus(31);
    p.UnlockBonus(1);
    // Bonus n uses bit n - 1: number 31 sets 0x40000000 and number 1 sets 0x00000001.
    EXPECT_EQ(p.bonusBits, 0x40000001u);
    EXPECT_TRUE(p.IsBonusUnlocked(31));
    p.missions[0] = {1, 7, 2, 0, 1, 1};
    p.missions[1] = {1, 3, 0, 0, 4, 0}; // never won: its bonus objectives do not count
    // The count for one mission takes its bits as they are, 3 giving two. The overall count skips
    // the mission without a win, leaving the three bits of 7.
    EXPECT_EQ(p.CountCompletedBonuses(1), 2);
    EXPECT_EQ(p.CountAllCompletedBonuses(), 3);
}

TEST_F(ProfileTest, ResetAllEmptiesEverySlot) {
    // Fills the slots first, as a fresh profile has mission 0 unlocked and the reset has to undo
    // that.
    for (auto& p : gShellSettings.mProfiles) p.InitProfile(nullptr);
    gShellSettings.mCurProfile = 3;
    PlayerProfile::ResetAllProfiles();
    for (const auto& p : gShellSettings.mProfiles) {
        EXPECT_FALSE(p.InUse());
        EXPECT_EQ(p.missions[0].unlocked, 0);
    }
    EXPECT_EQ(gShellSettings.mCurProfile, PlayerProfile::kNoSlot);
}
