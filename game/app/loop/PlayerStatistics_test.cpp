#include "game/app/loop/PlayerStatistics.h"

#include "engine/core/KedoStartup.h"
#include "game/app/EventTrace.h"
#include "game/app/GameFeature.h"
#include "game/app/loop/GameSteps.h"
#include "game/objects/model/ClassFiles_test.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsWorld_test.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/units/structures/BuildingClass.h"
#include "game/objects/units/structures/BuildingPhysics.h"
#include "game/objects/units/structures/StationaryClass.h"
#include "game/objects/units/structures/StationaryPhysics.h"
#include "game/views/ViewManager.h"
#include "game/views/player/cinematic/ViewCinematic.h"
#include "game/weapons/OrdnanceClass.h"
#include "game/weapons/explosions/ExplosionClass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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

namespace {

// A player's unit and its ordnance in the physics world, with an enemy tank and a structure.
class KillCredit : public physicstest::PhysicsWorldTest {
protected:
    void SetUp() override {
        PhysicsWorldTest::SetUp();
        PlayerStatistics::Clear();
        ViewManager::Reset();
        ViewManager::Register(VIEW_FORWARD, "FORWARD", 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        SimSetCurrentView(VIEW_FORWARD);
        player = Add("player", {0, 0, 0});
        player->SetPlayerIndex(1);
        player->SetSeqNo(12);
        ASSERT_TRUE(gameSimWorld->ObjectAdd(player));
        tank = Add("tank", {20, 0, 0});
        tank->SetTeam(2);
        tank->SetSeqNo(30);
        MultiplayerManager::killsRegistered = 0;
    }
    void TearDown() override {
        for (GameObject* o : built) o->Release();
        gameSimWorld->GetObjectList().RemoveAll();
        classtest::FlushClasses();
        PlayerStatistics::Clear();
        ViewManager::Reset();
        MultiplayerManager::Enable(false);
        for (auto& player : MultiplayerManager::players) player.sequence = player.prevSequence = 0;
        PhysicsWorldTest::TearDown();
    }
    // An object of a class made from the text, fired or set off by the unit of that sequence number.
    GameObject* Built(const char* name, const std::string& text, const GameObjectClass& prototype,
                      unsigned int ownerSeq = 0) {
        GameObjectClass* cls = classtest::MakeClass(name, text, prototype);
        EXPECT_NE(cls, nullptr);
        if (!cls) return nullptr;
        GameObjectDescriptor desc;
        desc.cls = cls;
        desc.ownerSeq = ownerSeq;
        desc.team = 1;
        GameObject* object = cls->Build(desc);
        EXPECT_NE(object, nullptr);
        if (object) built.push_back(object);
        return object;
    }
    GameObject* Blast(unsigned int ownerSeq) {
        return Built("credit_blast", "[GameObjectClass]\nclassLabel = \"explosion\"\n", gExplosion, ownerSeq);
    }
    GameObject* Shell(unsigned int ownerSeq) {
        return Built("credit_shell", "[GameObjectClass]\nclassLabel = \"ordnance\"\n", gOrdnance, ownerSeq);
    }
    int Kills() const { return PlayerStatistics::GetKillCount(1); }
    int StructureKills() const { return PlayerStatistics::GetPlayerStatistics(1)->structureKills; }

    GameObject* player = nullptr;
    GameObject* tank = nullptr;
    std::vector<GameObject*> built;
};

} // namespace

// A kill by the player's shot or blast is the player's, and the trace names the player's unit.
TEST_F(KillCredit, OrdnanceAndExplosionsKillForTheirOwnersPlayer) {
    GameObject* shell = Shell(12);
    GameObject* blast = Blast(12);
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(blast, nullptr);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EventTrace::SetOutput(out);
    PlayerStatistics::RegisterKill(shell, tank);
    PlayerStatistics::RegisterKill(blast, tank);
    EventTrace::SetOutput(nullptr);
    EXPECT_EQ(Kills(), 2);
    EXPECT_EQ(MultiplayerManager::killsRegistered, 2);
    std::rewind(out);
    char text[128] = "";
    const size_t n = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, n), "event 0 kill 12 30\nevent 0 kill 12 30\n");

    // A blast whose owner has left the world, or that nobody set off, counts for nobody.
    PlayerStatistics::RegisterKill(Blast(99), tank);
    PlayerStatistics::RegisterKill(Blast(0), tank);
    EXPECT_EQ(Kills(), 2);
    // The player's own blast that destroys the player's unit is no kill.
    PlayerStatistics::RegisterKill(blast, player);
    EXPECT_EQ(PlayerStatistics::GetKillCount(1), 2);
}

// In a match, the shooter's player is the match's answer for the owner's sequence number.
TEST_F(KillCredit, InAMatchTheOwnersPlayerComesFromTheMatch) {
    GameObject* blast = Blast(12);
    ASSERT_NE(blast, nullptr);
    MultiplayerManager::Enable(true);
    MultiplayerManager::players[3].sequence = 12;
    PlayerStatistics::RegisterKill(blast, tank);
    EXPECT_EQ(PlayerStatistics::GetKillCount(3), 1);
    EXPECT_EQ(Kills(), 0);
}

// Buildings and stationary units count as structure kills, not as unit kills.
TEST_F(KillCredit, StructuresCountAsStructureKills) {
    GameObject* site =
        Built("credit_site", "[GameObjectClass]\nclassLabel = \"stationary\"\n", gStationaryClass);
    GameObject* hall = Built("credit_hall", "[GameObjectClass]\nclassLabel = \"building\"\n", gBuildingClass);
    ASSERT_NE(site, nullptr);
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(KedoCast<StationaryPhysics>(site->GetTransform()), nullptr);
    ASSERT_NE(KedoCast<BuildingPhysics>(hall->GetTransform()), nullptr);
    PlayerStatistics::RegisterKill(Blast(12), site);
    PlayerStatistics::RegisterKill(player, hall);
    EXPECT_EQ(StructureKills(), 2);
    EXPECT_EQ(Kills(), 0);
    PlayerStatistics::RegisterKill(player, tank);
    EXPECT_EQ(Kills(), 1);
    EXPECT_EQ(StructureKills(), 2);
}
