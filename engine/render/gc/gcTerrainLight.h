// The terrain's lighting of objects that stand on it, as the console camera drives it per draw.
// (Stand-in: the switch and the light colour are kept; the two hardware lights, the light-map
// stage and the colour lookup come with the terrain lighting itself.)
#pragma once

#include "engine/core/KedoColor.h"

class KedoCamera;

class gcTerrainLight {
public:
    static void Enable(bool on);
    static bool IsEnabled();
    static void SetLightColor(const KedoColor& colour);
    static KedoColor GetLightColor();
    // Places the terrain lights for the camera.
    static void SetupLight(KedoCamera* camera);
    // Adds the light-map stage to the current draw while enabled.
    static void SetupTerrainShadowPass(KedoCamera* camera);
};
