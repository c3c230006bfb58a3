// Rain around the camera: straight strings, each with its own small deviation in direction and
// speed, along which a few beads travel and wrap inside a block of space. The beads' places come
// from the game clock in 32-bit fixed point, modulo the block in world coordinates, so the rain
// stays put in the world while the camera moves; one block's vertices are written once a frame and
// drawn for each visible block of a 5 x 5 grid without its corners. Settings from the sky file's
// "RainInfo" block. The rain owns and drives the splats.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoVector.h"

class FScope;
class KedoCamera;
class KedoMaterial;
class SkyWriter;
class SplatClass;

class RainClass {
public:
    static constexpr int kMaxGrids = 32;
    static constexpr int kMaxBeads = 8;
    static constexpr int kBlocks = 21;

    struct RainInfo {
        float blockSize[2]; // size, height
        int32_t stringGrids;
        int32_t stringCount; // stringGrids squared, set by Build
        int32_t beadCount;
        float beadSize[2]; // width, length
        float beadSpeed;
        KedoColor beadColor;
        char beadTexture[32];
        bool beadModulate;
        float stringAngle; // radians from the vertical, in the x-y plane
        bool enabled;
    };

    struct RainString {
        uint32_t beads[kMaxBeads]; // time offsets, milliseconds
        uint32_t position[3];      // start in units of the block's extent / 2^32
        int32_t velocity[3];       // per millisecond, same units
        float direction[3];
    };

    static void Init();
    static void Build();
    // Stores the name (cut to 31 characters) and remakes the material; a null or empty name only
    // remakes it.
    static void CreateMaterial(const char* name);
    static void Enable(bool on);
    static void Render(KedoCamera* camera);
    static void Done();

    // A bead's block-local position at a game time, given the frame's fixed-point offsets.
    static KedoVector3 BeadPosition(const RainString& s, int bead, uint32_t timeMs, const uint32_t offset[3]);
    // The fixed-point offsets that tie the pattern to the world for a grid centre.
    static void LocalOffsets(const KedoVector3& centre, uint32_t out[3]);
    // The bead side vector for the view direction F and the camera's up axis U.
    static KedoVector3 SideVector(const KedoVector3& F, const KedoVector3& U);

    static RainInfo rainInfo;
    static RainString* rainString;
    static KedoMaterial* beadMaterial;
    static KedoVector3 direction;
    static KedoVector3 worldCenter;
    static KedoVector3 blockRadius;
    static uint32_t localOffsetX, localOffsetY, localOffsetZ;
    static float blockSizeInv, blockHeightInv, scaleSize, scaleHeight, scaleSizeInv, scaleHeightInv;
    static const float gridOffset[kBlocks][2];
    static SplatClass* splatClass;
};

void ProcessRainInfo(FScope* key);
void SaveRainInfo(SkyWriter& file);
