/*
 * Checks the multiplayer records through the manager's public static fields and methods. Since
 * that state is shared by the whole process, a fixture puts it back to known values before and
 * after each test. Several tests walk a table of cases, writing states straight into the slots and
 * comparing what the queries derive from them. Others drive the join, restart and full clear paths
 * and look at which fields survive. The visibility hook is replaced by a recorder where its calls
 * matter.
 */
#include "game/multiplayer/MultiplayerManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using MM = MultiplayerManager;

// Tests that set other static fields of the manager must restore them here or in Reset, or they
// leak into the next test.
class MultiplayerRecords : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        // The hook is dropped first, so that no recorder outlives the test that installed it.
        MM::sSetUnitVisible = nullptr;
        Reset();
    }
    // The order matters. Default parameters and a lowered restart flag come before
    // ClearPlayerData, so that it does a full clear without team play. The game state is set
    // separately because a full clear does not touch it.
    static void Reset() {
        MM::gameParam = MM::tMPGameParam{};
        MM::mResettingMission = 0;
        MM::mNumPlayerODFs = 0;
        for (uint8_t& mask : MM::PLAYER_CONFIG_TEAM) mask = MM::kAnyTeam;
        MM::ClearPlayerData();
        MM::Enable(false);
        MM::mGameState = MM::kGamePlaying;
    }
    static std::u16string Name(int player) { return MM::players[player].name; }
};

