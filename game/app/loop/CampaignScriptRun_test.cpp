// A campaign mission's script through the real mission loop: the world file's script entry builds it
// (or, when its factory answers null, nothing), and the mission runs turn by turn either way.
#include "game/app/loop/WorldHarness_test.h"

#include "game/missions/ScriptFeature.h"
#include "game/missions/campaign/CampaignScripts.h"

#include <gtest/gtest.h>

#include <string>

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

// Each campaign key on its empty world with a factory answering null: the load says so and the
// mission runs on, turn by turn, without a script.
TEST_F(CampaignScriptRun, EveryCampaignMissionRunsOnWithoutTheScriptItCouldNotBuild) {
    const char* levels[] = {"tervo1",    "tervo2",   "tervo3",   "quilm1",  "quilm2",  "quilm3",
                            "dravik1",   "dravik2",  "dravik3",  "ulvenn1", "ulvenn2", "ulvenn3",
                            "asteroid1", "sarnoth1", "sarnoth2", "sarnoth3"};
    for (const char* level : levels) {
        SCOPED_TRACE(level);
        TearDown();
        SetUp();
        const std::string key = std::string(level) + "script";
        ScriptFeature::BuildFunction kept = nullptr;
        installMissionScript = [&] {
            previous = StartDemoScript(nullptr);
            kept = ScriptFeature::InstallFactory(key.c_str(), OutOfMemory);
        };
        Load(("empty_" + std::string(level) + ".wld").c_str());
        const unsigned int from = gameSimWorld->turnNumber;
        Run(60);
        EXPECT_EQ(gameSimWorld->turnNumber - from, 60u);
        EXPECT_EQ(Mission, nullptr);
        ScriptFeature::InstallFactory(key.c_str(), kept);
        EXPECT_NE(kept, nullptr);
        EXPECT_NE(Lines().find("event 0 script " + key + " failed\n"), std::string::npos);
    }
}

} // namespace
