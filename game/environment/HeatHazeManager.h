// The heat-haze distortion effect. (Stand-in: not built yet; drawing does nothing and the sky's
// switch is only kept.)
#pragma once

class KedoCamera;

class HeatHazeManager {
public:
    static void Render(KedoCamera*) {}
    static void Enable(bool on) { sEnabled = on; }
    static inline bool sEnabled = false;
};
