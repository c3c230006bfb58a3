// Checkpoints: the player's state and script values kept across a restart of the mission.
#include "engine/core/KedoTime.h"
#include "game/missions/MissionWorld_test.h"
#include "game/shell/ShellState.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace missiontest;

namespace {

// Player statistics as the main loop keeps them: five words per player.
uint32_t gRecord[MissionUtility::kStatisticsWords];

class CheckpointTest : public MissionWorldTest {
protected:
    void SetUp() override {
        MissionWorldTest::SetUp();
        gShellSettings.mCheckpoint = MissionCheckpoint{};
        std::memset(gRecord, 0, sizeof gRecord);
        MissionUtility::sGetStatistics = [](int player, uint32_t(&out)[MissionUtility::kStatisticsWords]) {
            if (player != 0) return false;
            std::memcpy(out, gRecord, sizeof out);
            return true;
        };
        MissionUtility::sSetStatistics = [](int player,
                                            const uint32_t(&in)[MissionUtility::kStatisticsWords]) {
            if (player == 0) std::memcpy(gRecord, in, sizeof gRecord);
        };
    }
    void TearDown() override {
        MissionUtility::sGetStatistics = nullptr;
        MissionUtility::sSetStatistics = nullptr;
        gShellSettings.mCheckpoint = MissionCheckpoint{};
        MissionWorldTest::TearDown();
    }
    // Player 0's unit, with its hull, shield and ammunition.
    StatusData* Player(float hull) {
        const int h = Unit("tank");
        gameSimWorld->SetPlayer(Object(h), 0);
        StatusData* status = StatusData::Get(Object(h));
        status->hull = hull;
        status->shield = 3.0f;
        status->ammo[0] = 11.0f;
        status->ammo[2] = 13.0f;
        return status;
    }
    static void SetClock(float seconds) { std::memcpy(&gRecord[0], &seconds, 4); }
};

TEST_F(CheckpointTest, SavedValuesComeBackAfterARestart) {
    Player(40.0f);
    SetClock(95.5f);
    gRecord[3] = 6; // kills
    MissionUtility::MidMissionSavePlayer(3);
    MissionUtility::MidMissionSave(true);
    MissionUtility::MidMissionSave(7);
    MissionUtility::MidMissionSave(2.5f);

    // The restart: a new world, a fresh unit whose class gives a full hull, statistics from zero.
    gameSimWorld->SetPlayer(nullptr, 0);
    std::memset(gRecord, 0, sizeof gRecord);
    StatusData* status = Player(100.0f);
    status->shield = 0.0f;

    EXPECT_EQ(MissionUtility::MidMissionGetSavePoint(), 3);
    MissionUtility::MidMissionLoadPlayer();
    bool b = false;
    int i = 0;
    float f = 0.0f;
    EXPECT_TRUE(MissionUtility::MidMissionLoad(b));
    EXPECT_TRUE(MissionUtility::MidMissionLoad(i));
    EXPECT_TRUE(MissionUtility::MidMissionLoad(f));
    EXPECT_TRUE(b);
    EXPECT_EQ(i, 7);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_FALSE(MissionUtility::MidMissionLoad(i));
    EXPECT_EQ(i, 7);
    // The hull is the saved one, past the class's own; the maximum stays the class's.
    EXPECT_FLOAT_EQ(status->hull, 40.0f);
    EXPECT_FLOAT_EQ(status->maxHull, 100.0f);
    EXPECT_FLOAT_EQ(status->shield, 3.0f);
    EXPECT_FLOAT_EQ(status->ammo[2], 13.0f);
    EXPECT_EQ(gRecord[3], 6u);
    // The clock goes on from the saved mission time.
    EXPECT_EQ(KedoTime::GetTimeMs(), 95500u);
    // A second restart from the same checkpoint reads the values again.
    MissionUtility::MidMissionLoadPlayer();
    EXPECT_TRUE(MissionUtility::MidMissionLoad(b));
}

TEST_F(CheckpointTest, ANewCheckpointDiscardsWhatWasSavedBefore) {
    Player(10.0f);
    MissionUtility::MidMissionSavePlayer(1);
    MissionUtility::MidMissionSave(1);
    MissionUtility::MidMissionSave(2);
    MissionUtility::MidMissionSavePlayer(2);
    MissionUtility::MidMissionSave(9);
    MissionUtility::MidMissionLoadPlayer();
    int value = 0;
    EXPECT_TRUE(MissionUtility::MidMissionLoad(value));
    EXPECT_EQ(value, 9);
    EXPECT_FALSE(MissionUtility::MidMissionLoad(value));
    EXPECT_EQ(MissionUtility::MidMissionGetSavePoint(), 2);
}

TEST_F(CheckpointTest, AClearBlockHasNothingToLoad) {
    int value = 5;
    EXPECT_EQ(MissionUtility::MidMissionGetSavePoint(), 0);
    EXPECT_FALSE(MissionUtility::MidMissionLoad(value));
    EXPECT_EQ(value, 5);
}

TEST_F(CheckpointTest, MoreThanSixtyFourValuesAreDropped) {
    MissionUtility::MidMissionSavePlayer(1);
    for (int i = 0; i < 70; ++i) MissionUtility::MidMissionSave(i);
    EXPECT_EQ(gShellSettings.mCheckpoint.writeCount, 64);
    MissionUtility::MidMissionLoadPlayer();
    int value = -1;
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(MissionUtility::MidMissionLoad(value));
        EXPECT_EQ(value, i);
    }
    EXPECT_FALSE(MissionUtility::MidMissionLoad(value));
    EXPECT_EQ(value, 63);
}

TEST_F(CheckpointTest, WithoutAPlayerUnitOnlyThePlayersValuesAreSkipped) {
    MissionUtility::MidMissionSavePlayer(4);
    MissionUtility::MidMissionSave(2.0f);
    EXPECT_FLOAT_EQ(gShellSettings.mCheckpoint.playerHull, 0.0f);
    MissionUtility::MidMissionLoadPlayer();
    float f = 0.0f;
    EXPECT_TRUE(MissionUtility::MidMissionLoad(f));
    EXPECT_FLOAT_EQ(f, 2.0f);
    EXPECT_EQ(MissionUtility::MidMissionGetSavePoint(), 4);
    // A block a bad write left with counts out of range reads as empty, never past its slots.
    gShellSettings.mCheckpoint.writeCount = 1000;
    gShellSettings.mCheckpoint.readCursor = 64;
    EXPECT_FALSE(MissionUtility::MidMissionLoad(f));
    MissionUtility::MidMissionResetAll();
    EXPECT_EQ(MissionUtility::MidMissionGetSavePoint(), 0);
}

} // namespace
