/*
 * Drives the mission state machine by its static interface and checks the state it is in, the
 * state it asks for, and what is left in the shared globals when the loop ends. A request, whether
 * from a call, a console trigger or a statistics event, only marks a state; the next Process
 * enters it, so the tests ask, run a frame and then look. Process returning false means the
 * mission loop is over, and loadFilename then tells a further load from a return to the front end.
 * Settings, mission tables and console variables outlive a test, so the fixtures put them in a
 * known condition before and after.
 */
#include "game/app/loop/MissionHandler.h"

#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "game/app/loop/LoopTestFixture_test.h"
#include "game/app/loop/PlayerStatistics.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/shell/ShellState.h"
#include "game/views/ViewManager.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

unsigned int Crc(const char* name) {
    return CalcLowerCRC(name, 0);
}

class MissionTest : public LoopTest {
protected:
    // Init comes last, once the worlds exist and the mission tables are empty. The state machine
    // is set up here but not entered, which some tests rely on.
    void SetUp() override {
        LoopTest::SetUp();
        StartWorlds();
        ClearMissionTables();
        MissionHandler::Init();
    }
    // Exit runs only if the mission was entered, since some tests never do so. It is still due
    // after Process has returned false: the end of the loop does not leave the mission by itself.
    void TearDown() override {
        if (entered) MissionHandler::Exit();
        MissionHandler::Done();
        gShellSettings.mCurProfile = PlayerProfile::kNoSlot;
        ClearMissionTables();
        LoopTest::TearDown();
    }
    // The flag is set before the assertions, so a failed first frame still gets its Exit in
    // TearDown. That first frame is what takes the machine from no state into RUN.
    void Enter() {
        MissionHandler::Enter();
        entered = true;
        ASSERT_TRUE(MissionHandler::Process());
        ASSERT_EQ(MissionHandler::CurrentState(), Crc("RUN"));
    }
    // One frame; the machine switches to a requested state at its start.
    bool Frame() { return MissionHandler::Process(); }
    // The assertion keeps a missing console item from being dereferenced, but it returns from this
    // helper only; the calling test goes on.
    void Trigger(const char* path) {
        auto* item = VarSys::FindVarItem(path);
        ASSERT_NE(item, nullptr) << path;
        item->TriggerCallBack();
    }
    // Names count from 1 and cutscenes from 10, so index 1 is "m2" with cutscene 11. The offsets
    // differ so that a test can tell a name, an index and a cutscene apart.
    void AddMissions(int n) {
        for (int i = 0; i < n; ++i) {
            std::snprintf(gSPMissionDesc[i].name, sizeof gSPMissionDesc[i].name, "m%d", i + 1);
            gSPMissionDesc[i].cutscene = 10 + i;
        }
        gSPNumMissions = n;
    }

    bool entered = false;
    // Slot 0 itself, not a copy. A test that wants the mission to use it must also set mCurProfile
    // to 0, as TearDown puts back kNoSlot.
    PlayerProfile::tProfile& profile = gShellSettings.mProfiles[0];
};

} // namespace

// Requests made before Enter are dropped rather than kept for later: both CRCs stay 0.
TEST_F(MissionTest, NothingMovesBeforeEnter) {
    MissionHandler::MissionPause();
    MissionHandler::MissionSuccess();
    MissionHandler::MissionFailure();
    MissionHandler::MissionReset();
    EXPECT_EQ(MissionHandler::RequestedState(), 0u);
    EXPECT_EQ(MissionHandler::CurrentState(), 0u);
}

// A second pause returns to the state the first one interrupted, RUN in the first half and ESCAPE
// in the second. Escape goes back to the last state even if that was a pause, so the final trigger
// ends in PAUSE and not in RUN.
TEST_F(MissionTest, PauseTogglesBackToTheInterruptedState) {
    Enter();
    MissionHandler::MissionPause();
    ASSERT_TRUE(Frame());
    EXPECT_EQ(MissionHandler::CurrentState(), Crc("PAUSE"));
    MissionHandler::MissionPause();
    ASSERT_TRUE(Frame());
    EXPECT_EQ(MissionHandler::CurrentState(), Crc("RUN"));

    Trigger("mission.escape");
    ASSERT_TRUE(Frame());
    EXPECT_EQ(MissionHandler::CurrentState(), Crc("ESCAPE"));
    MissionHandler::MissionPause();
    ASSERT_TRUE(Frame());
    EXPECT_EQ(MissionHandler::CurrentState(), Crc("PAUSE"));
    MissionHandler::MissionPause();
    ASSERT_TRUE(Frame());
    EXPECT_EQ(MissionHandler::CurrentState(), Crc("ESCAPE"));
    Trigger("mission.escape"); // from ESCAPE: back to the last state
    ASSERT_TRUE(Frame());
    EXPECT_EQ(MissionHandler::CurrentState(), Crc("PAUSE"));
}

