// How well a shooter's weapons hold on their aim, and the random aim error of every shot, human or
// computer-driven. The error is a point in [-1, 1]², scaled by the lock factor and packed for the
// weapon ports.
#pragma once

class KedoObject;

// The lock factor of the shooter on the target: 1.0 for a new target (0.0 without one), then, while
// the same target keeps its apparent angular speed below 10 degrees a second, falling by 0.2 a
// second down to 0.4. Writes the object locked on and the time the lock began.
float gCalculateLockOn(KedoObject* shooter, KedoObject* target, KedoObject** lockObj, float* lockTime);

// Moves the horizontal error by up to 0.4 (usually back toward and across the centre) and draws a
// new vertical error. Three draws of the shared generator.
void gCalculateAimOffset(float* x, float* y);

// The error as the weapon ports carry it: x × 16384 in the high half, y × 16384 in the low half,
// each truncated toward zero.
unsigned int gGenerateCompressedOffset(float x, float y);
