// The four controller ports: pads and rumble, and the console's reset button.
//
// Pads come from SDL2 game controllers (any common controller, in the order they are plugged)
// and, for port 0, from the keyboard; without SDL (headless) every port reads as a connected,
// idle pad and the engine's journal playback supplies recorded pads. Every read is a poll point.
//
// Keyboard map of port 0 (combined with a controller on port 0 when one is plugged):
//   arrow keys       main stick (full deflection)
//   I / J / K / L    C-stick up / left / down / right
//   Q / E            left / right trigger, fully pressed (analog value and digital L / R)
//   A B X Y Z        the buttons of the same name
//   T / F / G / H    D-pad up / left / down / right
//   Return           Start
// Escape and the window's close button belong to the window, not to the pad.
//
// Ranges. Raw readings are signed 8-bit stick positions and unsigned 8-bit trigger positions;
// Clamp takes off a dead zone and limits each axis, leaving the main stick -40..40, the C-stick
// -31..31 and the triggers 0..150 (each stick axis on its own: a diagonal may reach both limits).
#pragma once

#include <cstdint>

namespace host::pad {

constexpr int kMaxControllers = 4;

// Buttons of a reading.
constexpr uint16_t kButtonLeft = 0x0001;
constexpr uint16_t kButtonRight = 0x0002;
constexpr uint16_t kButtonDown = 0x0004;
constexpr uint16_t kButtonUp = 0x0008;
constexpr uint16_t kTriggerZ = 0x0010;
constexpr uint16_t kTriggerR = 0x0020;
constexpr uint16_t kTriggerL = 0x0040;
constexpr uint16_t kButtonA = 0x0100;
constexpr uint16_t kButtonB = 0x0200;
constexpr uint16_t kButtonX = 0x0400;
constexpr uint16_t kButtonY = 0x0800;
constexpr uint16_t kButtonStart = 0x1000;

// Error field of a reading.
constexpr int8_t kErrNone = 0;
constexpr int8_t kErrNoController = -1;
constexpr int8_t kErrNotReady = -2;
constexpr int8_t kErrTransfer = -3;

// Ranges left by Clamp, and the dead zones it takes off.
constexpr int kStickRange = 40;
constexpr int kSubstickRange = 31;
constexpr int kTriggerRange = 150;
constexpr int kStickDeadZone = 10;
constexpr int kSubstickDeadZone = 10;
constexpr int kTriggerDeadZone = 20;

// Motor commands.
constexpr uint32_t kMotorStop = 0;
constexpr uint32_t kMotorRumble = 1;
constexpr uint32_t kMotorStopHard = 2;

// The channel bit of port chan in the masks of Reset and Recalibrate.
constexpr uint32_t ChannelBit(int chan) {
    return 0x80000000u >> chan;
}

// One port's reading (12 bytes on the console).
struct Status {
    uint16_t button = 0;
    int8_t stickX = 0;
    int8_t stickY = 0; // up is positive
    int8_t substickX = 0;
    int8_t substickY = 0;
    uint8_t triggerL = 0;
    uint8_t triggerR = 0;
    uint8_t analogA = 0;
    uint8_t analogB = 0;
    int8_t err = kErrNone;
};

// ---- Console library calls --------------------------------------------------------------------
// The library's start-up; safe during static initialisation.
void Init();
// Fills the readings of the four ports (a poll point). A port whose last Reset has not yet
// brought it back reads kErrNotReady once. Returns the channel bits of the ports read without
// error.
uint32_t Read(Status status[kMaxControllers]);
// Takes the dead zones off and limits sticks and triggers to their ranges, in place; readings
// with an error are left alone.
void Clamp(Status status[kMaxControllers]);
// Resets the ports of the mask: they read not-ready once, then come back (a pad plugged in since
// is picked up). Returns true.
bool Reset(uint32_t mask);
// Recalibrates the ports of the mask (takes their current stick positions as the centre).
// Returns false when refused (a port of the mask has no pad).
bool Recalibrate(uint32_t mask);
// Rumble: kMotorRumble starts the motor of a port, kMotorStop and kMotorStopHard stop it.
void ControlMotor(int32_t chan, uint32_t command);

// ---- The console's reset button ---------------------------------------------------------------
// True while the reset button is held. No key or controller button drives it on a PC (the window
// ends the program instead); tests press it with SetResetButtonState.
bool GetResetButtonState();
void SetResetButtonState(bool pressed);

// ---- Host -------------------------------------------------------------------------------------
// Opens the devices: with useSdl, SDL2's game-controller subsystem (controllers are opened as
// they are plugged) and the keyboard for port 0; when the subsystem cannot start, ports read as
// having no controller except port 0's keyboard, which reads idle until keys are held. Without
// useSdl every port reads as a connected, idle pad. Needs no window and takes no window events.
void StartDevices(bool useSdl);
void StopDevices();
// Called at the start of every Read, before any port is read, so that the host's pad script can
// change injected readings read by read. Null for none.
using ReadHook = void (*)();
void SetReadHook(ReadHook hook);

// ---- Tests ------------------------------------------------------------------------------------
// From now on port chan reads exactly this (before Clamp), whatever the devices say.
void InjectStatus(int chan, const Status& status);
void ClearInjection(int chan);
// Last motor command given to the port (kMotorStop at start).
uint32_t MotorCommand(int chan);
// How often the port was reset and recalibrated since the last ResetForTests.
int ResetCount(int chan);
int RecalibrateCount(int chan);
// Makes Recalibrate refuse (return false) whatever the ports hold.
void SetRecalibrateRefused(bool refused);
// Back to the power-on state: no devices, no injection, counters at 0, reset button up.
void ResetForTests();

} // namespace host::pad