TEST_F(MissionTest, ThePauseStatesEventsResumeRestartOrLeave) {
    Enter();
    Trigger("mission.pause"); // shows player 0's statistics
    ASSERT_TRUE(Frame());
    EXPECT_EQ(PauseState::mShowStatisticsPlayer, 0);
    EXPECT_EQ(ViewStatistics::GetState(), 0);
    ViewStatistics::SetEvent(0); // resume
    // Two frames are needed: in the first PAUSE reads the event and requests RUN, in the second
    // the machine switches.
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    EXPECT_EQ(MissionHandler::CurrentState(), Crc("RUN"));

    MissionHandler::MissionPause();
    ASSERT_TRUE(Frame());
    // Zeroed, and the checkpoint filled with nonzero values, so that the results below can only
    // come from the restart.
    MultiplayerManager::mResettingMission = 0;
    gShellSettings.mCheckpoint.savePoint = 7;
    gShellSettings.mCheckpoint.writeCount = 7;
    ViewStatistics::SetEvent(2); // restart: checkpoint cleared, mission reset
    ASSERT_TRUE(Frame());
    EXPECT_EQ(gShellSettings.mCheckpoint.savePoint, 0);
    EXPECT_EQ(gShellSettings.mCheckpoint.writeCount, 0);
    EXPECT_EQ(MultiplayerManager::mResettingMission, 1); // the match keeps its players
    EXPECT_EQ(MissionHandler::RequestedState(), Crc("RESET"));
    // Set between the request for RESET and the frame that enters it, to show that RESET leaves
    // the name alone.
    std::snprintf(loadFilename, sizeof loadFilename, "same.wld");
    EXPECT_FALSE(Frame()); // RESET loads the same mission again: the mission loop ends
    EXPECT_STREQ(loadFilename, "same.wld");
}

// The profile moves from 0 to 1, and the name and movie are both taken from the new index:
// "m2.wld" and cutscene 11. Unlike a resume, the event ends the loop in the very frame that reads
// it.
TEST_F(MissionTest, SuccessAdvancesTheProfileAndNamesTheNextMission) {
    AddMissions(3);
    gShellSettings.mCurProfile = 0;
    profile.curMission = 0;
    Enter();
    MissionHandler::MissionSuccess();
    ASSERT_TRUE(Frame());
    EXPECT_EQ(MissionHandler::CurrentState(), Crc("SUCCESS"));
    EXPECT_EQ(ViewStatistics::GetState(), 1);
    ViewStatistics::SetEvent(0);
    EXPECT_FALSE(Frame());
    EXPECT_EQ(profile.curMission, 1);
    EXPECT_STREQ(loadFilename, "m2.wld");
    EXPECT_EQ(ViewStatistics::GetLastMovie(), 11);
}

// Index 2 is the last of three, so the profile stays put and no world is named. Movie 7 lies
// outside the table's 10 to 12, so it cannot have come from a mission entry.
TEST_F(MissionTest, SuccessOnTheLastMissionPlaysTheFinalCutscene) {
    AddMissions(3);
    gShellSettings.mCurProfile = 0;
    profile.curMission = 2;
    Enter();
    Trigger("mission.victory");
    ASSERT_TRUE(Frame());
    ViewStatistics::SetEvent(0);
    EXPECT_FALSE(Frame());
    EXPECT_EQ(profile.curMission, 2);
    EXPECT_STREQ(loadFilename, "");
    EXPECT_EQ(ViewStatistics::GetLastMovie(), 7);
}

// Event 3 empties the load name, yet the won mission still counts: the profile ends on 1.
TEST_F(MissionTest, QuittingFromSuccessStillAdvancesWithoutAProfileCheck) {
    AddMissions(3);
    gShellSettings.mCurProfile = 0;
    Enter();
    MissionHandler::MissionSuccess();
    ASSERT_TRUE(Frame());
    ViewStatistics::SetEvent(3);
    EXPECT_FALSE(Frame());
    EXPECT_EQ(profile.curMission, 1);
    EXPECT_STREQ(loadFilename, "");
}

TEST_F(MissionTest, FailureRetriesOrQuits) {
    std::snprintf(loadFilename, sizeof loadFilename, "demo.wld");
    Enter();
    Trigger("mission.failure");
    ASSERT_TRUE(Frame());
    EXPECT_EQ(MissionHandler::CurrentState(), Crc("FAILURE"));
    EXPECT_EQ(ViewStatistics::GetState(), 2);
    ASSERT_TRUE(Frame()); // no event: stays
    EXPECT_EQ(MissionHandler::CurrentState(), Crc("FAILURE"));
    ViewStatistics::SetEvent(0); // retry
    // Retry only makes a request in this frame; the next one enters the requested state and ends
    // the loop with the name unchanged.
    ASSERT_TRUE(Frame());
    EXPECT_FALSE(Frame());
    EXPECT_STREQ(loadFilename, "demo.wld");
}