// Teams by mode: one team in the academy mode whatever is asked; one's own without team play;
// with team play, -1 alternates blue and red in the order the players join, other values stay.
TEST_F(MultiplayerRecords, AddPlayerChoosesTeamsByMode) {
    struct Case {
        const char* what;
        int mode, teamPlay;
        int asked[4];
        int teams[4];
    };
    // In the second row the third player asks for -1 when two have already joined, so 2 % 2 + 1
    // gives team 1. The academy row has team play on as well, to show that the mode is tested
    // first.
    const Case cases[] = {
        {"team play, any team", 0, 1, {-1, -1, -1, -1}, {1, 2, 1, 2}},
        {"team play, asked teams", 0, 1, {2, 2, -1, 1}, {2, 2, 1, 1}},
        {"academy mode", 3, 1, {-1, 2, 4, -1}, {1, 1, 1, 1}},
        {"every player for himself", 0, 0, {-1, 2, 2, 2}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // Each case needs playerCount back at 0, or the alternation would start from the previous
        // case's count.
        Reset();
        MM::gameParam.mode = int8_t(c.mode);
        MM::gameParam.teamPlay = int8_t(c.teamPlay);
        for (int i = 0; i < 4; ++i) MM::AddPlayer(i, 0, u"P", c.asked[i], false, false, true);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(MM::players[i].team, c.teams[i]) << c.what << " slot " << i;
        EXPECT_EQ(MM::playerCount, 4) << c.what;
    }
}

TEST_F(MultiplayerRecords, AddPlayerFillsTheSlot) {
    // The slot is made dirty beforehand, so the zeros expected below can only come from AddPlayer.
    MM::players[2].totalOffenseTime = MM::players[2].invisibleTime = MM::players[2].quadDamageTime = 3.0f;
    MM::players[2].stateTimer = -4.0f;
    // 22 letters are passed; the first 15 fit beside the terminator in the 16 elements.
    MM::AddPlayer(2, 3, u"ABCDEFGHIJKLMNOPQRSTUV", -1, true, false, true);
    const MM::MultiPlayerPlayerInfo& p = MM::players[2];
    EXPECT_EQ(p.state, MM::kStateJoined);
    EXPECT_EQ(p.config, 3);
    EXPECT_EQ(Name(2), u"ABCDEFGHIJKLMNO"); // cut to the record's 15 characters
    EXPECT_EQ(p.stateTimer, 0.0f);
    EXPECT_EQ(p.totalOffenseTime + p.invisibleTime + p.quadDamageTime, 0.0f);
    EXPECT_EQ(p.inGame, 1);
    EXPECT_EQ(p.cockpitView, 1);
    EXPECT_EQ(p.rumble, 0);
    EXPECT_EQ(p.crossHair, 1);
    // Slots that do not exist change nothing.
    MM::AddPlayer(4, 0, u"X", 1, false, false, false);
    // Neither call may raise the count, which stays at 1 from the join of slot 2.
    MM::AddPlayer(-1, 0, u"X", 1, false, false, false);
    EXPECT_EQ(MM::playerCount, 1);
}

// Outside a match, and for slots that do not exist, the queries answer "none".
TEST_F(MultiplayerRecords, TeamAndTotalOffenseOutsideAMatch) {
    for (int i = 0; i < 4; ++i) {
        MM::AddPlayer(i, 0, u"P", -1, false, false, false);
        // The seconds are added while multiplayer is off. They are stored all the same, which the
        // 3.5 further down relies on.
        MM::SetTotalOffense(i, 2.5f);
    }
    // The range runs one past both ends of the slots, so valid and invalid indices give the same
    // answer while multiplayer is off.
    for (int i = -1; i <= 4; ++i) {
        EXPECT_EQ(MM::GetPlayerTeam(i), -1) << i;
        EXPECT_EQ(MM::GetTotalOffense(i), -1.0f) << i;
    }
    MM::Enable(true);
    for (int i : {-1, 4}) {
        EXPECT_EQ(MM::GetPlayerTeam(i), -1) << i;
        EXPECT_EQ(MM::GetTotalOffense(i), -1.0f) << i;
    }
    MM::SetTotalOffense(1, 1.0f); // adds
    // 2.5 from the loop plus 1.0.
    EXPECT_EQ(MM::GetTotalOffense(1), 3.5f);
    // Without team play the -1 asked for is ignored, and slot 3 gets team 3 + 1.
    EXPECT_EQ(MM::GetPlayerTeam(3), 4);
    MM::SetTotalOffense(7, 1.0f); // ignored
}

// A restart keeps the players, their names, teams and vehicles; they choose again.
TEST_F(MultiplayerRecords, RestartKeepsThePlayers) {
    MM::gameParam.teamPlay = 1;
    MM::AddPlayer(0, 2, u"ACE", 2, false, false, false);
    MM::AddPlayer(2, 1, u"BOB", 1, false, false, false);
    // The two players are left in different states, alive and dead, to show that both go back to
    // choosing.
    MM::players[0].state = MM::kStateAlive;
    MM::players[0].score = MM::players[0].prevScore = 7;
    MM::players[0].sequence = 40;
    MM::players[2].state = MM::kStateDead;
    MM::mGladiatorMode = 1;
    MM::scoreChangeTimer = 3.0f;

    MM::ResettingMission();
    // This call takes the restart path and lowers the flag itself, which is checked below.
    MM::ClearPlayerData();
    EXPECT_EQ(Name(0), u"ACE");
    EXPECT_EQ(Name(2), u"BOB");
    EXPECT_EQ(MM::players[0].team, 2);
    EXPECT_EQ(MM::players[2].team, 1);
    EXPECT_EQ(MM::players[0].config, 2);
    EXPECT_EQ(MM::players[2].config, 1);
    EXPECT_EQ(MM::players[0].state, MM::kStateChoosingTeam);
    EXPECT_EQ(MM::players[2].state, MM::kStateChoosingTeam);
    // Slots that were empty before the restart stay empty; it adds no players.
    EXPECT_EQ(MM::players[1].state, MM::kStateEmpty);
    EXPECT_EQ(MM::players[3].state, MM::kStateEmpty);
    EXPECT_EQ(MM::players[0].score + MM::players[0].prevScore, 0);
    EXPECT_EQ(MM::players[0].sequence, 0u);
    EXPECT_EQ(MM::players[0].inGame, 0);
    EXPECT_EQ(MM::playerCount, 2);
    EXPECT_EQ(MM::mGameState, MM::kGameWaiting);
    EXPECT_EQ(MM::mResettingMission, 0);
    EXPECT_EQ(MM::mGladiatorMode, 0);
    EXPECT_EQ(MM::scoreChangeTimer, 0.0f);

    // Without team play they go to the vehicle choice; the academy mode puts them on team 1.
    MM::gameParam.teamPlay = 0;
    MM::gameParam.mode = MM::kModeAcademy;
    MM::ResettingMission();
    MM::ClearPlayerData();
    EXPECT_EQ(MM::players[0].state, MM::kStateChoosingVehicle);
    // Player 0 was on team 2 until now, so the 1 shows that the restart moved him.
    EXPECT_EQ(MM::players[0].team, 1);
    EXPECT_EQ(MM::players[1].state, MM::kStateEmpty);

    // A full clear forgets them.
    MM::ClearPlayerData();
    // ResettingMission was not called before this clear, so it takes the full path and each slot
    // returns to its own team.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(MM::players[i].state, MM::kStateEmpty) << i;
        EXPECT_EQ(MM::players[i].team, i + 1) << i;
    }
    // Only the loss of the old name is checked, because the new text comes from the string
    // formatter.
    EXPECT_NE(Name(0), u"ACE");
    EXPECT_EQ(MM::playerCount, 0);
}

