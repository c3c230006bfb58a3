#include "game/environment/particles/ParticleKeys.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoVector.h"

#include <cstdint>

namespace particlekeys {

namespace {

// Reads `count` values as minimum and maximum pairs when `ranged`, else as plain minima.
void ReadValues(FScope* key, int count, bool ranged, float* min, float* range, bool& random) {
    random = false;
    for (int i = 0; i < count; ++i) {
        min[i] = key->NextArgFloat();
        range[i] = ranged ? key->NextArgFloat() - min[i] : 0.0f;
        if (range[i] != 0.0f) random = true;
    }
}

} // namespace

void ReadRange(FScope* key, float& min, float& range, bool& random) {
    const bool ranged = key->GetArgumentCount() == 2;
    ReadValues(key, 1, ranged, &min, &range, random);
}

void ReadRange(FScope* key, int& min, int& range, bool& random) {
    const bool ranged = key->GetArgumentCount() == 2;
    min = key->NextArgInteger();
    // Wide arithmetic: the two integers of a file may be far apart.
    range = ranged ? int(int64_t(key->NextArgInteger()) - min) : 0;
    random = range != 0;
}

void ReadVector(FScope* key, KedoVector3& min, KedoVector3& range, bool& random) {
    float lo[3], span[3];
    ReadValues(key, 3, key->GetArgumentCount() == 6, lo, span, random);
    min = {lo[0], lo[1], lo[2]};
    range = {span[0], span[1], span[2]};
}

void ReadColor(FScope* key, float min[4], float range[4], bool& random) {
    ReadValues(key, 4, key->GetArgumentCount() == 8, min, range, random);
}

} // namespace particlekeys
