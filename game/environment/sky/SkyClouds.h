// Cloud sprites: flat horizontal squares, one per placed cloud, repeated over a 3 x 3 block of
// tiles around the camera, each with its own texture orientation. There is no file block for
// them: the layer draws whatever CloudSet and the placed clouds hold, which Init empties.
#pragma once

#include <cstdint>

#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoMaterial;

struct CloudSet {
    static constexpr int kTypes = 8;
    int32_t count;      // placed clouds drawn
    int32_t heightMode; // 0: heights follow the camera's height, else absolute
    float tileSize;
    float size[kTypes];
    KedoMaterial* material[kTypes];
};

struct VisibleCloud {
    float x, y, z;
    int32_t type;
    int32_t orientation; // 0..3
};

class SkyClouds {
public:
    static constexpr int kPlaced = 32;
    static void Init();
    static void Close();
    static void Submit(KedoCamera* camera);
    static void GeneratePoly(KedoCamera* camera, KedoMaterial* material, const KedoVector3& centre,
                             float half, int orientation);

    static CloudSet cloudSet;
    static VisibleCloud visibleCloud[kPlaced];
};
