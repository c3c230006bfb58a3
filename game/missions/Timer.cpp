/*
 * Implements a timer with two states: while running only start counts, while stopped only elapsed
 * does.
 */
#include "game/missions/Timer.h"

#include "game/missions/utility/MissionUtility.h"

Timer::operator float() const {
    return stopped ? elapsed : MissionUtility::GetTime() - start;
}

// Set to 5 at time 30, a running timer gets start 25 and so reads 6 at time 31.
Timer& Timer::operator=(float value) {
    if (stopped)
        elapsed = value;
    else
        start = MissionUtility::GetTime() - value;
    return *this;
}

void BeginTimer(Timer& timer) {
    timer.start = MissionUtility::GetTime();
    timer.stopped = false;
}

void StopTimer(Timer& timer) {
    // Read before stopped is set; afterwards the conversion would return the old held value.
    timer.elapsed = float(timer);
    timer.start = Timer::kStopped;
    timer.stopped = true;
}

void ResumeTimer(Timer& timer) {
    if (!timer.stopped) return;
    timer.stopped = false;
    timer.start = MissionUtility::GetTime() - timer.elapsed;
}

float GetTime(Timer& timer) {
    return float(timer);
}
