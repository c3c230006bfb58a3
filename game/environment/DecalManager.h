// Scorch marks and other decals laid on the terrain. (Stand-in: lays, ages and draws nothing.)
#pragma once

#include "engine/core/KedoVector.h"

class KedoCamera;

class DecalManager {
public:
    static void AddScorchMark(const KedoVector3& point, float size);
    // Starts and ends the decals of a loaded terrain.
    static void Create();
    static void Destroy();
    // Ages the decals by a frame step; draws them for a camera.
    static void Update(float step);
    static void Render(KedoCamera* camera);
};
