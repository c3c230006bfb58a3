// Table sine and cosine for per-frame code, and single-precision wrappers of the inverse functions.
#pragma once

#include <array>
#include <climits>

// sin(2*pi*i/8192) for i = 0..8191, rounded to float. Built at compile time, so it is ready before any
// static initialiser can ask for a sine.
extern const std::array<float, 8192> SinCosTable;

namespace InternalTrig {

// Table steps per radian: 8192/(2*pi) rounded to float (1303.7972).
inline constexpr float kStepsPerRadian = static_cast<float>(8192.0 / (2.0 * 3.14159265358979323846));

// Float to int by truncation toward 0, saturating at the int limits, NaN giving INT_MIN: the
// console's conversion, spelt out because a plain cast of an out-of-range float is undefined.
inline int TruncateSaturating(float v) {
    if (v != v) return INT_MIN;
    if (v >= 2147483648.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(v);
}

// Masking the two's-complement index wraps negative angles onto the top of the table: an angle one to
// two steps below 0 reads entry 8191 (truncation sends anything less than a step below 0 to entry 0).
// NaN and huge angles land on entry 0 or 8191.
inline float TableSine(float angle) {
    return SinCosTable[static_cast<unsigned>(TruncateSaturating(angle * kStepsPerRadian)) & 8191u];
}

} // namespace InternalTrig

// No interpolation between entries: the step is 2*pi/8192, the error at most about 0.0008.
inline float Kedo_sin(float a) {
    return InternalTrig::TableSine(a);
}

// The quarter turn is added in single precision (pi/2 as the float 1.5707964) before the scaling.
inline float Kedo_cos(float a) {
    return InternalTrig::TableSine(a + 1.5707964f);
}

// Arguments are clamped to [-1, 1] first, so rounding noise just outside the domain gives 0 or pi
// rather than NaN.
float Kedo_acos(float c);
float Kedo_asin(float s);
float Kedo_atan2(float y, float x);