TEST_F(MissionTest, FailureQuitReturnsToTheFrontEnd) {
    std::snprintf(loadFilename, sizeof loadFilename, "demo.wld");
    Enter();
    MissionHandler::MissionFailure();
    ASSERT_TRUE(Frame());
    // Quitting needs no further state, so the loop ends in the same frame and the name is emptied.
    ViewStatistics::SetEvent(3);
    EXPECT_FALSE(Frame());
    EXPECT_STREQ(loadFilename, "");
}

TEST_F(MissionTest, AutoRunModeTwoLeavesOnTheFirstPausedFrame) {
    gShellSettings.mAutoPlayMode = 2;
    Enter();
    MissionHandler::MissionPause();
    EXPECT_FALSE(Frame());
    EXPECT_EQ(gShellSettings.mAutoPlayCount, 1);
}

TEST_F(MissionTest, AbortAndExitEndTheLoop) {
    Enter();
    Trigger("mission.abort");
    EXPECT_FALSE(Frame());
    // Cleared so that the 1 below comes from the exit trigger alone. That trigger acts at once,
    // without a frame.
    quitFlag = 0;
    Trigger("mission.exit");
    EXPECT_EQ(quitFlag, 1);
}

TEST_F(MissionTest, SaveNamesFromTheEditText) {
    char out[64];
    MissionHandler::FileEditToName("my save!", out, sizeof out);
    EXPECT_STREQ(out, "my_save_.sav");
    // Thirty characters go in; the first 24, up to "x", are kept and the suffix makes 28.
    MissionHandler::FileEditToName("abcdefghijklmnopqrstuvwxyzABCD", out, sizeof out);
    EXPECT_STREQ(out, "abcdefghijklmnopqrstuvwx.sav");

    auto* edit = static_cast<VarSys::VarItemString*>(VarSys::FindVarItem("mission.fileedit"));
    auto* name = static_cast<VarSys::VarItemString*>(VarSys::FindVarItem("mission.filename"));
    ASSERT_TRUE(edit && name);
    // The two variables are linked both ways. Setting the edit text derives the file name; setting
    // the file name writes the edit text with the folder in front.
    edit->SetString("a b");
    EXPECT_STREQ(static_cast<const char*>(name->GetString()), "a_b.sav");
    name->SetString("x.sav");
    EXPECT_STREQ(static_cast<const char*>(edit->GetString()), "saved\\x.sav");
}

// Time stands under the test's control, so the steps are exact. The 250 ms frame is cut to 0.1 s
// and still runs a single turn, so lost time is not caught up; 40 ms at half speed gives 0.02 s.
// Scale and clock mode are global and are put back at the end.
TEST_F(MissionTest, TheRunningFrameCapsTheStepAndRunsOneTurnPerFrame) {
    host::os::SetDeterministic(true);
    Enter();
    ASSERT_TRUE(Frame());
    unsigned turns = gameSimWorld->turnNumber;
    float t0 = gameSimWorld->simTime;
    host::os::AdvanceTime(host::os::MillisecondsToTicks(250));
    ASSERT_TRUE(Frame());
    EXPECT_NEAR(gameSimWorld->simTime - t0, 0.1f, 1e-4f); // a 0.25 s frame simulates 0.1 s
    EXPECT_EQ(gameSimWorld->turnNumber, turns + 1);
    RunState::SetTimeScale(0.5f);
    t0 = gameSimWorld->simTime;
    host::os::AdvanceTime(host::os::MillisecondsToTicks(40));
    ASSERT_TRUE(Frame());
    EXPECT_NEAR(gameSimWorld->simTime - t0, 0.02f, 1e-4f);
    EXPECT_EQ(gameSimWorld->turnNumber, turns + 2);
    RunState::SetTimeScale(1.0f);
    host::os::SetDeterministic(false);
}

// A quarter turn is 64 steps, so +x comes out as 128 + 64 = 192.
TEST_F(MissionTest, HeadingByteFromTheCameraDirection) {
    KedoCamera* camera = gameVisWorld->GetCurrentCamera();
    camera->SetRotation(KedoQuaternion()); // looking along +z
    EXPECT_EQ(RunState::HeadingByte(camera), 128);
    camera->SetRotation(KedoQuaternion(0.0f, 1.0f, 0.0f, 0.0f)); // half a turn: along -z
    EXPECT_EQ(RunState::HeadingByte(camera), 0);
    camera->SetRotation(KedoQuaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f)); // along +x: 90 degrees
    EXPECT_EQ(RunState::HeadingByte(camera), 192);
    camera->SetRotation(KedoQuaternion());
    EXPECT_EQ(RunState::HeadingByte(nullptr), 0);
}