// With team play a full clear gives each slot the first configuration its team may use.
TEST_F(MultiplayerRecords, ClearGivesEachTeamItsFirstConfiguration) {
    MM::gameParam.teamPlay = 1;
    // The search stops after three rows, so the fourth mask, which would admit any team, is not
    // reached.
    MM::mNumPlayerODFs = 3;
    // Bit i stands for slot i: 0x2 has bit 1 set, so row 1 is the first that slot 1 may use.
    const uint8_t masks[] = {0x1, 0x2, 0x4, 0xFF};
    std::memcpy(MM::PLAYER_CONFIG_TEAM, masks, sizeof masks);
    MM::ClearPlayerData();
    // Slot 3 (bit 3) finds none among the three classes found, and takes 0.
    const int expected[4] = {0, 1, 2, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(MM::players[i].config, expected[i]) << i;
}

TEST_F(MultiplayerRecords, NumberOfPlayersAndScreens) {
    struct Case {
        const char* what;
        int mode, academy, gladiator, count;
        int states[4];
        int inGame[4];
        int screens, live;
    };
    // In the first row the empty slot and the eliminated player are taken from 4, which leaves 2
    // screens. The gladiator row has the same slots but keeps the eliminated player, whose inGame
    // is 1, and so gives 3. With nobody left the count is held at 1. In the fourth row four are
    // alive but only 2 joined, so 2 is the limit. The last two rows return playerCount without
    // looking at the slots.
    const Case cases[] = {
        {"mode 3: alive, empty, alive, out", 3, 0, 0, 4, {5, 0, 5, 1}, {1, 0, 1, 1}, 2, 2},
        {"mode 3: nobody left", 3, 0, 0, 4, {0, 1, 1, 0}, {0, 1, 1, 0}, 1, 0},
        {"mode 3: gladiator round keeps its players' screens", 3, 0, 1, 4, {5, 0, 5, 1}, {1, 0, 1, 1}, 3, 2},
        {"mode 3: never more than joined", 3, 0, 0, 2, {5, 5, 5, 5}, {1, 1, 1, 1}, 2, 4},
        {"mode 3 shared screen", 3, 1, 0, 3, {5, 0, 5, 1}, {1, 0, 1, 1}, 3, 2},
        {"deathmatch", 0, 0, 0, 3, {5, 0, 0, 0}, {1, 0, 0, 0}, 3, 1},
    };
    // Each case writes all the fields that the two counts read, so no reset is needed in between.
    for (const Case& c : cases) {
        MM::gameParam.mode = int8_t(c.mode);
        MM::gameParam.academy = uint8_t(c.academy);
        MM::mGladiatorMode = uint8_t(c.gladiator);
        MM::playerCount = c.count;
        for (int i = 0; i < 4; ++i) {
            MM::players[i].state = c.states[i];
            MM::players[i].inGame = uint8_t(c.inGame[i]);
        }
        EXPECT_EQ(MM::GetNumPlayers(), c.screens) << c.what;
        EXPECT_EQ(MM::GetNumLivePlayers(), c.live) << c.what;
    }
}

TEST_F(MultiplayerRecords, IsPlayingCountsTheOutOnlyOnTheSharedScreen) {
    // Empty, out, joined and won: only the second gives a different answer on the shared screen.
    const int states[4] = {0, 1, 2, 8};
    for (int i = 0; i < 4; ++i) MM::players[i].state = states[i];
    const bool apart[4] = {false, false, true, true};
    const bool shared[4] = {false, true, true, true};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(MM::IsPlaying(i), apart[i]) << i;
    // The flag alone decides; the mode is still deathmatch here.
    MM::gameParam.academy = 1;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(MM::IsPlaying(i), shared[i]) << i;
    EXPECT_FALSE(MM::IsPlaying(4));
    EXPECT_FALSE(MM::IsPlaying(-1));
}

// A shot fired by a unit since replaced still belongs to its player; no owner is nobody's.
TEST_F(MultiplayerRecords, PlayerBySequenceNumber) {
    MM::players[1].sequence = 30;
    MM::players[1].prevSequence = 12;
    // Number 12 is player 1's previous unit and player 3's current one. The lower slot is found
    // first, so the answer is 1.
    MM::players[3].sequence = 12;
    EXPECT_EQ(MM::GetPlayerIDBySequenceNumber(12), 1);
    EXPECT_EQ(MM::GetPlayerIDBySequenceNumber(30), 1);
    EXPECT_EQ(MM::GetPlayerIDBySequenceNumber(31), -1);
    EXPECT_EQ(MM::GetPlayerIDBySequenceNumber(0), -1); // the empty slots hold 0
}

// The recorder's storage is a function-local static because the hook is a plain function pointer,
// and a lambda that captures cannot be converted to one.
std::vector<std::pair<int, bool>>& Shown() {
    static std::vector<std::pair<int, bool>> shown;
    return shown;
}

TEST_F(MultiplayerRecords, JoiningShowsTheUnitAndInvisibilityHidesIt) {
    // The list lives as long as the process, so entries from an earlier run of the test must go.
    Shown().clear();
    MM::sSetUnitVisible = [](int player, bool visible) { Shown().emplace_back(player, visible); };
    MM::AddPlayer(1, 0, u"P", -1, false, false, false);
    MM::SetInvisible(1, 4.0f);
    MM::SetInvisible(1, 2.0f);
    // Slot 9 does not exist, so the hook must not be called for it: three calls are expected, not
    // four.
    MM::SetInvisible(9, 2.0f);
    EXPECT_EQ(Shown(), (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {1, false}}));
    // The times add up, 4 + 2, although the unit was already hidden at the second call.
    EXPECT_EQ(MM::players[1].invisibleTime, 6.0f);
    MM::SetQuadDamage(1, 1.5f);
    MM::SetQuadDamage(1, 1.5f);
    EXPECT_EQ(MM::players[1].quadDamageTime, 3.0f);
}

