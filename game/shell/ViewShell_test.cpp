#include "game/shell/ViewShell.h"

#include <cstring>

#include "game/app/GameGlobals.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/shell/ShellBGManager.h"
#include "game/shell/ShellFixture_test.h"
#include "game/shell/screens/ShellScreens.h"

namespace {

class ViewShellTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ShellState::SetHooks(HooksWithTables());
        MissionTables::Clear();
        loadFilename[0] = '\0';
        quitFlag = 0;
        ShellState::exitOnFirstUpdate = false;
        ShellState::nothingToRun = false;
    }
    void TearDown() override {
        ShellState::SetHooks({});
        MissionTables::Clear();
        loadFilename[0] = '\0';
        quitFlag = 0;
        MultiplayerManager::Enable(false);
        ShellState::exitOnFirstUpdate = false;
        ShellState::nothingToRun = false;
        ShellFixture::TearDown();
    }
    ShellState::Hooks HooksWithTables() {
        ShellState::Hooks hooks;
        hooks.discrete = discrete;
        hooks.analog = analog;
        return hooks;
    }
    void AddMission(const char* name) {
        std::snprintf(MissionTables::sp[MissionTables::spCount].name, sizeof MissionTables::sp[0].name, "%s",
                      name);
        ++MissionTables::spCount;
    }
    // Runs the shell loop as the main loop does, one pad read a frame, and returns how many frames
    // it ran (at most `limit`).
    int RunShell(int limit = 20) {
        ShellTrace::SetFrameForTests(0);
        ShellState::Init();
        ShellState::PostInit();
        ShellState::Enter();
        int frames = 0;
        while (frames < limit) {
            ShellTrace::SetFrameForTests(frames++);
            if (!ShellState::Process()) break;
        }
        ShellState::Exit();
        ShellState::Done();
        return frames;
    }
};

// The first screen follows the shell settings: the legal notice outside the stack on a fresh
// start, the title after an attract demo, otherwise the mission select (or the multiplayer map
// select) with the profile screen and the main menu beneath it. Every way clears multiplayer and
// the four toggles.
TEST_F(ViewShellTest, PostInitChoosesTheFirstScreenFromTheSettings) {
    struct Case {
        const char* what;
        bool firstStart, attract, multiplayer;
        Lines screens; // the trace's screens, in order
        int depth;
        unsigned short stored, active;
    };
    const Case cases[] = {
        {"fresh start", true, false, false, {"IFS_Legal"}, 0, 0xFFFF, 0xFFFF},
        {"back from an attract demo", false, true, false, {"IFS_Start"}, 1, 0xFFFF, 0xFFFF},
        {"back from a mission",
         false,
         false,
         false,
         {"IFS_Profile", "IFS_Main", "IFS_Mission"},
         3,
         1u << 2,
         0},
        {"back from a match", false, false, true, {"IFS_Profile", "IFS_Main", "IFS_Multi"}, 3, 1u << 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t linesBefore = TraceLines().size();
        gShellSettings.firstStart = c.firstStart;
        gShellSettings.attractMode = c.attract;
        gShellSettings.singlePlayerPad = 2;
        gShellSettings.invincible = gShellSettings.unlimitedAmmo = 1;
        gShellSettings.spareToggle = gShellSettings.hiddenSong = 1;
        MultiplayerManager::Enable(c.multiplayer);
        ShellState::Init();
        ShellState::PostInit();
        Lines screens;
        const Lines lines = TraceLines();
        for (size_t i = linesBefore; i < lines.size(); ++i)
            screens.push_back(lines[i].substr(std::strlen("shell 0 screen ")));
        EXPECT_EQ(screens, c.screens);
        EXPECT_EQ(JoystickInterface::GetDepth(), c.depth);
        EXPECT_STREQ(JoystickInterface::GetCurrentScreen()->GetName(), c.screens.back().c_str());
        EXPECT_EQ(gShellSettings.storedPadMask, c.stored);
        EXPECT_EQ(gShellSettings.activePadMask, c.active);
        EXPECT_FALSE(MultiplayerManager::IsEnabled());
        EXPECT_EQ(gShellSettings.invincible + gShellSettings.unlimitedAmmo + gShellSettings.spareToggle +
                      gShellSettings.hiddenSong,
                  0);
        ShellState::Exit();
        ShellState::Done();
        EXPECT_EQ(JoystickInterface::GetCurrentScreen(), nullptr);
    }
}

// Screens not built yet turn input on and go back on the frame after their entry; once none is
// shown the shell chooses the first single-player mission and ends. Coming back from a mission
// walks the stack down a frame a screen.
TEST_F(ViewShellTest, StandInScreensGoBackAFrameEachThenTheFirstMissionIsChosen) {
    AddMission("demo");
    AddMission("other");
    gShellSettings.firstStart = 1;
    EXPECT_EQ(RunShell(), 2);
    EXPECT_STREQ(loadFilename, "demo.wld");
    EXPECT_EQ(TraceLines(), (Lines{"shell 0 screen IFS_Legal", "shell 1 screen none"}));

    loadFilename[0] = '\0';
    const size_t before = TraceLines().size();
    gShellSettings.firstStart = 0;
    EXPECT_EQ(RunShell(), 4);
    EXPECT_STREQ(loadFilename, "demo.wld");
    const Lines lines = TraceLines();
    EXPECT_EQ(Lines(lines.begin() + std::ptrdiff_t(before), lines.end()),
              (Lines{"shell 0 screen IFS_Profile", "shell 0 screen IFS_Main", "shell 0 screen IFS_Mission",
                     "shell 1 screen IFS_Main", "shell 2 screen IFS_Profile", "shell 3 screen none"}));
    // The stand-ins turned input on for the main pad only.
    EXPECT_EQ(gShellSettings.activePadMask, 1);
    EXPECT_FALSE(ShellState::nothingToRun);
}

// Ways the shell ends: with no mission to choose it says so; discrete entry 1 quits at once with no
// mission chosen; the exit-on-first-update option ends the shell and the program after one frame.
TEST_F(ViewShellTest, ShellEndsWithoutAMissionWhenAskedOrWhenThereIsNone) {
    gShellSettings.firstStart = 1;
    EXPECT_EQ(RunShell(), 2);
    EXPECT_TRUE(ShellState::nothingToRun);
    EXPECT_STREQ(loadFilename, "");
    ShellState::nothingToRun = false;

    AddMission("demo");
    discrete[1] = true;
    EXPECT_EQ(RunShell(), 1);
    EXPECT_STREQ(loadFilename, "");
    discrete[1] = false;

    ShellState::exitOnFirstUpdate = true;
    EXPECT_EQ(RunShell(), 1);
    EXPECT_STREQ(loadFilename, "");
    EXPECT_EQ(quitFlag, 1);
}

// The background's stand-in tells a transition's screen on the next update, not at once.
TEST_F(ViewShellTest, CameraTransitionsEndOnTheNextUpdate) {
    struct Listener : JIFScreen {
        void CameraTransEnded(unsigned long crc, bool reverse) override { heard.push_back({crc, reverse}); }
        std::vector<std::pair<unsigned long, bool>> heard;
    } listener;
    ShellBGManager::Init();
    ShellBGManager::TriggerTransition(1234, true, false, &listener);
    ShellBGManager::TriggerTransition(99, false, false, nullptr);
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_FALSE(ShellBGManager::IsTransitionActive());
    ShellBGManager::Update();
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0], (std::pair<unsigned long, bool>{1234, true}));
    ShellBGManager::Update();
    EXPECT_EQ(listener.heard.size(), 1u);
    ShellBGManager::Done();
}

} // namespace
