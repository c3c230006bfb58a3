// The terrain's lighting of objects that stand on it: two directional hardware lights (one shining
// down, one up) in the mission's light colour, the terrain's light map projected from above onto
// objects as an extra texture stage, and the terrain colour under a world position. Set up by the
// console terrain when it loads and released with it; the console camera drives it per draw.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoVector.h"
#include "engine/render/KedoRenderItem.h"

class KedoCamera;
class KedoVideo;
class gcLight;
class gcNativeSurface;
class gcTerrainObj;

class gcTerrainLight {
public:
    // Takes the terrain's size, scale, colour map and light map, makes the two lights (disabled and
    // inactive) and the colour-map matrix, and switches the terrain light on in white.
    static void Initialize(KedoVideo* video, gcTerrainObj* terrain);
    // Drops the maps and the lights.
    static void Release();

    // Switches the terrain light and makes both lights active or inactive.
    static void Enable(bool on);
    static bool IsEnabled();
    // The light colour: (R, G, B) / 255 with alpha 1.
    static void SetLightColor(const KedoColor& colour);
    // The light colour in bytes (the stored floats x 255, rounded).
    static KedoColor GetLightColor();
    static KedoColorValue GetLightColorValue();
    // Places the terrain lights for the camera.
    static void SetupLight(KedoCamera* camera);
    // Adds the light-map stage to the current draw while enabled.
    static void SetupTerrainShadowPass(KedoCamera* camera);

    // The colour-map colour under a world position (x and z; y is ignored).
    static KedoColor GetTerrainColor(const KedoVector3& position);
    // Bilinear sample of the colour map at (u, v), clamped to 0 to 1. Black without a colour map.
    static KedoColor GetColorMapPixel(float u, float v);

    // State, for the camera, the terrain and tests.
    static gcLight* GetTopLight();
    static gcLight* GetBottomLight();
    static gcNativeSurface* GetColorMap();
    static gcNativeSurface* GetLightMap();
    // Maps world (x, y, z, 1) to colour-map (u, v) in rows 0 and 1 (row-vector form: columns 0, 1).
    static const KedoMatrix& GetColorMatrix();
    static float GetTerrainSize();
    static float GetTerrainScale();
};
