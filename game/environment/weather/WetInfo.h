// Under water: how the fog, the ambient light and the sun are tinted while the camera is below a
// water surface, read from the sky file's "WaterInfo" block. The light model finds the camera
// under water once a frame and calls Simulate_Underwater, which sets the fog by depth.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"

class FScope;
class KedoCamera;
class SkyWriter;

enum : uint32_t {
    UNDERWATER_ENABLED = 0x1,
    UNDERWATER_IS_ON = 0x2, // the camera is under water in this frame
};

struct WetInfo {
    KedoColor topColor;
    KedoColor bottomColor;
    float topRange;
    float bottomRange;
    float bottomDrop;
    uint32_t flags;
};

extern WetInfo wetInfo;
// The top colour's weight in the current blend: 1 at the surface (and above water), 0 at
// bottomDrop and deeper.
extern float wetState;
extern float lastDepth;

void Init_Underwater();
void ProcessWaterInfo(FScope* key);
void SaveWaterInfo(SkyWriter& file);
void Simulate_Underwater(KedoCamera* camera);
