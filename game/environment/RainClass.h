// Rain falling around the camera. (Stand-in: no weather yet; drawing does nothing.)
#pragma once

class KedoCamera;

class RainClass {
public:
    static void Render(KedoCamera*) {}
};
