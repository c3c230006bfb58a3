// Scalar helpers shared by all the maths: clamping and min/max with the engine's tie rules, the
// reciprocal square root, and the rounding-mode hook.
#pragma once

#include <cmath>

// low when value < low, high when value > high, otherwise value. Written with two strict tests so
// that a float NaN comes back unchanged rather than as one of the bounds.
inline int clamp(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}
inline long clamp(long value, long low, long high) {
    return value < low ? low : (value > high ? high : value);
}
inline float clamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

// min is "a when a < b, else b" and max "a unless a < b": a tie or a float NaN fails a < b, so min
// then gives b and max gives a.
inline int min(int a, int b) {
    return a < b ? a : b;
}
inline long min(long a, long b) {
    return a < b ? a : b;
}
inline unsigned int min(unsigned int a, unsigned int b) {
    return a < b ? a : b;
}
inline float min(float a, float b) {
    return a < b ? a : b;
}
inline int max(int a, int b) {
    return a < b ? b : a;
}
inline long max(long a, long b) {
    return a < b ? b : a;
}
inline unsigned int max(unsigned int a, unsigned int b) {
    return a < b ? b : a;
}
inline float max(float a, float b) {
    return a < b ? b : a;
}

// Reciprocal square root. The smallest normal float (2^-126) is added first so that 0 gives a large
// finite value (about 9.2e18) instead of an infinity. The value is a correctly rounded single-precision
// square root and division rather than the processor's estimate instruction: the estimate's bits
// differ between x86 vendors, and replays and turn checksums must agree on every machine that runs
// the same build. Single precision keeps it short: animation mixing renormalises hundreds of
// quaternions a step through it.
inline float rsqrt(float x) {
    return 1.0f / std::sqrt(x + 0x1p-126f);
}

// The console's rounding-mode switch. SSE arithmetic always rounds to nearest, which is what every
// caller expects, so there is nothing to change.
inline int KedoSetRounding(unsigned int /*mode*/) {
    return 0;
}
