// A campaign mission's script through the real mission loop: the world file's script entry builds it
// (or, when its factory answers null, nothing), and the mission runs turn by turn either way.
#include "game/app/loop/WorldHarness_test.h"

#include "game/missions/ScriptFeature.h"
#include "game/missions/campaign/CampaignScripts.h"

#include <gtest/gtest.h>

namespace {

DLLBase* OutOfMemory() {
    return nullptr;
}

class CampaignScriptRun : public WorldHarness {
protected:
    void SetUp() override {
        WorldHarness::SetUp();
        // The demo world names the demo script; its key builds what the test chooses.
        installMissionScript = [this] { previous = StartDemoScript(build); };
    }
    void TearDown() override {
        WorldHarness::TearDown();
        StopDemoScript(previous);
    }
    // Loads the demo world and runs `turns` turns; how many ran.
    unsigned int RunDemo(int turns) {
        Load("demo.wld");
        const unsigned int from = gameSimWorld->turnNumber;
        Run(turns);
        return gameSimWorld->turnNumber - from;
    }

    ScriptFeature::BuildFunction build = nullptr;
    ScriptFeature::BuildFunction previous = nullptr;
};

TEST_F(CampaignScriptRun, AFactoryAnsweringNullLeavesTheMissionRunningWithoutAScript) {
    build = OutOfMemory;
    EXPECT_EQ(RunDemo(120), 120u);
    EXPECT_EQ(Mission, nullptr);
}

TEST_F(CampaignScriptRun, ACampaignScriptIsSetUpAndSteppedWithTheMission) {
    build = Sarnoth3BuildMission;
    EXPECT_EQ(RunDemo(120), 120u);
    EXPECT_NE(Mission, nullptr);
}

} // namespace
