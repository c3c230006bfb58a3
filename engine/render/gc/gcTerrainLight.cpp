// Terrain lighting of objects (stand-in: switch and colour only).
#include "engine/render/gc/gcTerrainLight.h"

namespace {
bool gEnabled = false;
KedoColor gColour{0, 0, 0, 255};
} // namespace

void gcTerrainLight::Enable(bool on) {
    gEnabled = on;
}
bool gcTerrainLight::IsEnabled() {
    return gEnabled;
}
void gcTerrainLight::SetLightColor(const KedoColor& colour) {
    gColour = colour;
}
KedoColor gcTerrainLight::GetLightColor() {
    return gColour;
}
void gcTerrainLight::SetupLight(KedoCamera*) {}
void gcTerrainLight::SetupTerrainShadowPass(KedoCamera*) {}
