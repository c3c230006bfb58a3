// Cloud puffs: scene objects repeated on a 3 x 3 block of tiles round the camera, with per-type
// texture scrolling, from the sky file's "PuffInfo" block. Nothing fills the types' objects or
// the placed puffs yet, so with a count of 0 nothing is drawn.
#pragma once

#include <cstdint>

class FScope;
class KedoCamera;
class KedoObject;
class SkyWriter;

struct SkyPuffItem {
    float scale[3];
    float fade[3];
    float textureSpeed[2];
    float textureCoords[2];
    KedoObject* object;
};

struct SkyPuffInfo {
    static constexpr int kTypes = 8;
    int32_t typeCount;
    int32_t count;
    int32_t type; // 0: heights follow the camera's height, else absolute
    float tileSize;
    SkyPuffItem puffs[kTypes];
};

struct VisiblePuff {
    float x, y, z;
    int32_t type;
};

extern SkyPuffInfo skyPuffInfo;

class SkyPuff {
public:
    static constexpr int kVisible = 32;
    static void Init();
    static void Submit(KedoCamera* camera);
    static void Close();
    static VisiblePuff* GetVisible();
};

void ProcessPuffInfo(FScope* key);
void SavePuffInfo(SkyWriter& file);