TEST_F(MultiplayerRecords, ParametersAreCopiedWhole) {
    MM::tMPGameParam param;
    // The fill reaches the padding bytes too, so the comparison below fails if the copy goes
    // member by member and skips them.
    std::memset(static_cast<void*>(&param), 0x5A, sizeof param);
    param.timeLimit = 90.0f;
    MM::SetGameParameters(&param);
    EXPECT_EQ(std::memcmp(&MM::gameParam, &param, sizeof param), 0);
    // The mode is the first byte of the record, and 0x5A fits a signed byte as a positive value.
    EXPECT_EQ(MM::GetGameMode(), 0x5A);
}

TEST_F(MultiplayerRecords, NamesColoursAndDefaults) {
    EXPECT_STREQ(MM::GetModeNameString(2), "multiplayer.types.king.name");
    // 6 is the last mode, so 7 and -1 test both sides of the range.
    EXPECT_STREQ(MM::GetModeNameString(6), "multiplayer.types.forcepoint.name");
    EXPECT_STREQ(MM::GetModeNameString(7), "");
    EXPECT_STREQ(MM::GetModeNameString(-1), "");
    EXPECT_STREQ(MM::GetDefaultConfigIconName(4), "QOR_tank_fighter_icon.tga");
    // Row 5 exists but has no text, while 12 is past the table; both give an empty string.
    EXPECT_STREQ(MM::GetDefaultConfigIconName(5), "");
    EXPECT_STREQ(MM::GetDefaultConfigIconName(12), "");
    const KedoColor red = MM::TEAM_COLORS[2];
    EXPECT_EQ(red.r + red.g + red.b, 255);
    EXPECT_EQ(MM::TEAM_COLORS[1].g, 255);
    EXPECT_EQ(MM::TEAM_COLORS[1].r, 0);
    const MM::tMPGameParam fresh;
    // The last element is read because a shorter initialiser list would leave it at 0.
    EXPECT_EQ(fresh.configTeams[11], 255);
    EXPECT_EQ(fresh.timeLimit, 300.0f);
}

} // namespace
