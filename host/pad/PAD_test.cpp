/*
 * Checks the controller ports through their public calls, from device start to clamped readings.
 * Most tests start no devices, so ports read as connected, idle pads and InjectStatus supplies
 * whatever else is needed. Two tests start SDL for real and rely on no controller being plugged
 * in. The port state is shared by the whole process, so the fixture resets it around each test.
 */
#include "host/pad/PAD.h"

#include "host/os/SdlLibrary.h"

#include <gtest/gtest.h>

namespace {

using namespace host::pad;

// Resetting on both sides keeps a failed test's devices or injections from reaching the next one,
// and leaves nothing open after the last.
class PadTest : public testing::Test {
protected:
    void SetUp() override { ResetForTests(); }
    void TearDown() override { ResetForTests(); }
    Status pads[kMaxControllers];
};

TEST_F(PadTest, HeadlessPortsAreConnectedAndIdle) {
    StartDevices(false);
    // The four channel bits, 0x80000000 down to 0x10000000, together.
    EXPECT_EQ(Read(pads), 0xF0000000u);
    for (const Status& s : pads) {
        EXPECT_EQ(s.err, kErrNone);
        EXPECT_EQ(s.button, 0);
        EXPECT_EQ(s.stickX, 0);
        EXPECT_EQ(s.triggerR, 0);
    }
}

TEST_F(PadTest, WithoutControllersOnlyTheKeyboardPortAnswers) {
    // No controller is plugged into a test machine; port 0 is the keyboard.
    StartDevices(true);
    Read(pads);
    EXPECT_EQ(pads[0].err, kErrNone);
    for (int chan = 1; chan < kMaxControllers; ++chan) EXPECT_EQ(pads[chan].err, kErrNoController) << chan;
    StopDevices();
}

// Read has to notice the shutdown by itself and drop its controllers. The motor command and the
// stop after it must then cope with a subsystem that is already gone.
TEST_F(PadTest, SdlShutDownUnderThePadsLeavesThemReadable) {
    StartDevices(true);
    host::os::SdlLibrary::Get()->SDL_Quit(); // what the window's owner does at the end
    Read(pads);
    EXPECT_EQ(pads[0].err, kErrNone);
    EXPECT_EQ(pads[1].err, kErrNoController);
    ControlMotor(0, kMotorRumble);
    StopDevices();
}

TEST_F(PadTest, ClampTakesDeadZonesAndLimitsEachAxis) {
    struct Case {
        int8_t stick;
        int8_t substick;
        uint8_t trigger;
        int8_t stickOut;
        int8_t substickOut;
        uint8_t triggerOut;
    };
    // The rows cover rest, the dead zone's edge, one step past it, a value in between and both
    // extremes. In the fourth, -15 becomes -5 and a trigger of 100 becomes 80.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},
        {kStickDeadZone, kSubstickDeadZone, kTriggerDeadZone, 0, 0, 0},
        {kStickDeadZone + 1, kSubstickDeadZone + 1, kTriggerDeadZone + 1, 1, 1, 1},
        {-(kStickDeadZone + 5), -(kSubstickDeadZone + 5), 100, -5, -5, 100 - kTriggerDeadZone},
        {127, 127, 255, kStickRange, kSubstickRange, kTriggerRange},
        {-128, -128, 255, -kStickRange, -kSubstickRange, kTriggerRange},
    };
    for (const Case& c : cases) {
        // A new array for each case, since Clamp works in place.
        Status s[kMaxControllers];
        s[1].stickX = c.stick;
        s[1].stickY = c.stick; // a diagonal: each axis on its own
        s[1].substickX = c.substick;
        s[1].substickY = c.substick;
        s[1].triggerL = c.trigger;
        s[1].triggerR = c.trigger;
        Clamp(s);
        // The cast prints a number; an int8_t would be printed as a character.
        EXPECT_EQ(s[1].stickX, c.stickOut) << int(c.stick);
        EXPECT_EQ(s[1].stickY, c.stickOut) << int(c.stick);
        EXPECT_EQ(s[1].substickX, c.substickOut) << int(c.substick);
        EXPECT_EQ(s[1].substickY, c.substickOut) << int(c.substick);
        EXPECT_EQ(s[1].triggerL, c.triggerOut) << int(c.trigger);
        EXPECT_EQ(s[1].triggerR, c.triggerOut) << int(c.trigger);
    }
    // A reading with an error is left alone.
    Status s[kMaxControllers];
    s[2].err = kErrTransfer;
    // 5 lies inside the dead zone and would become 0 if the reading were clamped.
    s[2].stickX = 5;
    Clamp(s);
    EXPECT_EQ(s[2].stickX, 5);
}

