/*
 * Exercises the pad input layer from raw reading to reported state: readings are injected into the
 * host pad library, Input::Update takes them in, and Input::Query copies the outcome into the
 * fixture's axes and buttons arrays. The tests call the two steps separately because button
 * latches depend on how many updates and queries have run. Rumble is checked through the pulse
 * count and the motor command left at the pad host, and playback through a journal kept in memory.
 * Input and the pad host hold global state, so the fixture brings both to a known idle state
 * before each test.
 */
#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/KedoJournal.h"
#include "engine/core/KedoJournalTestStream.h"
#include "host/pad/PAD.h"

namespace {

using host::pad::Status;

// Raw readings that come out of the pad library's clamp as the given values.
int8_t RawStick(int clamped) {
    // The dead zone is added away from zero, so 40 becomes 40 + kStickDeadZone and -40 becomes -40
    // - kStickDeadZone. Zero stays zero, since it has no side to be pushed towards.
    return static_cast<int8_t>(clamped == 0 ? 0
                                            : clamped + (clamped > 0 ? 1 : -1) * host::pad::kStickDeadZone);
}
int8_t RawSubstick(int clamped) {
    return static_cast<int8_t>(
        clamped == 0 ? 0 : clamped + (clamped > 0 ? 1 : -1) * host::pad::kSubstickDeadZone);
}
// Triggers are unsigned and travel one way, so the dead zone is only ever added.
uint8_t RawTrigger(int clamped) {
    return static_cast<uint8_t>(clamped == 0 ? 0 : clamped + host::pad::kTriggerDeadZone);
}

class InputTest : public testing::Test {
protected:
    // Undoes what an earlier test may have left in the global state. The event test leaves its
    // handlers installed and the rumble test switches force off, and TearDown restores neither.
    void SetUp() override {
        host::pad::ResetForTests();
        Input::Init(0, 0, 640, 480);
        Input::SetAxisEventHandler(nullptr);
        Input::SetButtonEventHandler(nullptr);
        Input::GlobalEnableForce(true);
        for (int p = 0; p < Input::kPadCount; ++p) Input::EnableForce(p, true);
        // Settle every pad's last reading to idle.
        Input::Update();
        Query();
    }
    void TearDown() override {
        Input::ClearForce();
        Input::Done();
        host::pad::ResetForTests();
    }
    void Query(float dt = 1.0f / 30) { Input::Query(dt, axes, buttons); }
    // Starts from a fresh Status, so bits replaces the whole button set instead of adding to it,
    // and Press(pad, 0) is a release. Only Update runs here. The caller decides when to Query,
    // which lets a test fit a press and its release between two queries.
    void Press(int pad, uint16_t bits) {
        Status s;
        s.button = bits;
        host::pad::InjectStatus(pad, s);
        Input::Update();
    }
    // Both arrays hold the result of the latest Query only. A test that has just called Update
    // must query again before reading them.
    float axes[Input::kAxisCount];
    bool buttons[Input::kButtonCount];
};

TEST_F(InputTest, AxesScaleToOneUnitAndClamp) {
    struct Case {
        int8_t stickX, stickY, substickX, substickY;
        uint8_t left, right;
        // Offsets 1 and 5 are the stick and substick Y negated. Offset 4 is the right trigger
        // minus the left: the second case gives 16384 - 0, the third 0 - 8192 = -8192, and two
        // full triggers cancel to 0. Offset 3 stays 0 throughout.
        int32_t expect[8]; // offsets 0..7 of the pad's block
    };
    const Case cases[] = {
        // Full deflection of each part reaches one unit; up reads negative.
        {RawStick(40),
         RawStick(40),
         RawSubstick(31),
         RawSubstick(31),
         RawTrigger(150),
         RawTrigger(150),
         {16384, -16384, 16384, 0, 0, -16384, 16384, 16384}},
        {RawStick(-40),
         RawStick(-40),
         RawSubstick(-31),
         RawSubstick(-31),
         0,
         RawTrigger(150),
         {-16384, 16384, -16384, 0, 16384, 16384, 0, 16384}},
        // Truncation toward zero: 20 * 16384 / 40, 5 * 16384 / 31 = 2642.58, 75 * 16384 / 150.
        {RawStick(20),
         RawStick(-5),
         RawSubstick(5),
         RawSubstick(-5),
         RawTrigger(75),
         0,
         {8192, 2048, 2642, 0, -8192, 2642, 8192, 0}},
        // Overshoot past the range (a diagonal that the clamp leaves at both limits) stays at one
        // unit.
        {127, -128, 127, -128, 255, 255, {16384, 16384, 16384, 0, 0, 16384, 16384, 16384}},
    };
    for (const Case& c : cases) {
        Status s;
        s.stickX = c.stickX;
        s.stickY = c.stickY;
        s.substickX = c.substickX;
        s.substickY = c.substickY;
        s.triggerL = c.left;
        s.triggerR = c.right;
        // Pad 2 is used so that a wrong block offset would show up in another pad's entries.
        host::pad::InjectStatus(2, s);
        Input::Update();
        Query();
        for (int offset = 0; offset < 8; ++offset) {
            const int index = Input::PadAxisIndex(2, offset);
            EXPECT_EQ(Input::GetAxisValue(index), c.expect[offset]) << "offset " << offset;
            // The queried float is the integer value over 16384, so 8192 reads as 0.5.
            EXPECT_FLOAT_EQ(axes[index], c.expect[offset] / 16384.0f) << "offset " << offset;
        }
        // Other pads are untouched.
        EXPECT_EQ(axes[Input::PadAxisIndex(1, 0)], 0.0f);
    }
    // Entry 0 lies below the pad blocks, the first of which starts at index 4, so pad readings
    // must not reach it.
    EXPECT_EQ(axes[0], 0.0f);
}

// A press sets a latch at Update. Query reports the latch and only afterwards applies a release,
// so a release always shows one query late and a short press cannot be lost.
TEST_F(InputTest, ButtonLatchesReportEachPressAtLeastOnce) {
    const int a0 = Input::PadButtonIndex(0, Input::kButtonA);
    // Held across queries: down until the query after the release.
    Press(0, host::pad::kButtonA);
    Query();
    EXPECT_TRUE(buttons[a0]);
    Query();
    EXPECT_TRUE(buttons[a0]);
    Press(0, 0);
    Query();
    EXPECT_TRUE(buttons[a0]); // the release takes effect after this query
    Query();
    EXPECT_FALSE(buttons[a0]);
    // Pressed and released between two queries: reported down exactly once.
    Press(0, host::pad::kButtonA);
    Press(0, 0);
    Query();
    EXPECT_TRUE(buttons[a0]);
    Query();
    EXPECT_FALSE(buttons[a0]);
}

TEST_F(InputTest, EveryPadButtonLandsAtItsOffset) {
    struct Case {
        uint16_t bit;
        int offset;
    };
    const Case cases[] = {
        {host::pad::kButtonY, 0},      {host::pad::kButtonX, 1},      {host::pad::kButtonA, 2},
        {host::pad::kButtonB, 3},      {host::pad::kTriggerL, 4},     {host::pad::kTriggerR, 5},
        {host::pad::kTriggerZ, 7},     {host::pad::kButtonStart, 11}, {host::pad::kButtonUp, 12},
        {host::pad::kButtonRight, 13}, {host::pad::kButtonDown, 14},  {host::pad::kButtonLeft, 15},
    };
    for (const Case& c : cases) {
        Press(3, c.bit);
        Query();
        // Scans every button, so a bit that also lands somewhere else fails too. Pad 3's block
        // starts at 266 + 96 = 362, which puts Y at 362 and Left at 377.
        for (int i = 0; i < Input::kButtonCount; ++i)
            EXPECT_EQ(buttons[i], i == 266 + 32 * 3 + c.offset) << "bit " << c.bit << " button " << i;
        Press(3, 0);
        // The first query still reports the released button and the second clears it. With only
        // one, the next case would see two buttons down.
        Query();
        Query();
    }
}

TEST_F(InputTest, UnpluggedPadReleasesResetsAndReportsDisconnected) {
    Status held;
    held.button = host::pad::kButtonB;
    held.stickX = RawStick(40);
    host::pad::InjectStatus(1, held);
    Input::Update();
    Query();
    const int b1 = Input::PadButtonIndex(1, Input::kButtonB);
    ASSERT_TRUE(buttons[b1]);
    ASSERT_TRUE(Input::IsStickConnected(1));

    Status gone;
    gone.err = host::pad::kErrNoController;
    host::pad::InjectStatus(1, gone);
    Input::Update();
    // The axis falls to 0 in the Update itself, with no Query in between, whereas the held button
    // needs the two queries below to drain.
    EXPECT_EQ(Input::GetAxisValue(Input::PadAxisIndex(1, 0)), 0);
    EXPECT_FALSE(Input::IsStickConnected(1));
    EXPECT_EQ(host::pad::ResetCount(1), 1);
    Query();
    Query();
    EXPECT_FALSE(buttons[b1]);
    // Back: a reading without the error makes it connected again. (The reset makes the next read
    // not-ready, which changes nothing.)
    host::pad::ClearInjection(1);
    Input::Update();
    EXPECT_FALSE(Input::IsStickConnected(1));
    Input::Update();
    EXPECT_TRUE(Input::IsStickConnected(1));
}

// These two errors mean no new reading, not a missing pad: the held button, the axis and the
// connected flag survive, and no reset is sent.
TEST_F(InputTest, NotReadyAndTransferErrorsKeepTheLastState) {
    Status held;
    held.button = host::pad::kButtonX;
    held.substickY = RawSubstick(31);
    host::pad::InjectStatus(0, held);
    Input::Update();
    for (int8_t err : {host::pad::kErrNotReady, host::pad::kErrTransfer}) {
        Status bad;
        bad.err = err;
        host::pad::InjectStatus(0, bad);
        Input::Update();
        // Two queries are needed for a real check. Had the error been taken as a release, the
        // first would still report the button down and only the second would show it up.
        Query();
        Query();
        EXPECT_TRUE(buttons[Input::PadButtonIndex(0, Input::kButtonX)]) << int(err);
        EXPECT_EQ(Input::GetAxisValue(Input::PadAxisIndex(0, Input::kSubstickY)), -16384) << int(err);
        EXPECT_TRUE(Input::IsStickConnected(0));
    }
    EXPECT_EQ(host::pad::ResetCount(0), 0);
}

// Records the callbacks' arguments. The members are static because the handlers are installed as
// plain functions with no object to carry state, so the lists outlive a test and must be cleared
// before use.
struct Events {
    static inline std::vector<std::pair<int, int>> axes;
    static inline std::vector<std::pair<int, bool>> buttons;
    static bool Axis(int axis, int value) {
        axes.emplace_back(axis, value);
        return true;
    }
    static bool Button(int button, bool pressed) {
        buttons.emplace_back(button, pressed);
        return true; // taken: the latches stay clear
    }
};

TEST_F(InputTest, EventCallbacksSeeChangesAndMayTakeButtons) {
    Events::axes.clear();
    Events::buttons.clear();
    Input::SetAxisEventHandler(Events::Axis);
    Input::SetButtonEventHandler(Events::Button);
    Status s;
    s.button = host::pad::kButtonStart | host::pad::kButtonLeft;
    s.stickX = RawStick(40);
    host::pad::InjectStatus(0, s);
    Input::Update();
    Query();
    // Button returned true, so the press was consumed by the handler and never reaches the polled
    // array.
    EXPECT_FALSE(buttons[Input::PadButtonIndex(0, Input::kButtonStart)]);
    // Seven axes per answering pad, in the documented order, for the four pads.
    ASSERT_EQ(Events::axes.size(), 28u);
    EXPECT_EQ(Events::axes[0], std::make_pair(4, 16384));
    EXPECT_EQ(Events::axes[6].first, Input::PadAxisIndex(0, Input::kTriggerDiff));
    // Left is examined before Start.
    ASSERT_EQ(Events::buttons.size(), 2u);
    EXPECT_EQ(Events::buttons[0], std::make_pair(Input::PadButtonIndex(0, Input::kButtonLeft), true));
    EXPECT_EQ(Events::buttons[1], std::make_pair(Input::PadButtonIndex(0, Input::kButtonStart), true));
}

// Look-ups ignore case but the stored spelling is returned unchanged. A failed look-up gives 0,
// which is also a valid index, so callers cannot tell the two apart.
TEST_F(InputTest, NamesMatchWhateverTheirCase) {
    Input::SetButtonName(266, "Pad1_Y");
    Input::SetAxisName(4, "Pad1_StickX");
    EXPECT_EQ(Input::GetButtonIndex("pad1_y"), 266);
    EXPECT_EQ(Input::GetButtonIndex("PAD1_Y"), 266);
    EXPECT_EQ(Input::GetAxisIndex("pad1_stickx"), 4);
    EXPECT_EQ(Input::GetButtonIndex("nothing"), 0);
    EXPECT_EQ(Input::GetAxisIndex("nothing"), 0);
    EXPECT_STREQ(Input::GetButtonName(266), "Pad1_Y");
    // Out of range: ignored, and read as unnamed.
    Input::SetButtonName(394, "x");
    Input::SetAxisName(-1, "x");
    EXPECT_EQ(Input::GetButtonName(1000), nullptr);
    Input::Init(0, 0, 640, 480); // wipes names
    EXPECT_EQ(Input::GetButtonIndex("pad1_y"), 0);
    EXPECT_EQ(Input::CenterMouse()[0], 320);
    EXPECT_EQ(Input::CenterMouse()[1], 240);
}

// A name given to several entries finds the lowest of them, and a look-up after a renaming sees the
// new names, however many look-ups came before.
TEST_F(InputTest, SharedNamesFindTheLowestEntryAndRenamingIsSeen) {
    Input::SetButtonName(300, "Fire");
    Input::SetButtonName(12, "Fire");
    Input::SetButtonName(393, "Last");
    EXPECT_EQ(Input::GetButtonIndex("fire"), 12);
    EXPECT_EQ(Input::GetButtonIndex("last"), 393);
    Input::SetButtonName(12, "Jump");
    // With entry 12 renamed, the name must fall through to the next holder, 300. A look-up that
    // remembered its earlier answer would still give 12.
    EXPECT_EQ(Input::GetButtonIndex("fire"), 300);
    EXPECT_EQ(Input::GetButtonIndex("jump"), 12);
    Input::SetButtonName(300, "");
    EXPECT_EQ(Input::GetButtonIndex("fire"), 0);
    EXPECT_EQ(Input::GetButtonIndex(""), 0);

    Input::SetAxisName(35, "Wheel");
    Input::SetAxisName(2, "Wheel");
    EXPECT_EQ(Input::GetAxisIndex("WHEEL"), 2);
    Input::SetAxisName(2, "Dial");
    EXPECT_EQ(Input::GetAxisIndex("wheel"), 35);
}

// The third argument of StartForce asks for a hard stop when that pulse is the last to end. Pulses
// on one pad run side by side, and the motor stops once none is left.
TEST_F(InputTest, RumblePulsesQueueUpToSixteenAndTheLastToEndPicksTheStop) {
    Input::StartForce(1, 0.5f, false);
    Input::StartForce(1, 1.0f, true);
    EXPECT_EQ(host::pad::MotorCommand(1), host::pad::kMotorRumble);
    // After 0.6 the 0.5 pulse is over and the 1.0 pulse has 0.4 left, so the motor keeps running.
    // The next 0.5 ends that one, and its hard stop applies.
    Input::UpdateForce(0.6f);
    EXPECT_EQ(Input::GetForceCount(1), 1);
    EXPECT_EQ(host::pad::MotorCommand(1), host::pad::kMotorRumble);
    Input::UpdateForce(0.5f);
    EXPECT_EQ(Input::GetForceCount(1), 0);
    EXPECT_EQ(host::pad::MotorCommand(1), host::pad::kMotorStopHard);

    // The seventeenth pulse is dropped, as the pad's sixteen places are full.
    for (int i = 0; i < 17; ++i) Input::StartForce(2, 1.0f + i, false);
    EXPECT_EQ(Input::GetForceCount(2), 16);
    // Several pulses ending in one pass, including the one moved into a freed slot.
    Input::StartForce(3, 0.1f, true);
    Input::StartForce(3, 0.2f, false);
    Input::StartForce(3, 0.1f, false);
    // All three pulses end in this one step. The 0.2 pulse outlasts the others and asked for a
    // plain stop, so the hard stop wanted by the first does not apply.
    Input::UpdateForce(0.3f);
    EXPECT_EQ(Input::GetForceCount(3), 0);
    EXPECT_EQ(host::pad::MotorCommand(3), host::pad::kMotorStop);

    // Pad 2's pulses last at least 1.0 and have run for only 0.3, so the count falls to 0 because
    // disabling drops them, not because they ran out.
    Input::EnableForce(2, false);
    EXPECT_EQ(Input::GetForceCount(2), 0);
    Input::StartForce(2, 1.0f, false);
    EXPECT_EQ(Input::GetForceCount(2), 0);
    Input::GlobalEnableForce(false);
    Input::StartForce(0, 1.0f, false);
    EXPECT_EQ(Input::GetForceCount(0), 0);
    EXPECT_EQ(host::pad::MotorCommand(0), host::pad::kMotorStop);
}

// Records one Update with Z held and the stick at 20, then replays it while the real pad is idle.
TEST_F(InputTest, PlaybackReplacesThePadsWithTheRecordedOnes) {
    std::vector<uint8_t> bytes;
    Status s;
    s.button = host::pad::kTriggerZ;
    s.stickX = RawStick(20);
    host::pad::InjectStatus(0, s);
    // The flag is true to record into bytes and false to play them back. Setting a null stream
    // ends either mode, so just the one Update in between is journalled.
    KedoJournal::SetStream(new MemoryJournalStream(&bytes), true);
    Input::Update();
    KedoJournal::SetStream(nullptr, false);
    ASSERT_EQ(bytes.size(), 48u);

    // Back to an idle pad, then play the recording back while the pad stays idle.
    host::pad::ClearInjection(0);
    Input::Update();
    // Two queries drain the Z latch left by the recording pass. Otherwise the final check could
    // pass without any playback.
    Query();
    Query();
    ASSERT_EQ(Input::GetAxisValue(Input::PadAxisIndex(0, 0)), 0);
    KedoJournal::SetStream(new MemoryJournalStream(&bytes), false);
    Input::Update();
    KedoJournal::SetStream(nullptr, false);
    Query();
    // 20 * 16384 / 40 = 8192. The live pad reads 0, so this value can only come from the journal.
    EXPECT_EQ(Input::GetAxisValue(Input::PadAxisIndex(0, 0)), 8192);
    EXPECT_TRUE(buttons[Input::PadButtonIndex(0, Input::kButtonZ)]);
}

} // namespace
