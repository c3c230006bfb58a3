#include "game/shell/ViewShell.h"

#include <cstring>

#include "game/app/GameFeature.h"
#include "game/app/GameGlobals.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/shell/ShellBGManager.h"
#include "game/shell/ShellFixture_test.h"
#include "game/shell/screens/ShellScreens.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundTestSupport_test.h"

namespace {

class ViewShellTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ShellState::SetHooks(HooksWithTables());
        ClearMissionTables();
        loadFilename[0] = '\0';
        quitFlag = 0;
        ShellState::exitOnFirstUpdate = false;
        ShellState::nothingToRun = false;
    }
    void TearDown() override {
        ShellState::SetHooks({});
        ClearMissionTables();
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
        std::snprintf(gSPMissionDesc[gSPNumMissions].name, sizeof gSPMissionDesc[0].name, "%s", name);
        ++gSPNumMissions;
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
        gShellSettings.mFirstStart = c.firstStart;
        gShellSettings.mAttractMode = c.attract;
        gShellSettings.mMainPad = 2;
        gShellSettings.mInvincible = gShellSettings.mUnlimitedAmmo = 1;
        gShellSettings.mSpare = gShellSettings.mHiddenSong = 1;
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
        EXPECT_EQ(gShellSettings.mStoredInputMask, c.stored);
        EXPECT_EQ(gShellSettings.mInputMask, c.active);
        EXPECT_FALSE(MultiplayerManager::IsEnabled());
        EXPECT_EQ(gShellSettings.mInvincible + gShellSettings.mUnlimitedAmmo + gShellSettings.mSpare +
                      gShellSettings.mHiddenSong,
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
    gShellSettings.mFirstStart = 1;
    EXPECT_EQ(RunShell(), 2);
    EXPECT_STREQ(loadFilename, "demo.wld");
    EXPECT_EQ(TraceLines(), (Lines{"shell 0 screen IFS_Legal", "shell 1 screen none"}));

    loadFilename[0] = '\0';
    const size_t before = TraceLines().size();
    gShellSettings.mFirstStart = 0;
    EXPECT_EQ(RunShell(), 4);
    EXPECT_STREQ(loadFilename, "demo.wld");
    const Lines lines = TraceLines();
    EXPECT_EQ(Lines(lines.begin() + std::ptrdiff_t(before), lines.end()),
              (Lines{"shell 0 screen IFS_Profile", "shell 0 screen IFS_Main", "shell 0 screen IFS_Mission",
                     "shell 0 transition SINGLE fwd end", "shell 1 screen IFS_Main",
                     "shell 2 screen IFS_Profile", "shell 3 screen none"}));
    // The stand-ins turned input on for the main pad only.
    EXPECT_EQ(gShellSettings.mInputMask, 1);
    EXPECT_FALSE(ShellState::nothingToRun);
}

// Ways the shell ends: with no mission to choose it says so; discrete entry 1 quits at once with no
// mission chosen; the exit-on-first-update option ends the shell and the program after one frame.
TEST_F(ViewShellTest, ShellEndsWithoutAMissionWhenAskedOrWhenThereIsNone) {
    gShellSettings.mFirstStart = 1;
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

// Where the shell hooks of the frame-order test write (nowhere outside it: hooks stay registered).
std::vector<std::string>* sHookLog = nullptr;

// A frame runs the pads, then the screen manager's update (the screen, then the shell update
// hooks), then the background, then the drawing (the screen, then the shell render hooks).
TEST_F(ViewShellTest, FrameRunsPadsThenUpdateThenBackgroundThenDrawing) {
    struct Screen : RecordingScreen {
        using RecordingScreen::RecordingScreen;
        void CameraTransEnded(unsigned long, bool) override { sHookLog->push_back("S CameraTransEnded"); }
    };
    sHookLog = &log;
    GameFeature::ShellUpdateAdd(1, [](float) {
        if (sHookLog) sHookLog->push_back("update hook");
    });
    GameFeature::ShellRenderAdd(1, [](KedoCamera*) {
        if (sHookLog) sHookLog->push_back("render hook");
    });
    Screen screen("S", log);
    gShellSettings.mFirstStart = 1;
    ShellState::Init();
    ShellState::PostInit();
    JoystickInterface::NextScreen(&screen, true);
    ShellBGManager::TriggerTransition(7, false, false, &screen);
    Button(0, kShellAccept) = true;
    log.clear();
    ViewShell::Process();
    EXPECT_EQ(log, (Lines{"S Accept 0", "S Update", "update hook", "S CameraTransEnded", "S Render",
                          "render hook"}));
    sHookLog = nullptr;
    ShellState::Exit();
    ShellState::Done();
}

// A transition the background does not hold ends at the frame's camera update, not when asked
// for; the one queued behind it ends on the next frame's.
TEST_F(ViewShellTest, CameraTransitionsNotHeldEndAtTheCameraUpdate) {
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
    EXPECT_TRUE(listener.heard.empty());
    ShellBGManager::UpdateCameraPosition();
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0], (std::pair<unsigned long, bool>{1234, true}));
    EXPECT_EQ(ShellBGManager::QueueTail() - ShellBGManager::QueueHead(), 1);
    ShellBGManager::UpdateCameraPosition();
    EXPECT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(ShellBGManager::QueueTail(), ShellBGManager::QueueHead());
    ShellBGManager::Done();
}

