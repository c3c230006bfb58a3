// The heat-haze distortion effect. (Stand-in: not built yet; drawing does nothing.)
#pragma once

class KedoCamera;

class HeatHazeManager {
public:
    static void Render(KedoCamera*) {}
};
