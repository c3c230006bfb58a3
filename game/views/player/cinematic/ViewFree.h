// The free-flying camera core of the free-eye view: moved and turned by the pad's keys, with a
// speed that the two speed keys halve or double once per press, and a switch that hangs it high
// above player 0's unit looking straight down.
#pragma once

#include "engine/core/KedoVector.h"

class ViewFree {
public:
    static constexpr float kHalfPi = 1.5707964f;
    // Metres per second at speed 1 on the movement keys.
    static constexpr float kKeySpeed = 32.0f;
    // Metres above the unit when following it.
    static constexpr float kFollowHeight = 200.0f;

    // Each mission start: position, angles, speed and cursor back to their start values.
    static void Init();
    static void Done() {}
    static void Enter();
    static void Process();
    static void Exit();

    static KedoVector3 curPosit;
    static float curYaw;
    static float curPitch;
    static float speedScale;
    static bool cursorOn;
    // Set from the command line or a key; nothing clears it while the program runs.
    static bool sFollowActiveObject;

private:
    static bool sSpeedLatch;
    static bool sCursorHeld;
};
