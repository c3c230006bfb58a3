// What the sky asks of the world terrain, which lives in a library above it: the water under a
// point, the colour of the first water slot and the terrain's sky settings. The terrain library
// registers the answers at start-up; until then there is no terrain.
#pragma once

#include "engine/core/KedoColor.h"

class SkyWorldTerrain {
public:
    struct Links {
        // The height of the water slot under (x, z) in metres; false without a world terrain.
        bool (*waterLevel)(float x, float z, float& level) = nullptr;
        // The colour of water slot 1; false without a world terrain.
        bool (*waterColour)(KedoColor& out) = nullptr;
        // Hands the environment-map and specular settings to the world terrain, if there is one.
        void (*applySettings)(bool envMap, int layer, bool specular, const char* fadeTexture, int count,
                              char** textures) = nullptr;
    };
    static void SetLinks(const Links& links);
    static const Links& GetLinks();

    static bool WaterLevel(float x, float z, float& level);
    static bool WaterColour(KedoColor& out);
    static void ApplySettings(bool envMap, int layer, bool specular, const char* fadeTexture, int count,
                              char** textures);
};
