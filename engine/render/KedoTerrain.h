// The renderer's height-field terrain: a scene object made by the video device from a terrain
// file, which the game reads back through its height-map record.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoVector.h"
#include "engine/scene/objects/KedoObject.h"

class KedoCamera;
class KedoLight;
class KedoVideo;

// What the game reads of a loaded terrain. The grids and layers belong to the terrain and live as
// long as it does.
struct KedoHeightMap {
    int32_t minX = 0; // extents in grid coordinates
    int32_t minZ = 0;
    int32_t maxX = 0;
    int32_t maxZ = 0;
    int32_t worldSize = 0;
    int32_t foliagePresent = 0;
    float heightGranularity = 0.0f; // metres per height unit
    float metersPerGrid = 0.0f;
    int32_t samples = 0;            // N: rows, and heights per row
    int16_t** heightRows = nullptr; // one pointer per row (z) of N heights (x)
    int16_t* heights = nullptr;     // N x N, row by row
    uint8_t* foliage = nullptr;     // 131072 bytes, or null
    uint8_t* noGoZones = nullptr;   // 262144 bytes
    uint8_t* goZones = nullptr;     // 131072 bytes
    float tileScales[16] = {};      // textures per metre of each tile
};

// Chooses the environment map of the terrain for a camera; the index is the one given to
// SetEnvMapInfo.
using KedoTerrainEnvMapCallback = void (*)(KedoCamera* camera, int index);

class KedoTerrain : public KedoObject {
public:
    KEDO_TYPE(KedoTerrain, KedoObject)

    explicit KedoTerrain(const char* name) : KedoObject(name) {}

    virtual bool Ok() const = 0;
    // Null while not loaded.
    virtual const KedoHeightMap* GetHeightMap() const = 0;
    // The ground colour under a world position.
    virtual KedoColor GetColor(const KedoVector3& position) const = 0;
    virtual void SetEnvMapInfo(KedoVideo* video, bool enable, int index,
                               KedoTerrainEnvMapCallback callback) = 0;
    virtual void SetSpecularInfo(KedoVideo* video, bool enable, const char* texture, int count,
                                 char** masks) = 0;
    virtual void ShadowRenderHack(KedoCamera* camera, KedoCamera* shadowCamera, KedoObject* caster,
                                  KedoLight* light) = 0;
    virtual void EnableDetail(bool on) = 0;

    bool IsProcedural() const override { return true; }
    void Render(KedoCamera*, const KedoMatrix&, unsigned int) const override {}
};
