// The mission timer scripts use for every delay: it reads the simulation time since it was begun,
// holds its value while stopped and can be set to a value without changing whether it runs.
#pragma once

struct Timer {
    static constexpr float kStopped = 3.4028235e38f; // start while stopped

    // Stopped at 0 until begun.
    Timer() = default;
    // The value: the held value while stopped, else the time since the running timer read 0.
    operator float() const;
    // Sets the value; a stopped timer stays stopped, a running one runs on from it.
    Timer& operator=(float value);

    float start = kStopped;
    float elapsed = 0.0f;
    bool stopped = true;
};

// Starts the timer from 0 (a running timer restarts); the held value is kept for nothing.
void BeginTimer(Timer& timer);
// Holds the current value.
void StopTimer(Timer& timer);
// A stopped timer runs on from its held value; a running one is left alone.
void ResumeTimer(Timer& timer);
float GetTime(Timer& timer);
