/*
 * Drives the wave queue as a mission script would and checks, turn by turn, which members have
 * become objects. The fixture declares waves the way the world loader does and keeps their
 * handles, so a test can ask about a member before it is built. One call of WaveManager::Update
 * stands for one turn.
 */
#include "game/missions/WaveManager.h"

#include "game/missions/MissionWorld_test.h"
#include "game/objects/model/GameObjectDescriptor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace missiontest;

namespace {

class WaveTest : public MissionWorldTest {
protected:
    void TearDown() override {
        // The manager's tables are static and would otherwise carry over into the next test.
        WaveManager::Release();
        MissionWorldTest::TearDown();
    }
    // Declares n members of the wave, as the world loader does; their handles.
    std::vector<int> Declare(const char* wave, int n) {
        std::vector<int> handles;
        GameObjectClass* cls = GameObjectClass::Find("tank");
        for (int i = 0; i < n; ++i) {
            GameObjectDescriptor desc("tank");
            desc.cls = cls;
            // Taking the number now fixes the member's handle before any object exists.
            desc.seqNo = gameSimWorld->GetObjectList().TakeSequence();
            // The spacing of 10 lets a position tell the member's index: the seventh stands at x =
            // 60.
            desc.position = KedoVector3(float(10 * i), 0.0f, 0.0f);
            WaveManager::AddObject(desc, CalcStrCRC(wave, 0));
            handles.push_back(int(desc.seqNo));
        }
        return handles;
    }
    static int Built(const std::vector<int>& handles) {
        int n = 0;
        // IsDestroyed is also true for a handle whose object is not built yet, so the sum counts
        // only members present in the world.
        for (int h : handles) n += MissionUtility::IsDestroyed(h) ? 0 : 1;
        return n;
    }
};

TEST_F(WaveTest, SevenMembersBuildThreeThreeAndOne) {
    const std::vector<int> wave = Declare("Attackers", 7);
    MissionUtility::BeginWave("ATTACKERS"); // names match whatever their case
    // Running totals after each turn: three, three more, then the one left over.
    const int expected[] = {3, 6, 7};
    for (int step = 0; step < 3; ++step) {
        EXPECT_FALSE(MissionUtility::IsWaveSpawned("attackers")) << step;
        WaveManager::Update(0.05f);
        EXPECT_EQ(Built(wave), expected[step]) << step;
    }
    EXPECT_TRUE(MissionUtility::IsWaveSpawned("attackers"));
    // Members come in the order the world file declared them, under the handles it gave them.
    EXPECT_FLOAT_EQ(MissionUtility::GetPosition(wave[6]).x, 60.0f);
}

TEST_F(WaveTest, TwoWavesInOneTurnShareTheThreeBuilds) {
    const std::vector<int> first = Declare("first", 2);
    const std::vector<int> second = Declare("second", 2);
    MissionUtility::BeginWave("first");
    MissionUtility::BeginWave("second");
    WaveManager::Update(0.05f);
    EXPECT_EQ(Built(first), 2);
    // The first wave used two of the three builds, which leaves one for this wave's first member.
    EXPECT_EQ(Built(second), 1);
    EXPECT_FALSE(MissionUtility::IsDestroyed(second[0]));
    WaveManager::Update(0.05f);
    EXPECT_EQ(Built(second), 2);
}

TEST_F(WaveTest, RequestedTwiceBuildsOnce) {
    const std::vector<int> wave = Declare("twice", 2);
    MissionUtility::BeginWave("twice");
    MissionUtility::BeginWave("twice");
    // The first turn builds both members and drops the wave, so the second request finds nothing
    // in that same pass. The further turns show that nothing follows.
    for (int step = 0; step < 3; ++step) WaveManager::Update(0.05f);
    EXPECT_EQ(Built(wave), 2);
    // Counts the world's objects as well, since Built looks at each handle once and would miss a
    // duplicate.
    EXPECT_EQ(gameSimWorld->GetObjectList().GetCount(), 2);
}

TEST_F(WaveTest, UndeclaredAndUnrequestedWaves) {
    // Spawned means that no member is waiting, which also holds for a wave nobody declared.
    EXPECT_TRUE(MissionUtility::IsWaveSpawned("never declared"));
    MissionUtility::BeginWave("never declared"); // costs nothing
    const std::vector<int> idle = Declare("idle", 2);
    for (int step = 0; step < 3; ++step) WaveManager::Update(0.05f);
    EXPECT_EQ(Built(idle), 0);
    EXPECT_EQ(MissionUtility::GetPointer(idle[0]), nullptr);
    EXPECT_FALSE(MissionUtility::IsWaveSpawned("idle"));
    WaveManager::Release(); // the mission ends: never built
    EXPECT_TRUE(MissionUtility::IsWaveSpawned("idle"));
}

TEST_F(WaveTest, AMemberThatFailsToBuildIsLost) {
    GameObjectDescriptor broken;
    broken.seqNo = gameSimWorld->GetObjectList().TakeSequence(); // no class: nothing is built
    WaveManager::AddObject(broken, CalcStrCRC("lossy", 0));
    const std::vector<int> rest = Declare("lossy", 1);
    MissionUtility::BeginWave("lossy");
    // One turn is enough: the broken member and the good one take two of the three builds.
    WaveManager::Update(0.05f);
    EXPECT_TRUE(MissionUtility::IsWaveSpawned("lossy"));
    EXPECT_EQ(Built(rest), 1);
    EXPECT_TRUE(MissionUtility::IsDestroyed(int(broken.seqNo)));
}

} // namespace
