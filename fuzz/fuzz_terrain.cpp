// The terrain reader over arbitrary bytes, with and without LOD index lists: it must load or refuse
// without reading outside the file, and a loaded terrain's grids, layers and tree are walked.
// Inputs leave out the layers (fuzz/FuzzTerrain.h). The reader does not look at the file's first
// word, so its lowest bit chooses whether the tree carries LOD index lists: each input is read
// once, and the fuzzer reaches both forms.
#include <cstddef>
#include <cstdint>

#include "engine/core/KedoStartup.h"
#include "engine/render/gc/terrainfile/gcTerrainObj.h"
#include "fuzz/FuzzTerrain.h"

// Keeps the reads from being left out; any value is right (negative heights wrap around).
volatile uint32_t gSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        KedoStartup::InitEngine();
        return true;
    }();
    (void)started;
    const std::vector<uint8_t>& file = fuzzterrain::WithLayers(data, size);
    gcTerrainObj::SetLodIndices(size > 3 && (data[3] & 1) != 0);
    auto* terrain = new (false) gcTerrainObj(nullptr, file.data(), file.size());
    if (terrain->Ok()) {
        const KedoHeightMap* map = terrain->GetHeightMap();
        const int32_t n = terrain->GetSamples();
        uint32_t sum = 0;
        for (int32_t z = 0; z < n; ++z)
            sum += uint32_t(map->heightRows[z][n - 1]) + terrain->GetNormalIndices()[z * n];
        sum += map->noGoZones[0x3FFFF] + map->goZones[0x1FFFF] + (map->foliage ? map->foliage[0x1FFFF] : 0);
        KedoVector3 min, max;
        TerrainGetExtents(min, max, terrain->GetQuadTree());
        sum += uint32_t(TerrainTreeCount(terrain->GetQuadTree()).leaves);
        gSink = sum;
    }
    terrain->Release();
    return 0;
}
