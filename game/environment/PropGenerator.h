// The prop generator: places foliage and small props around the camera and lends them collision
// proxies. (Stand-in: places nothing.)
#pragma once

class PropGenerator {
public:
    static void Setup();
    static void Destroy();
};