// ---- sound ------------------------------------------------------------------------------------

// A bank whose samples exist only when listed, and count their one-shot plays.
class ShellSample : public soundtest::FakeSample {
public:
    using FakeSample::FakeSample;
    void Play2D(Sound*, float, float, float pan) override { pans.push_back(pan); }
    static inline std::vector<float> pans;
};
class ShellSoundEngine : public soundtest::TestEngine {
public:
    Sample* CreateSample(const char* name, bool flag) override {
        if (Sample* s = SoundEngine::CreateSample(name, flag)) return s;
        std::string key(StripName(name));
        for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!samples.count(key)) return nullptr;
        Sample* s = new ShellSample(StripName(name), samples[key]);
        if (CacheSample(s)) s->AddRef();
        return s;
    }
};

class ShellSoundTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        JoystickInterface::Done(); // made again below, with the engine's sounds
        engine = new ShellSoundEngine;
        engine->samples = {{"ifc_cmdsel", 0.5f},
                           {"ifc_start01_l", 0.5f},
                           {"ifc_start01_r", 0.5f},
                           {"amb_menusel_lp01_l", 10.0f},
                           {"amb_menusel_lp01_r", 10.0f}};
        SoundEngine::sInstance = engine;
        SoundBufferManager::Create();
        engine->Finalize();
        ShellSample::pans.clear();
        JoystickInterface::Init();
    }
    void TearDown() override {
        ViewShell::StopShellAudio();
        JoystickInterface::Done();
        soundtest::StopTestEngine();
        ShellFixture::TearDown();
    }
    ShellSoundEngine* engine = nullptr;
};

// Shell sounds play once, centred; the launch sound plays its two sides full left and full right;
// a sound the bank lacks is skipped and still traced.
TEST_F(ShellSoundTest, ShellSoundsPlayFromTheBankAndMissingOnesAreSkipped) {
    JoystickInterface::PlayShellSound(0, 1.0f);
    JoystickInterface::PlayShellSound(4, 1.0f); // not in the bank
    JoystickInterface::PlayLaunchSound(1.0f);
    EXPECT_EQ(ShellSample::pans, (std::vector<float>{0.0f, -1.0f, 1.0f}));
    EXPECT_EQ(TraceLines(),
              (Lines{"shell 0 sound 0", "shell 0 sound 4", "shell 0 sound 8", "shell 0 sound 9"}));
}

// Starting the shell audio twice keeps one pair of ambience loops: the first pair is stopped and
// released, not left playing unheld. Stopping releases the pair and stops the music.
TEST_F(ShellSoundTest, StartingTheAudioAgainStopsTheFirstAmbiencePair) {
    ViewShell::StartShellAudio();
    SoundController* firstLeft = ViewShell::ambSndControllerL;
    SoundController* firstRight = ViewShell::ambSndControllerR;
    ASSERT_NE(firstLeft, nullptr);
    ASSERT_NE(firstRight, nullptr);
    firstLeft->AddRef();
    firstRight->AddRef();
    ViewShell::StartShellAudio();
    EXPECT_TRUE(firstLeft->GetBuffer()->IsStopped());
    EXPECT_TRUE(firstRight->GetBuffer()->IsStopped());
    ASSERT_NE(ViewShell::ambSndControllerL, nullptr);
    EXPECT_NE(ViewShell::ambSndControllerL, firstLeft);
    EXPECT_FALSE(ViewShell::ambSndControllerL->GetBuffer()->IsStopped());
    EXPECT_FALSE(ViewShell::ambSndControllerR->GetBuffer()->IsStopped());
    firstLeft->Release();
    firstRight->Release();

    const int stops = engine->music.stops;
    ViewShell::StopShellAudio();
    EXPECT_EQ(ViewShell::ambSndControllerL, nullptr);
    EXPECT_EQ(ViewShell::ambSndControllerR, nullptr);
    EXPECT_EQ(engine->music.stops, stops + 1);
}

} // namespace
