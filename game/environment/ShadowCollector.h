// The game's shadow collector, which gathers the shadow casters of a view and makes their maps.
// (Stand-in: shadows are not drawn yet; every call does nothing.)
#pragma once

class KedoCamera;

class ShadowCollector {
public:
    static void BeginFrame(KedoCamera*) {}
    static void GenerateMaps(KedoCamera*) {}
    static void EndFrame() {}
};

// The one collector of the game.
inline ShadowCollector g_ShadowCollector;
