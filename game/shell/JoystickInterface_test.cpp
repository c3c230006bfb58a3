#include "game/shell/JoystickInterface.h"

#include "game/shell/ShellFixture_test.h"

namespace {

class JoystickInterfaceTest : public ShellFixture {
protected:
    RecordingScreen a{"A", log}, b{"B", log}, c{"C", log}, d{"D", log};
};

// Switching forward and back: which screens are left and entered, and whether each entry is seen
// as forward. A screen shown without a push stands in for the top entry, so going back from it
// lands below the top.
TEST_F(JoystickInterfaceTest, SwitchingLeavesAndEntersScreensInStackOrder) {
    JoystickInterface::NextScreen(&a, true);
    JoystickInterface::NextScreen(&b, true);
    JoystickInterface::NextScreen(&c, false);
    EXPECT_EQ(JoystickInterface::GetDepth(), 2);
    EXPECT_EQ(JoystickInterface::GetCurrentScreen(), &c);
    log.clear();
    JoystickInterface::PrevScreen();
    EXPECT_EQ(log, (Lines{"C Exit", "A Enter back"}));
    EXPECT_EQ(JoystickInterface::GetDepth(), 1);
    EXPECT_FALSE(JoystickInterface::IsForwardTransition());

    log.clear();
    JoystickInterface::NextScreen(&d, true);
    EXPECT_EQ(log, (Lines{"A Exit", "D Enter forward"}));
    EXPECT_TRUE(JoystickInterface::IsForwardTransition());

    // Back to nothing: the last one is left and none is current.
    log.clear();
    JoystickInterface::PrevScreen();
    JoystickInterface::PrevScreen();
    EXPECT_EQ(log, (Lines{"D Exit", "A Enter back", "A Exit"}));
    EXPECT_EQ(JoystickInterface::GetCurrentScreen(), nullptr);
    // Back on an empty stack changes nothing more.
    log.clear();
    JoystickInterface::PrevScreen();
    EXPECT_TRUE(log.empty());

    EXPECT_EQ(TraceLines(),
              (Lines{"shell 0 screen A", "shell 0 screen B", "shell 0 screen C", "shell 0 screen A",
                     "shell 0 screen D", "shell 0 screen A", "shell 0 screen none"}));
}

// Clearing leaves every stacked screen, top first, the covered ones a second time.
TEST_F(JoystickInterfaceTest, ClearAllScreensLeavesEveryStackedScreenTopFirst) {
    JoystickInterface::NextScreen(&a, true);
    JoystickInterface::NextScreen(&b, true);
    JoystickInterface::NextScreen(&c, true);
    log.clear();
    JoystickInterface::ClearAllScreens();
    EXPECT_EQ(log, (Lines{"C Exit", "B Exit", "A Exit"}));
    EXPECT_EQ(JoystickInterface::GetCurrentScreen(), nullptr);
    EXPECT_EQ(JoystickInterface::GetDepth(), 0);
    // Without a screen the frame does nothing: no handler, no update.
    Button(0, kShellAccept) = true;
    log.clear();
    EXPECT_TRUE(Frame().empty());
    EXPECT_TRUE(log.empty());
}

// The stack holds eight: a ninth push is refused and nothing changes.
TEST_F(JoystickInterfaceTest, NinthPushIsRefused) {
    std::vector<std::unique_ptr<RecordingScreen>> screens;
    for (int i = 0; i < 9; ++i) {
        screens.push_back(std::make_unique<RecordingScreen>("S", log));
    }
    for (int i = 0; i < 8; ++i) JoystickInterface::NextScreen(screens[size_t(i)].get(), true);
    log.clear();
    JoystickInterface::NextScreen(screens[8].get(), true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(JoystickInterface::GetDepth(), 8);
    EXPECT_EQ(JoystickInterface::GetCurrentScreen(), screens[7].get());
    // Going back still walks the eight.
    JoystickInterface::PrevScreen();
    EXPECT_EQ(JoystickInterface::GetCurrentScreen(), screens[6].get());
}

// Only pads of the active mask reach the screen; each enabled pad that pressed nothing gets
// Input_None; a mask of 0 calls no handler while the frame still updates and draws.
TEST_F(JoystickInterfaceTest, ActiveMaskChoosesThePadsThatReachTheScreen) {
    JoystickInterface::NextScreen(&a, true);
    a.consumes = false;
    Button(0, kShellAccept) = true;
    Button(2, kShellBack) = true;
    gShellSettings.mInputMask = 0b0110;
    EXPECT_EQ(Frame(), (Lines{"A None 1", "A Back 2", "A None 2"}));

    gShellSettings.mInputMask = 0;
    Button(2, kShellBack) = false;
    Button(1, kShellStart) = true;
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(log, (Lines{"A Update", "A Render"}));

    // EnableInput turns the stored mask on and off.
    JoystickInterface::SetInputMask(0b0010);
    JoystickInterface::EnableInput(true);
    EXPECT_EQ(gShellSettings.mInputMask, 0b0010);
    EXPECT_EQ(Frame(), (Lines{"A Start 1", "A None 1"}));
    JoystickInterface::EnableInput(false);
    EXPECT_EQ(gShellSettings.mInputMask, 0);
    EXPECT_EQ(gShellSettings.mStoredInputMask, 0b0010);
}

// A consumed press ends the frame's input: Accept is tested before Start, so Start, pressed on the
// same frame, fires on the next; a later pad waits too. A press not consumed lets the rest run.
TEST_F(JoystickInterfaceTest, ConsumedPressEndsTheFrameAndLaterPressesFireNext) {
    JoystickInterface::NextScreen(&a, true);
    Button(0, kShellAccept) = true;
    Button(0, kShellStart) = true;
    Button(1, kShellBack) = true;
    EXPECT_EQ(Frame(), (Lines{"A Accept 0"}));
    EXPECT_EQ(Frame(), (Lines{"A Start 0"}));
    EXPECT_EQ(Frame(), (Lines{"A None 0", "A Back 1"}));
    // Held, nothing fires again; pad 0's None comes once pad 0 has nothing more to say.
    EXPECT_EQ(Frame(), (Lines{"A None 0", "A None 1", "A None 2", "A None 3"}));

    Button(0, kShellAccept) = false;
    Button(0, kShellStart) = false;
    Frame();
    Button(0, kShellAccept) = true;
    Button(0, kShellStart) = true;
    a.consumes = false;
    EXPECT_EQ(Frame(), (Lines{"A Accept 0", "A Start 0", "A None 0", "A None 1", "A None 2", "A None 3"}));
}

// A held direction fires on the second frame, then each time more than 0.2 s have gathered; one
// timer per pad, shared by its four directions; the stick counts beyond 0.4 either way, and the
// D-pad and the stick are one direction.
TEST_F(JoystickInterfaceTest, HeldDirectionsRepeatOnTheirPadsTimer) {
    JoystickInterface::NextScreen(&a, true);
    a.consumes = false;
    Button(0, kShellUp) = true; // pad 0 by the D-pad, from the first frame
    std::vector<int> upFrames, rightFrames;
    for (int f = 0; f < 10; ++f) {
        if (f == 3) StickX(1) = 0.5f; // pad 1 by the stick, from frame 3
        for (const std::string& call : Frame()) {
            if (call == "A Up 0") upFrames.push_back(f);
            if (call == "A Right 1") rightFrames.push_back(f);
        }
    }
    // 0.0625 s a frame: fired on frame 1, then once 0.25 s have gathered.
    EXPECT_EQ(upFrames, (std::vector<int>{1, 5, 9}));
    // Pad 1's own timer had long passed 0.2 s: it fires at once, then on its own beat.
    EXPECT_EQ(rightFrames, (std::vector<int>{3, 7}));

    // The timer is shared: Down, pressed right after Up fired, waits for it.
    Button(0, kShellUp) = false;
    StickX(1) = 0.0f;
    Frame(); // frame 10
    Frame(); // frame 11
    StickY(0) = 0.41f;
    Lines calls = Frame(); // frame 12: 3 steps since frame 9
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "A Down 0"), 0);
    calls = Frame();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "A Down 0"), 1);

    // Exactly at the threshold does not count, either way.
    StickY(0) = 0.4f;
    StickX(2) = -0.4f;
    for (int f = 0; f < 6; ++f) {
        calls = Frame();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "A Down 0"), 0);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "A Left 2"), 0);
    }
    StickX(2) = -0.41f;
    calls = Frame();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "A Left 2"), 1);
}

