// The prop generator: places foliage and small props around the camera and lends them collision
// proxies. (Stand-in: places nothing.)
#pragma once

class Terrain;

class PropGenerator {
public:
    // Starts the props of a loaded terrain from its foliage map (null when the file has none) and
    // the terrain's name.
    static void Setup(Terrain* terrain, unsigned char* foliage, const char* name);
    static void Destroy();
};
