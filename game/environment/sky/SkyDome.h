// The sky dome: a half (or full) sphere of unit radius about the camera, scaled to the visibility
// range and drawn first in every sky pass, whose vertex colours are an ambient colour plus up to
// 32 coloured glows baked in when it is built. Settings from the sky file's "DomeInfo" block.
#pragma once

#include "engine/core/KedoVector.h"

class FScope;
class KedoCamera;
class KedoMaterial;
class KedoMeshGeometry;
class SkyWriter;

struct SkyLight {
    float azimuth;   // radians, from +z towards +x
    float elevation; // radians above the horizon
    float range;     // straight-line radius on the unit sphere; 0 or less: off
    float attenuation;
    float color[3];
};

struct SkyDomeInfo {
    static constexpr int kLights = 32;
    char texture[32];
    float ambient[3];
    float angle; // turns
    SkyLight lights[kLights];
};

extern SkyDomeInfo skyDomeInfo;

class SkyDome {
public:
    static void Init();
    // Rebuilds material and geometry from skyDomeInfo and the full-sphere switch; 1.
    static int Build();
    static void Submit(KedoCamera* camera);
    static void Close();
    // The built geometry, null before the first Build.
    static KedoMeshGeometry* GetGeometry();
    // The summed colour of one channel split into the diffuse byte and the specular byte that the
    // second stage adds back (half of what lies above full brightness).
    static void SplitColor(float sum, int& diffuse, int& specular);
    // The summed light colour at a point of the unit sphere.
    static KedoVector3 LightAt(const KedoVector3& p);
};

void ProcessDomeInfo(FScope* key);
void SaveDomeInfo(SkyWriter& file);
void SkyDome_AddSegment(KedoMaterial* material, int quadrant, int lower);
