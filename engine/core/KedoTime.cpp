// The frame clock over the OS time base.
#include "engine/core/KedoTime.h"

#include "engine/core/KedoJournal.h"
#include "host/os/OS.h"

#include <cstdio>
#include <limits>

uint32_t KedoTime::dwTime = 0;
uint32_t KedoTime::dwStep = 0;
float KedoTime::fTime = 0.0f;
float KedoTime::fStep = 0.0f;
float KedoTime::fStepInv = 0.0f;
bool KedoTime::bPaused = false;
// Clock reading from which the next Update measures its step.
uint32_t KedoTime::dwPrevious = 0;
// Milliseconds that had run since the last reading when Pause was called; Resume carries them into
// the next step.
uint32_t KedoTime::dwWait = 0;
uint32_t KedoTime::dwFrame = 0;

namespace {

bool clockStarted = false;
host::os::Time lastReading = 0;
uint64_t tickCount = 0;

// A clock reading passed through the journal: playback substitutes the recorded value.
uint32_t Journaled(uint32_t ms) {
    // The casts to int and back keep all 32 bits, so large readings survive the journal.
    int value = static_cast<int>(ms);
    KedoJournal::Record(value);
    return static_cast<uint32_t>(value);
}

void SetNominalStep() {
    KedoTime::dwStep = 100;
    KedoTime::fStep = 0.1f;
    KedoTime::fStepInv = 10.0f;
}

} // namespace

unsigned int KedoTime::GetSysClock() {
    const host::os::Time now = host::os::GetTime();
    if (!clockStarted) {
        clockStarted = true;
        lastReading = now;
    }
    // The console's time base never runs backwards; a host clock reset (tests) must not read as
    // a huge step.
    if (now > lastReading) tickCount += static_cast<uint64_t>(now - lastReading);
    lastReading = now;
    return static_cast<unsigned int>(tickCount / (host::os::kBusClock / 4000));
}

void KedoTime::Init() {
    bPaused = true;
    dwFrame = 0;
    dwPrevious = Journaled(GetSysClock());
    dwTime = 0;
    fTime = 0.0f;
    SetNominalStep();
}

void KedoTime::Start(unsigned int ms) {
    dwPrevious = Journaled(GetSysClock());
    dwTime = ms;
    fTime = static_cast<float>(ms) / 1000.0f;
    SetNominalStep();
}

void KedoTime::Update() {
    const uint32_t now = Journaled(GetSysClock());
    ++dwFrame;
    // Unsigned subtraction gives the right step even when the millisecond count wraps between two
    // updates.
    dwStep = now - dwPrevious;
    dwPrevious = now;
    // The step and dwPrevious are refreshed while paused too; only game time stands still.
    if (!bPaused) dwTime += dwStep;
    fStep = static_cast<float>(dwStep) / 1000.0f;
    // Derived anew from the integer total, so float rounding does not build up over frames.
    fTime = static_cast<float>(dwTime) / 1000.0f;
    fStepInv = fStep == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / fStep;
}

void KedoTime::Pause() {
    // A second Pause must not overwrite the wait saved by the first.
    if (bPaused) return;
    dwWait = Journaled(GetSysClock() - dwPrevious);
    bPaused = true;
}

void KedoTime::Resume() {
    if (!bPaused) return;
    // Backdates the last reading by the saved wait. Paused 10 ms after an update and resumed at
    // 5000, it becomes 4990, so an update at 5006 measures 16.
    dwPrevious = Journaled(GetSysClock() - dwWait);
    bPaused = false;
}

void KedoTime::ToString(float seconds, char* out) {
    // Out-of-range or NaN input must not reach the integer conversion.
    int s = 0;
    // 2147483520 is the largest float below 2^31, so whatever passes both limits fits an int. NaN
    // fails every comparison, including the one with itself, and leaves s at 0.
    if (seconds >= 2147483520.0f)
        s = std::numeric_limits<int>::max();
    else if (seconds <= -2147483520.0f)
        s = std::numeric_limits<int>::min() + 1;
    else if (seconds == seconds)
        s = static_cast<int>(seconds);
    if (s < 3600)
        std::sprintf(out, "%d:%.2d", s / 60, s % 60);
    else
        std::sprintf(out, "%d:%.2d:%.2d", s / 3600, (s / 60) % 60, s % 60);
}
