#include "game/missions/ScriptFeature.h"

#include "game/app/GameFeature.h"
#include "game/missions/DemoScript.h"
#include "game/missions/MissionUtility.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ScriptTest : ::testing::Test {
    void TearDown() override { PostRunScript(); }
};

TEST_F(ScriptTest, NameSelectsTheScriptWhoseKeyItContains) {
    struct Case {
        const char* name;
        bool selects;
    };
    const Case cases[] = {
        {"DemoScript", true},
        {"Data\\Scripts\\DEMOSCRIPT.DLL", true}, // case ignored, key anywhere
        {"xdemoscriptx", true},
        {"DummyScript.dll", false},
        {"demo", false},
        {"demo script", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadMissionScript(c.name), c.selects) << c.name;
        EXPECT_EQ(Mission != nullptr, c.selects) << c.name;
    }
    EXPECT_FALSE(LoadScript(nullptr));
}

TEST_F(ScriptTest, NameSelectingNothingDeletesTheLiveScript) {
    ASSERT_TRUE(LoadScript("DemoScript"));
    EXPECT_FALSE(LoadScript("DummyScript.dll"));
    EXPECT_EQ(Mission, nullptr);
}

TEST_F(ScriptTest, OverlongNameIsCutNotOverrun) {
    std::string name(400, 'x');
    name.replace(100, 10, "demoscript");
    EXPECT_TRUE(LoadScript(name.c_str()));
    name.replace(100, 10, "xxxxxxxxxx");
    name.replace(300, 10, "demoscript"); // past the 255 characters that are looked at
    EXPECT_FALSE(LoadScript(name.c_str()));
}

struct StateScript : SPMission {
    StateScript() {
        boolList = bools;
        boolCount = 2;
        floatList = floats;
        floatCount = 3;
        handleList = handles;
        handleCount = 1;
        intList = ints;
        intCount = 2;
    }
    void Setup() override {
        setupSawFloat = floats[2];
        ++setups;
    }
    void Execute() override { ++executes; }
    bool bools[2] = {true, true};
    float floats[3] = {1.0f, 2.0f, 3.0f};
    int handles[1] = {7};
    int ints[2] = {5, 6};
    float setupSawFloat = 0.0f;
    int setups = 0;
    int executes = 0;
};

TEST_F(ScriptTest, InitialSetupClearsEveryStateGroupBeforeSetup) {
    StateScript s;
    s.InitialSetup();
    EXPECT_FALSE(s.bools[0] || s.bools[1]);
    for (float f : s.floats) EXPECT_FLOAT_EQ(f, 99999.0f);
    EXPECT_EQ(s.handles[0], 0);
    EXPECT_EQ(s.ints[0] | s.ints[1], 0);
    EXPECT_FLOAT_EQ(s.setupSawFloat, 99999.0f);
    EXPECT_EQ(s.setups, 1);
}

TEST_F(ScriptTest, PhaseHooksSetUpStepAndDeleteTheScript) {
    auto* s = new StateScript;
    Mission = s;
    GameFeature::PostLoadAll();
    EXPECT_EQ(s->setups, 1);
    GameFeature::SimulateAll(0.05f);
    GameFeature::SimulateAll(0.05f);
    EXPECT_EQ(s->executes, 2);
    GameFeature::PostRunAll();
    EXPECT_EQ(Mission, nullptr);
    // Without a script the hooks do nothing.
    GameFeature::PostLoadAll();
    GameFeature::SimulateAll(0.05f);
    GameFeature::PostRunAll();
}

TEST_F(ScriptTest, DemoScriptWithoutSoundEngineStillSetsUp) {
    ASSERT_TRUE(LoadScript("DemoScript"));
    InitializeScript(); // no sound engine: the music calls do nothing
    MissionUtility::StopMusic(10);
    MissionUtility::StopMusic(0);
}

} // namespace
