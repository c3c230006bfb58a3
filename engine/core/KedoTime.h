// The engine's frame clock: game time and frame step in milliseconds and float seconds. Every
// reading of the system clock passes through the journal so that a recording replays the same
// steps.
#pragma once

#include <cstdint>

class KedoTime {
public:
    // Milliseconds since the first call, from the OS time base (a 64-bit running count, so the
    // time base may wrap).
    static unsigned int GetSysClock();

    // Paused, frame 0, time 0, a nominal step of 100 ms.
    static void Init();
    // Game time set to ms; the paused state stays.
    static void Start(unsigned int ms);
    // Once a frame: measures the step since the last update and, unless paused, advances time.
    static void Update();
    // The paused interval is dropped: the step after Resume covers the time up to the pause
    // plus the time since the resume.
    static void Pause();
    static void Resume();

    static bool IsPaused() { return bPaused; }
    static float GetTime() { return fTime; }
    static uint32_t GetTimeMs() { return dwTime; }
    static float GetStep() { return fStep; }

    // "m:ss" under an hour, "h:mm:ss" from an hour on; seconds truncated toward zero. out must
    // hold 36 characters.
    static void ToString(float seconds, char* out);

    static uint32_t dwTime;
    static uint32_t dwStep;
    static float fTime;
    static float fStep;
    static float fStepInv; // infinite when the step is 0
    static bool bPaused;
    static uint32_t dwPrevious;
    static uint32_t dwWait;
    static uint32_t dwFrame;
};
