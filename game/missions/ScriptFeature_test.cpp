/*
 * Checks how a name selects a script, how the state groups are cleared before Setup, and how the
 * phase hooks set up, step and delete the live script. The base fixture registers the hooks, and
 * its teardown deletes whatever script a test left in Mission, so none carries over to the next
 * test. The derived fixture swaps factories of the script table for ones whose scripts remember
 * their key, which shows which key won, and puts the previous ones back afterwards.
 */
#include "game/missions/ScriptFeature.h"

#include "game/app/GameFeature.h"
#include "game/missions/DemoScript.h"
#include "game/missions/utility/MissionUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct ScriptTest : ::testing::Test {
    // The script's and the mission utility's phase steps, as the game registers them at start-up.
    void SetUp() override {
        using MF = MissionUtility::MissionFeature;
        GameFeature::PreLoadAdd(678, MF::PreMission);
        GameFeature::PostLoadAdd(345, ScriptFeature::PreLoadScript);
        GameFeature::SimulateAdd(346, ScriptFeature::SimulateScript);
        GameFeature::PostRunAdd(347, ScriptFeature::PostRunScript);
        GameFeature::PostRunAdd(679, MF::PostMission);
    }
    // The free function, not the ScriptFeature hook of the same name, so a test that never ran the
    // phases still gets its script deleted.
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
    // Mission is not reset between cases: a name that selects nothing has to clear the script the
    // case before it built, as DummyScript.dll does after xdemoscriptx.
    for (const Case& c : cases) {
        EXPECT_EQ(LoadMissionScript(c.name), c.selects) << c.name;
        EXPECT_EQ(Mission != nullptr, c.selects) << c.name;
    }
    EXPECT_FALSE(LoadScript(nullptr));
}

// Scripts of the table's keys, built by factories a test installs: each remembers which key built it.
struct KeyedScript : SPMission {
    // Keeps the pointer without copying the text, so the key must outlive the script; the
    // constexpr arrays below do. The state groups stay null with counts of 0, which leaves the
    // set-up nothing to clear.
    explicit KeyedScript(const char* key_) : key(key_) {}
    void Setup() override {}
    void Execute() override {}
    const char* key;
};

// A BuildFunction takes no arguments and can carry no state, so the key is a template argument and
// each key gets a function of its own. The keys are named arrays because a string literal cannot
// be a template argument.
template <const char* Key>
DLLBase* BuildKeyed() {
    return new KeyedScript(Key);
}

constexpr char kTervo1[] = "tervo1script";
constexpr char kTervo2[] = "tervo2script";
constexpr char kMultiplayer[] = "multiplayer";
constexpr char kMulti3[] = "multi3script";
constexpr char kMulti17[] = "multi17script";

struct InstalledScripts : ScriptTest {
    void SetUp() override {
        ScriptTest::SetUp();
        using Entry = std::pair<const char*, ScriptFeature::BuildFunction>;
        const Entry installs[] = {{kTervo1, BuildKeyed<kTervo1>},
                                  {kMultiplayer, BuildKeyed<kMultiplayer>},
                                  {kMulti3, BuildKeyed<kMulti3>},
                                  {kMulti17, BuildKeyed<kMulti17>},
                                  {kTervo2, nullptr}};
        // The factory handed back is kept even when it is null, so that teardown restores a key
        // that had none to having none.
        for (const Entry& e : installs)
            previous.emplace_back(e.first, ScriptFeature::InstallFactory(e.first, e.second));
    }
    void TearDown() override {
        // The live script goes first, while the test's factories are still installed; the table is
        // restored after that.
        ScriptTest::TearDown();
        for (auto [key, build] : previous) ScriptFeature::InstallFactory(key, build);
    }
    // The cast is unchecked: a name that reached a script of another type would make this read a
    // key that is not there.
    static const char* Selected() {
        // Every factory these names reach builds a keyed script.
        return Mission ? static_cast<KeyedScript*>(Mission)->key : nullptr;
    }
    std::vector<std::pair<const char*, ScriptFeature::BuildFunction>> previous;
};

TEST_F(InstalledScripts, TheFirstKeyOfTheTableFoundInTheNameWins) {
    struct Case {
        const char* name;
        const char* selects;
    };
    const Case cases[] = {
        {"Data\\Missions\\Tervo1Script.DLL", kTervo1},
        {"multi3script_multiplayer", kMultiplayer}, // the plain key stands before the numbered ones
        {"MULTI3SCRIPT", kMulti3},
        {"xmulti17scriptx", kMulti17},
        {"multi7script", nullptr}, // multiplayer scripts 7, 11 and 16 have no key
        {"multi11script", nullptr},
        {"multi16script", nullptr},
        {"DummyScript.dll", nullptr},
        {"tervo2script", nullptr}, // a key without a factory: no script
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadScript(c.name), c.selects != nullptr) << c.name;
        const char* selected = Selected();
        if (c.selects)
            EXPECT_STREQ(selected, c.selects) << c.name;
        else
            EXPECT_EQ(Mission, nullptr) << c.name;
    }
    // An unknown key gives null, the same answer as a known key without a factory, so the result
    // alone cannot tell the two apart.
    EXPECT_EQ(ScriptFeature::InstallFactory("notakey", BuildKeyed<kTervo1>), nullptr);
}

TEST_F(ScriptTest, NameSelectingNothingDeletesTheLiveScript) {
    ASSERT_TRUE(LoadScript("DemoScript"));
    EXPECT_FALSE(LoadScript("DummyScript.dll"));
    EXPECT_EQ(Mission, nullptr);
}

TEST_F(ScriptTest, OverlongNameIsCutNotOverrun) {
    std::string name(400, 'x');
    // The key fills characters 100 to 109, well inside the part that is searched.
    name.replace(100, 10, "demoscript");
    EXPECT_TRUE(LoadScript(name.c_str()));
    name.replace(100, 10, "xxxxxxxxxx");
    name.replace(300, 10, "demoscript"); // past the 255 characters that are looked at
    EXPECT_FALSE(LoadScript(name.c_str()));
}

// Points the base's pairs at its own arrays, which start with non-zero values so that a group the
// set-up skipped would show.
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
        // Records the last float as Setup finds it: 99999.0 proves that the clearing came before
        // Setup and reached the end of the group, while 3.0 would mean it had not.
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
    // The bitwise or is 0 only when both integers are 0.
    EXPECT_EQ(s.ints[0] | s.ints[1], 0);
    EXPECT_FLOAT_EQ(s.setupSawFloat, 99999.0f);
    EXPECT_EQ(s.setups, 1);
}

TEST_F(ScriptTest, PhaseHooksSetUpStepAndDeleteTheScript) {
    auto* s = new StateScript;
    // Assigned directly, without the script table. From here the script belongs to Mission and
    // PostRunAll deletes it, so s must not be read after that call.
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

TEST_F(ScriptTest, CutSceneNumbersStartAtOneEveryMission) {
    // Any value other than 1 would do; it stands for a count left over from an earlier mission.
    MissionUtility::sCinematicCount = 7;
    GameFeature::PreLoadAll();
    EXPECT_EQ(MissionUtility::sCinematicCount, 1);
    GameFeature::PostRunAll();
}

TEST_F(ScriptTest, DemoScriptWithoutSoundEngineStillSetsUp) {
    ASSERT_TRUE(LoadScript("DemoScript"));
    InitializeScript(); // no sound engine: the music calls do nothing
    MissionUtility::StopMusic(10);
    MissionUtility::StopMusic(0);
}

} // namespace
