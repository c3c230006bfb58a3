// Random whole numbers for AI choices, drawn from the one shared generator.
#pragma once

#include "engine/core/KedoRand.h"

// A uniform integer from lo to hi; lo when hi <= lo. One draw, and none when hi <= lo.
inline int gGetRandomInt(int lo, int hi) {
    if (hi <= lo) return lo;
    const int value = int(float(lo) + float(hi + 1 - lo) * KedoRandFloat());
    // The generator can return exactly 1.0, which would give hi + 1.
    return value > hi ? hi : value;
}