// After ForceAllButtonsDown an edge button held through it stays silent until released and pressed
// again; a held direction still repeats.
TEST_F(JoystickInterfaceTest, ForcedDownButtonsWaitForARelease) {
    JoystickInterface::NextScreen(&a, true);
    a.consumes = false;
    Button(3, kShellAccept) = true;
    Button(3, kShellLeft) = true;
    Frame();
    JoystickInterface::ForceAllButtonsDown();
    JoystickInterface::NextScreen(&b, true);
    b.consumes = false;
    Lines calls = Frame();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "B Accept 3"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "B Left 3"), 1);
    calls = Frame();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "B Accept 3"), 0);
    Button(3, kShellAccept) = false;
    Frame();
    Button(3, kShellAccept) = true;
    calls = Frame();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "B Accept 3"), 1);
}

// Interface sounds: each one played prints its id; the launch sound prints both of its sides; an id
// outside 0 to 9 plays nothing. After Done nothing reaches a freed record.
TEST_F(JoystickInterfaceTest, ShellSoundsAreTracedAndBadIdsRefused) {
    JoystickInterface::PlayShellSound(3, 1.0f);
    ShellTrace::SetFrameForTests(7);
    JoystickInterface::PlayLaunchSound(1.0f);
    JoystickInterface::PlayShellSound(10, 1.0f);
    JoystickInterface::PlayShellSound(-1, 1.0f);
    EXPECT_EQ(TraceLines(), (Lines{"shell 0 sound 3", "shell 7 sound 8", "shell 7 sound 9"}));

    JoystickInterface::Done();
    JoystickInterface::NextScreen(&a, true);
    JoystickInterface::PrevScreen();
    JoystickInterface::ForceAllButtonsDown();
    JoystickInterface::PlayShellSound(0, 1.0f);
    JoystickInterface::ProcessInput();
    JoystickInterface::Update();
    JoystickInterface::Render();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(JoystickInterface::GetCurrentScreen(), nullptr);
    EXPECT_FALSE(JoystickInterface::IsForwardTransition());
}

} // namespace
