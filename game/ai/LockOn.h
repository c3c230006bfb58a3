// How well a shooter's weapons hold on their aim, and the random aim error of a player's shots.
// (Stand-in: the lock-on factor is 1 with no lock-on target, the aim error is none and the packed
// offset of no error is 0.)
#pragma once

class KedoObject;

// The lock-on factor of the shooter on the target; writes the object locked on and the factor.
inline float gCalculateLockOn(KedoObject*, KedoObject*, KedoObject** lockTarget, float* lockFactor) {
    if (lockTarget) *lockTarget = nullptr;
    if (lockFactor) *lockFactor = 1.0f;
    return 1.0f;
}

// Advances the random aim error and writes it.
inline void gCalculateAimOffset(float* x, float* y) {
    if (x) *x = 0.0f;
    if (y) *y = 0.0f;
}

// The aim error in the packed form a weapon's port carries.
inline unsigned int gGenerateCompressedOffset(float, float) {
    return 0;
}