TEST_F(PadTest, InjectedReadingsAndUnpluggedPortsReadZero) {
    Status held;
    held.button = kButtonA | kButtonStart;
    // Read does not clamp, so 50 must come back unchanged although the range ends at 40.
    held.stickX = 50;
    InjectStatus(2, held);
    Status gone;
    gone.err = kErrNoController;
    gone.button = kButtonB; // an unplugged port never reports buttons
    InjectStatus(3, gone);
    EXPECT_EQ(Read(pads), ChannelBit(0) | ChannelBit(1) | ChannelBit(2));
    EXPECT_EQ(pads[2].button, kButtonA | kButtonStart);
    EXPECT_EQ(pads[2].stickX, 50);
    EXPECT_EQ(pads[3].err, kErrNoController);
    EXPECT_EQ(pads[3].button, 0);
    // Without its injection the port falls back to the idle headless pad.
    ClearInjection(2);
    Read(pads);
    EXPECT_EQ(pads[2].button, 0);
}

TEST_F(PadTest, ResetPortReadsNotReadyOnceThenComesBack) {
    EXPECT_TRUE(Reset(ChannelBit(1) | ChannelBit(3)));
    EXPECT_EQ(Read(pads), ChannelBit(0) | ChannelBit(2));
    EXPECT_EQ(pads[1].err, kErrNotReady);
    EXPECT_EQ(pads[3].err, kErrNotReady);
    // The second read shows that the not-ready state lasts for one read only.
    EXPECT_EQ(Read(pads), 0xF0000000u);
    EXPECT_EQ(ResetCount(1), 1);
    EXPECT_EQ(ResetCount(0), 0);
}

TEST_F(PadTest, RecalibrateRefusesPortsWithoutPads) {
    // Headless ports count as having a pad, so this succeeds with no device open.
    EXPECT_TRUE(Recalibrate(ChannelBit(2)));
    EXPECT_EQ(RecalibrateCount(2), 1);
    Status gone;
    gone.err = kErrNoController;
    InjectStatus(1, gone);
    // Port 2 could be recalibrated alone; its count staying at 1 shows that a refusal touches no
    // port of the mask.
    EXPECT_FALSE(Recalibrate(ChannelBit(1) | ChannelBit(2)));
    EXPECT_EQ(RecalibrateCount(2), 1);
    // Port 0 has a pad here, so only the flag can cause the refusal.
    SetRecalibrateRefused(true);
    EXPECT_FALSE(Recalibrate(ChannelBit(0)));
}

// No controller is open, so the commands are only recorded, which is what MotorCommand reads back.
TEST_F(PadTest, MotorCommandsAndResetButton) {
    EXPECT_EQ(MotorCommand(0), kMotorStop);
    ControlMotor(0, kMotorRumble);
    ControlMotor(1, kMotorStopHard);
    ControlMotor(7, kMotorRumble); // no such port: ignored
    EXPECT_EQ(MotorCommand(0), kMotorRumble);
    EXPECT_EQ(MotorCommand(1), kMotorStopHard);
    EXPECT_FALSE(GetResetButtonState());
    SetResetButtonState(true);
    EXPECT_TRUE(GetResetButtonState());
}

} // namespace
