#include "game/environment/Sky.h"

#include "engine/render/gc/gcVideo.h"

#include <cstdio>

namespace {
char gSkyName[256] = "";
} // namespace

float gSkyDistance = 0.0f;

void Init_Sky() {
    gSkyName[0] = '\0';
}
void Load_Sky(const char* name) {
    std::snprintf(gSkyName, sizeof gSkyName, "%s", name ? name : "");
}
void Build_Sky() {}
void Close_Sky() {
    gSkyName[0] = '\0';
}
void Update_Light_Model(float) {}
void SkyTerrainInitializeTerrain() {}
// Until the dome is drawn, the frame behind the scene is cleared to a sky colour.
void Draw_Sky(KedoCamera*, int) {
    gcVideo::SetClearColor(KedoColor(70, 110, 160, 255));
}
const char* CurrentSkyName() {
    return gSkyName;
}
