/*
 * Passes the sky's questions and settings on through a table of function pointers, each tested
 * before it is called, so an unset link answers false or does nothing.
 */
#include "game/environment/sky/SkyWorldTerrain.h"

namespace {
SkyWorldTerrain::Links gLinks;
} // namespace

void SkyWorldTerrain::SetLinks(const Links& links) {
    // The whole table is replaced, so a null pointer in links clears an earlier one.
    gLinks = links;
}
const SkyWorldTerrain::Links& SkyWorldTerrain::GetLinks() {
    return gLinks;
}

bool SkyWorldTerrain::WaterLevel(float x, float z, float& level) {
    return gLinks.waterLevel && gLinks.waterLevel(x, z, level);
}

bool SkyWorldTerrain::WaterColour(KedoColor& out) {
    return gLinks.waterColour && gLinks.waterColour(out);
}

void SkyWorldTerrain::ApplySettings(bool envMap, int layer, bool specular, const char* fadeTexture, int count,
                                    char** textures) {
    if (gLinks.applySettings) gLinks.applySettings(envMap, layer, specular, fadeTexture, count, textures);
}
