// An enemy hover craft of the demo world destroyed headless: its status data starts its death, the
// death sequence says how it dies, and what it leaves behind shows up: the debris cluster, the
// scorch mark on the valley and the wreck of its own class; a death behaviour ends within its ten
// seconds and leaves the wreck too.
#include "game/app/loop/WorldHarness_test.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/KedoRand.h"
#include "game/environment/effects/DecalManager.h"
#include "game/environment/terrain/EnvironmentSceneHooks.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"

namespace {

class HoverDeath : public WorldHarness {
protected:
    void SetUp() override {
        WorldHarness::SetUp();
        // As the game's start-up does: the ground under debris and scorch marks comes from the
        // terrain through these.
        InstallEnvironmentSceneHooks();
    }
    // Seeds the generator so that the enemy's chances choose `wanted`, and destroys it.
    void Destroy(const char* name, bool brokenUpAtOnce) {
        GameObject* enemy = Object(name);
        ASSERT_NE(enemy, nullptr);
        const DestructionData* record = DestructionData::Get(enemy);
        ASSERT_NE(record, nullptr);
        ASSERT_GT(record->chunkModelCount, 0);
        ASSERT_EQ(record->hasHulk, 1);
        unsigned int seed = 1;
        for (;; seed += 7919) {
            KedoSeed(seed);
            const bool none = record->ChooseDeath(0.0f, 0.0f) == DestructionData::kDeathNone;
            if (none == brokenUpAtOnce) break;
        }
        KedoSeed(seed);
        seq = enemy->GetSeqNo();
        auto* status = static_cast<StatusData*>(enemy->GetUserData(StatusData::kUserDataId));
        ASSERT_NE(status, nullptr);
        status->hull = -1.0f;
        status->Explode();
    }
    unsigned int seq = 0;
};

} // namespace

TEST_F(HoverDeath, ABrokenUpCraftLeavesDebrisAScorchMarkAndItsWreck) {
    Load("demo.wld");
    Run(30);
    const int marks = DecalManager::GetList() ? DecalManager::GetList()->GetCount() : -1;
    ASSERT_GE(marks, 0);
    Destroy("enemy1", true);
    const std::string events = Lines();
    EXPECT_NE(events.find("explode " + std::to_string(seq) + "\n"), std::string::npos);
    EXPECT_NE(events.find("death " + std::to_string(seq) + " none\n"), std::string::npos);
    EXPECT_NE(events.find(" hover_hulk team 0\n"), std::string::npos) << events;
    EXPECT_EQ(PhysicsManager::Get()->GetChunkClusters().GetCount(), 1);
    EXPECT_EQ(PhysicsManager::Get()->GetStandingHulks().GetCount(), 1);
    EXPECT_EQ(DecalManager::GetList()->GetCount(), marks + 1);
    // The craft is reaped; the debris falls and comes to rest on the valley, the wreck stands.
    Run(120);
    EXPECT_NE(Lines().find("remove " + std::to_string(seq) + "\n"), std::string::npos);
    EXPECT_EQ(PhysicsManager::Get()->GetStandingHulks().GetCount(), 1);
}

TEST_F(HoverDeath, ADeathBehaviourEndsWithinTenSecondsAndLeavesTheWreck) {
    Load("demo.wld");
    Run(30);
    Destroy("enemy2", false);
    const std::string events = Lines();
    const size_t at = events.find("death " + std::to_string(seq) + " ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(events.find("death " + std::to_string(seq) + " none"), std::string::npos);
    Run(610);
    EXPECT_NE(Lines().find(" hover_hulk team 0\n"), std::string::npos);
    EXPECT_NE(Lines().find("remove " + std::to_string(seq) + "\n"), std::string::npos);
}
