// The device layer under all player controls: the four pads read into numbered device axes and
// buttons, events raised per change, one query per frame, and the rumble motors driven from a
// small queue of timed pulses per pad.
//
// Device axes (36): 0 always reads 0; 1..3 are relative pointer axes (nothing feeds them here);
// pad p owns 4 + 8p .. 11 + 8p: main stick X, main stick Y (up negative), C-stick X, unused,
// trigger difference R - L, C-stick Y (up negative), left trigger, right trigger. Values are held
// in units of 1/16384.
// Device buttons (394): 0..265 are keyboard and pointer buttons (never set here); pad p owns
// 266 + 32p .. 297 + 32p: Y, X, A, B, L, R, -, Z, -, -, -, Start, Up, Right, Down, Left.
#pragma once

#include <cstdint>

#include "host/pad/PAD.h"

class Input {
public:
    static constexpr int kAxisCount = 36;
    static constexpr int kButtonCount = 394;
    static constexpr int kPadCount = 4;
    static constexpr int kFirstPadAxis = 4;
    static constexpr int kAxesPerPad = 8;
    static constexpr int kFirstPadButton = 266;
    static constexpr int kButtonsPerPad = 32;
    static constexpr int kMaxForces = 16;
    static constexpr int32_t kAxisUnit = 16384;

    // Offsets inside a pad's block of axes.
    enum PadAxis {
        kStickX = 0,
        kStickY = 1,
        kSubstickX = 2,
        kTriggerDiff = 4,
        kSubstickY = 5,
        kTriggerL = 6,
        kTriggerR = 7
    };
    // Offsets inside a pad's block of buttons.
    enum PadButton {
        kButtonY = 0,
        kButtonX = 1,
        kButtonA = 2,
        kButtonB = 3,
        kButtonL = 4,
        kButtonR = 5,
        kButtonZ = 7,
        kButtonStart = 11,
        kButtonUp = 12,
        kButtonRight = 13,
        kButtonDown = 14,
        kButtonLeft = 15,
    };
    static constexpr int PadAxisIndex(int pad, int offset) {
        return kFirstPadAxis + kAxesPerPad * pad + offset;
    }
    static constexpr int PadButtonIndex(int pad, int offset) {
        return kFirstPadButton + kButtonsPerPad * pad + offset;
    }

    // Event callbacks; a button callback returning true keeps the change out of the latches.
    using AxisHandler = bool (*)(int axis, int value);
    using ButtonHandler = bool (*)(int button, bool pressed);

    // Stores the screen size (the first two arguments are unused), clears names, values and
    // latches.
    static void Init(unsigned, unsigned, unsigned width, unsigned height);
    static void Done();
    static bool IsInitialized() { return sysInit; }

    // Reads the pads (through the input journal) and raises the events.
    static void Update();
    // Fills 36 axes and 394 buttons with the frame's state and consumes the one-shot values.
    static void Query(float dt, float* axes, bool* buttons);
    static void Reset();

    static void SetButtonEventHandler(ButtonHandler handler);
    static void SetAxisEventHandler(AxisHandler handler);

    // Index of the first entry (from 1) whose name matches, whatever its letter case; 0 when none.
    static int GetButtonIndex(const char* name);
    static int GetAxisIndex(const char* name);
    // Out-of-range indices are ignored (names) or read as unnamed.
    static void SetButtonName(int index, const char* name);
    static void SetAxisName(int index, const char* name);
    static const char* GetButtonName(int index);
    static const char* GetAxisName(int index);

    static bool IsStickConnected(int pad);

    // Pointer.
    static void ShowCursor(bool show);
    static bool IsCursorVisible();
    static const int* MousePos();
    static const int* ScreenSize();
    static const int* CenterMouse();

    // Rumble.
    static void StartForce(int pad, float seconds, bool hard);
    static void UpdateForce(float dt);
    static void EnableForce(int pad, bool on);
    static void GlobalEnableForce(bool on);
    static void ClearForce();

    // Tests: the current raw value of an axis and the latches of a button.
    static int32_t GetAxisValue(int index);
    static int GetForceCount(int pad);

private:
    static host::pad::Status padState[kPadCount];
    static uint32_t axisName[kAxisCount];
    static int32_t axisValue[kAxisCount];
    static uint32_t buttonName[kButtonCount];
    static uint8_t buttonValue[kButtonCount];
    static uint8_t buttonClear[kButtonCount];
    static float endTime[kPadCount][kMaxForces];
    static uint8_t endHard[kPadCount][kMaxForces];
    static int32_t endCount[kPadCount];
    static bool global_force_enable;
    static bool force_enable[kPadCount];
    static bool sysInit;
    static bool showCursor;
    static AxisHandler axisHandler;
    static ButtonHandler buttonHandler;
    static int screenSize[2];
    static int mousePos[2];
};
