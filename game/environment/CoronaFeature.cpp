/*
 * Holds the coronas' switch as one flag, on at start.
 */
#include "game/environment/CoronaFeature.h"

namespace {
bool gEnabled = true;
} // namespace

void CoronaFeature::SetEnable(bool on) {
    gEnabled = on;
}
bool CoronaFeature::IsEnabled() {
    return gEnabled;
}
