#include "game/app/loop/PlayerStatistics.h"

#include "engine/core/KedoStartup.h"
#include "game/app/EventTrace.h"
#include "game/app/GameFeature.h"
#include "game/app/loop/GameSteps.h"
#include "game/objects/GameObject.h"
#include "game/objects/StatusData.h"
#include "game/views/ViewCinematic.h"
#include "game/views/ViewManager.h"

#include <gtest/gtest.h>

namespace {

class Statistics : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        RegisterGameSteps();
        PlayerStatistics::Clear();
        player = new (true) GameObject;
        player->SetPlayerIndex(1);
        enemy = new (true) GameObject;
        // The forward view under the cut-scene view's layer.
        ViewManager::Reset();
        ViewManager::Register(VIEW_FORWARD, "FORWARD", 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        ViewCinematic::Register();
        SimSetCurrentView(VIEW_FORWARD);
    }
    void TearDown() override {
        player->Release();
        enemy->Release();
        PlayerStatistics::Clear();
        ViewManager::Reset();
    }
    GameObject* player = nullptr;
    GameObject* enemy = nullptr;
};

} // namespace

TEST_F(Statistics, KillsShotsAndTime) {
    PlayerStatistics::RegisterShot(1);
    PlayerStatistics::RegisterShot(7); // no such player
    PlayerStatistics::RegisterKill(player, enemy);
    PlayerStatistics::RegisterKill(player, player); // destroyed by its own hand: no kill
    PlayerStatistics::RegisterKill(enemy, player);  // the enemy is nobody's player
    EXPECT_EQ(PlayerStatistics::GetShotCount(1), 1);
    EXPECT_EQ(PlayerStatistics::GetKillCount(1), 1);
    EXPECT_EQ(PlayerStatistics::GetKillCount(0), 0);
    PlayerStatistics::DisableKillCount();
    PlayerStatistics::RegisterKill(player, enemy);
    EXPECT_EQ(PlayerStatistics::GetKillCount(1), 1);
    PlayerStatistics::UpdateTime(0.5f);
    EXPECT_FLOAT_EQ(PlayerStatistics::GetTime(3), 0.5f);
    EXPECT_EQ(PlayerStatistics::GetPlayerStatistics(4), nullptr);
}

// The object model reports kills through the status data's hook; each registered kill is an event,
// whether or not a player is credited, and none while kills are not counted.
TEST_F(Statistics, KillsOfTheObjectModelAreCountedAndTraced) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EventTrace::SetOutput(out);
    player->SetSeqNo(12);
    enemy->SetSeqNo(30);
    StatusData::RegisterKill(player, enemy);
    StatusData::RegisterKill(nullptr, enemy);
    SimSetCurrentView(VIEW_CINEMATIC);
    StatusData::RegisterKill(player, enemy);
    SimClearCurrentView(VIEW_CINEMATIC);
    EventTrace::SetOutput(nullptr);
    EXPECT_EQ(PlayerStatistics::GetKillCount(1), 1);
    std::rewind(out);
    char text[128] = "";
    const size_t n = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, n), "event 0 kill 12 30\nevent 0 kill 0 30\n");
}

TEST_F(Statistics, NothingCountsDuringACutscene) {
    SimSetCurrentView(VIEW_CINEMATIC);
    PlayerStatistics::RegisterShot(1);
    PlayerStatistics::RegisterKill(player, enemy);
    PlayerStatistics::UpdateTime(1.0f);
    SimClearCurrentView(VIEW_CINEMATIC);
    EXPECT_EQ(PlayerStatistics::GetShotCount(1), 0);
    EXPECT_EQ(PlayerStatistics::GetKillCount(1), 0);
    EXPECT_FLOAT_EQ(PlayerStatistics::GetTime(1), 0.0f);
}

TEST_F(Statistics, ClearRunsAfterLoadingAndTimeRunsPerTurn) {
    PlayerStatistics::RegisterShot(0);
    GameFeature::PostLoadAll();
    EXPECT_EQ(PlayerStatistics::GetShotCount(0), 0);
    GameFeature::SimulateAll(0.05f);
    EXPECT_FLOAT_EQ(PlayerStatistics::GetTime(0), 0.05f);
}

TEST(ViewStatisticsEvents, AnEventIsReadOnce) {
    ViewStatistics::SetEvent(2);
    EXPECT_EQ(ViewStatistics::GetEvent(), 2);
    EXPECT_EQ(ViewStatistics::GetEvent(), -1);
}