namespace {

// A running mission whose frames each last one sixtieth of a second, with pad 0 under the test's
// control.
class RunningFrame : public MissionTest {
protected:
    // The clock is fixed before the mission is entered, and the devices start before Input is set
    // up on them.
    void SetUp() override {
        MissionTest::SetUp();
        host::os::SetDeterministic(true);
        host::pad::ResetForTests();
        host::pad::StartDevices(false);
        Input::Init(0, 0, 640, 480);
        Enter();
    }
    // Input is closed before the devices under it stop. The fixed clock is released last, after
    // the mission has been left.
    void TearDown() override {
        host::pad::ClearInjection(0);
        Input::Done();
        host::pad::StopDevices();
        host::pad::ResetForTests();
        gShellSettings.mAttractMode = 0;
        MissionTest::TearDown();
        host::os::SetDeterministic(false);
    }
    bool Step(float seconds = 1.0f / 60.0f) {
        // Adding 0.5 rounds to the nearest millisecond: 1/60 s becomes 17 ms, 0.1 s becomes 100
        // ms.
        host::os::AdvanceTime(host::os::MillisecondsToTicks(int64_t(seconds * 1000.0f + 0.5f)));
        return Frame();
    }
    void HoldStart(bool held) {
        host::pad::Status status;
        status.button = held ? host::pad::kButtonStart : 0;
        host::pad::InjectStatus(0, status);
    }
};

} // namespace

TEST_F(RunningFrame, HoldingPausePausesOnce) {
    HoldStart(true);
    ASSERT_TRUE(Step()); // the press requests the pause
    ASSERT_TRUE(Step());
    EXPECT_EQ(MissionHandler::CurrentState(), Crc("PAUSE"));
    EXPECT_EQ(PauseState::mShowStatisticsPlayer, 0);
    ViewStatistics::SetEvent(0); // resume while still holding
    ASSERT_TRUE(Step());
    ASSERT_TRUE(Step());
    // The third step matters: had RUN taken the held button for a new press, its request would put
    // the machine in PAUSE here.
    ASSERT_TRUE(Step());
    EXPECT_EQ(MissionHandler::CurrentState(), Crc("RUN"));
    HoldStart(false);
    // A frame must see the button up before the next press counts.
    ASSERT_TRUE(Step());
    HoldStart(true); // a new press pauses again
    ASSERT_TRUE(Step());
    ASSERT_TRUE(Step());
    EXPECT_EQ(MissionHandler::CurrentState(), Crc("PAUSE"));
}

// The marks lie on both sides of the changes near 13 and 26 s, where the camera switches to first
// person and back, and of the fade-out near 38 s. Steps of 0.1 s are the longest a frame
// simulates.
TEST_F(RunningFrame, AttractRunTimeline) {
    gShellSettings.mAttractMode = 1;
    ScreenTrans::mMode = ScreenTrans::kClear;
    // Enter has already run a frame, so the timer is set back to start the timeline at zero.
    RunState::mRunStateTimer = 0.0f;
    struct Mark {
        float until;
        bool toggle;
    } marks[] = {{12.9f, false}, {13.2f, true}, {25.9f, true}, {26.2f, false}};
    for (const Mark& m : marks) {
        while (RunState::mRunStateTimer < m.until) ASSERT_TRUE(Step(0.1f));
        EXPECT_EQ(GameCamera::Instance(0)->firstPerson, m.toggle) << m.until;
    }
    while (RunState::mRunStateTimer < 37.9f) ASSERT_TRUE(Step(0.1f));
    EXPECT_TRUE(ScreenTrans::IsIn());
    while (RunState::mRunStateTimer < 38.2f) ASSERT_TRUE(Step(0.1f));
    EXPECT_FALSE(ScreenTrans::IsIn());
    EXPECT_EQ(ScreenTrans::mMode, ScreenTrans::kOut);
    EXPECT_EQ(ScreenTrans::mType, TRANS_RANDOM);
    EXPECT_EQ(MissionHandler::RequestedState(), Crc("RUN"));
    // Past 39 s the run ends through the pause state.
    while (MissionHandler::RequestedState() != Crc("PAUSE")) {
        // Ends the test if the pause is never requested, where the loop would otherwise run
        // forever. It is checked before the step, so the step that passes 39 s must itself make
        // the request.
        ASSERT_LT(RunState::mRunStateTimer, 39.0f);
        ASSERT_TRUE(Step(0.1f));
    }
    EXPECT_GT(RunState::mRunStateTimer, 39.0f);
    // A pause from the pad names player 0; here -1 marks the end of the run, and the next frame
    // leaves without waiting for an event.
    EXPECT_EQ(PauseState::mShowStatisticsPlayer, -1);
    EXPECT_FALSE(Step(0.1f)); // the pause state leaves for the front end
}
