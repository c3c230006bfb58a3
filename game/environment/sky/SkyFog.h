// The fog dome: fog-coloured geometry round the camera at the visibility range whose alpha fades
// from the horizon up to a set elevation, drawn when the FOGSKY switch is on. Its three settings
// come only from the console; every sky load resets them.
#pragma once

class KedoCamera;
class KedoMeshGeometry;

struct SkyFogInfo {
    char texture[32];
    float height; // radians: the elevation at which the fog has faded out
    float angle;  // turns: horizontal offset of the texture
};

extern SkyFogInfo skyFogInfo;

class SkyFog {
public:
    static void Init();
    static bool Build();
    static void Submit(KedoCamera* camera);
    static void Close();
    static KedoMeshGeometry* GetGeometry();
    // The alpha of a vertex at that elevation for the fog's alpha byte.
    static int Alpha(float elevation, int fogAlpha);
};
