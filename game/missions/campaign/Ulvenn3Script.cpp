#include "game/missions/campaign/Ulvenn3Script.h"

#include <cstddef>

namespace {

template <class T, std::size_t N>
int MarkerDistance(const T (&span)[N]) {
    return int(&span[N - 1] - &span[0]);
}

} // namespace

Ulvenn3Script::Ulvenn3Script() {
    boolList = mBoolSpan + 1;
    boolCount = MarkerDistance(mBoolSpan); // up to and including the closing marker
    floatList = mFloatSpan + 1;
    floatCount = MarkerDistance(mFloatSpan) - 1;
    handleList = mHandleSpan + 1;
    handleCount = MarkerDistance(mHandleSpan) - 1;
    intList = mIntSpan + 1;
    intCount = MarkerDistance(mIntSpan) - 1;
}

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Ulvenn3Script::Setup() {}

void Ulvenn3Script::Execute() {}
