// The shared linear congruential generator (multiplier 1664525, increment 1013904223).
#include "engine/core/KedoRand.h"

#include "engine/core/KedoJournal.h"

#include <cmath>

unsigned int randSeed = 0;

namespace {

constexpr float kTwoToMinus32 = 2.3283064365386963e-10f;

// Square root through three Newton steps of the reciprocal square root. The start is an exact
// reciprocal square root rather than a processor estimate, whose low bits differ between
// processors and would make replays machine-dependent.
float NewtonSqrt(float f) {
    float y = 1.0f / std::sqrt(f);
    for (int i = 0; i < 3; ++i) y = 0.5f * y * (3.0f - f * y * y);
    return f * y;
}

} // namespace

unsigned int KedoRand() {
    randSeed = randSeed * 1664525u + 1013904223u;
    return randSeed;
}

float KedoRandFloat() {
    const unsigned int state = KedoRand();
    KedoValue::Record(state, KedoValue::kUnchecked);
    return static_cast<float>(state) * kTwoToMinus32;
}

void KedoSeed(unsigned int seed) {
    KedoValue::Record(seed, KedoValue::kUnchecked);
    randSeed = seed;
}

float KedoRandNormal(float mean, float deviation) {
    float u, v, s;
    do {
        u = 2.0f * KedoRandFloat() - 1.0f;
        v = 2.0f * KedoRandFloat() - 1.0f;
        s = u * u + v * v;
    } while (s >= 1.0f || s < 1.0e-30f);
    const float ln = static_cast<float>(std::log(static_cast<double>(s)));
    float f = -2.0f * ln / s;
    if (f > 0.0f) f = NewtonSqrt(f);
    return deviation * (u * f) + mean;
}
