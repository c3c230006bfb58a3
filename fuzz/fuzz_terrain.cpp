// The terrain reader over arbitrary bytes, with and without LOD index lists: it must load or refuse
// without reading outside the file, and a loaded terrain's grids, layers and tree are walked.
#include <cstddef>
#include <cstdint>

#include "engine/core/KedoStartup.h"
#include "engine/render/gc/terrainfile/gcTerrainObj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        KedoStartup::InitEngine();
        return true;
    }();
    (void)started;
    for (bool lod : {false, true}) {
        gcTerrainObj::SetLodIndices(lod);
        auto* terrain = new (false) gcTerrainObj(nullptr, data, size);
        if (terrain->Ok()) {
            const KedoHeightMap* map = terrain->GetHeightMap();
            const int32_t n = terrain->GetSamples();
            uint32_t sum = 0;
            for (int32_t z = 0; z < n; ++z)
                sum += uint32_t(map->heightRows[z][n - 1]) + terrain->GetNormalIndices()[z * n];
            sum +=
                map->noGoZones[0x3FFFF] + map->goZones[0x1FFFF] + (map->foliage ? map->foliage[0x1FFFF] : 0);
            KedoVector3 min, max;
            TerrainGetExtents(min, max, terrain->GetQuadTree());
            sum += uint32_t(TerrainTreeCount(terrain->GetQuadTree()).leaves);
            if (sum == 0xFFFFFFFFu) __builtin_trap();
        }
        terrain->Release();
    }
    return 0;
}
