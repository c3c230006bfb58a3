// terraininfo: loads a terrain file through the console terrain and prints what it read.
//
//   terraininfo NAME [--disc DIR]
//
// NAME is the terrain's name (its last three characters give way to "gxw", so "valley.gxw" and
// "valley.ter" both name valley.gxw). With --disc, DIR is the disc and NAME a disc path or a bare
// name found anywhere on it; without, NAME is a host path and its folder the disc. Prints the
// header, grid, maps, tile layers and a summary of the quad tree; exit status 1 with the reader's
// message when the terrain does not load.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/KedoStartup.h"
#include "engine/render/EngineSteps.h"
#include "engine/render/NullVideo.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/terrainfile/gcTerrainObj.h"
#include "tools/ToolDisc.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: terraininfo NAME [--disc DIR]\n");
    return 2;
}

void Print(const gcTerrainObj& terrain, const char* name) {
    const KedoHeightMap& map = *terrain.GetHeightMap();
    const int32_t n = terrain.GetSamples();
    int lo = 32767, hi = -32768;
    for (int32_t i = 0; i < n * n; ++i) {
        lo = std::min<int>(lo, map.heights[i]);
        hi = std::max<int>(hi, map.heights[i]);
    }
    std::printf("terrain %s\n", name);
    std::printf("version %u\n", terrain.GetVersion());
    std::printf("grid %d x %d, maps %d x %d\n", n, n, terrain.GetMapSize(), terrain.GetMapSize());
    std::printf("world size %d, metres per grid %g, height granularity %g\n", map.worldSize,
                double(map.metersPerGrid), double(map.heightGranularity));
    std::printf("extents %d %d %d %d\n", map.minX, map.minZ, map.maxX, map.maxZ);
    std::printf("heights %d to %d\n", lo, hi);
    int alphaSlots = 0;
    for (int i = 0; i < gcTerrainObj::kAlphaMaps; ++i) alphaSlots += terrain.GetAlphaMap(i) ? 1 : 0;
    std::printf("colour map %u bytes, light map %u bytes, alpha maps %u in the file, %d held\n",
                terrain.GetColorMap()->GetImageBytes(), terrain.GetLightMap()->GetImageBytes(),
                terrain.GetAlphaMapCount(), alphaSlots);
    std::printf("foliage %s\n", map.foliage ? "yes" : "no");
    for (int i = 0; i < gcTerrainObj::kTiles; ++i) {
        if (!terrain.GetTileName(i)[0] && !terrain.GetDetailName(i)[0]) continue;
        std::printf("tile %d \"%s\" detail \"%s\" scale %g alpha map %d channel %d\n", i,
                    terrain.GetTileName(i), terrain.GetDetailName(i), double(map.tileScales[i]),
                    terrain.GetAlphaMapOfTile(i), terrain.GetAlphaChannelOfTile(i));
    }
    const TerrainTreeStats stats = TerrainTreeCount(terrain.GetQuadTree());
    std::printf("quad tree %d nodes, %d leaves, depth %d\n", stats.nodes, stats.leaves, stats.depth);
    KedoVector3 min, max;
    TerrainGetExtents(min, max, terrain.GetQuadTree());
    if (stats.leaves > 0)
        std::printf("bounds (%g, %g, %g) to (%g, %g, %g)\n", double(min.x), double(min.y), double(min.z),
                    double(max.x), double(max.y), double(max.z));
}

} // namespace

int main(int argc, char** argv) {
    const char* disc = nullptr;
    const char* file = nullptr;
    if (!tooldisc::ParseDiscAndFile(argc, argv, disc, file)) return Usage();

    RegisterEngineSteps();
    KedoStartup::InitEngine();
    std::string name;
    if (!tooldisc::UseDiscOrHostFile("terraininfo", disc, file, name)) return 1;

    NullVideo* video = new (false) NullVideo();
    auto* terrain = new (false) gcTerrainObj(video, name.c_str());
    int status = 1;
    if (!terrain->Ok()) {
        std::fprintf(stderr, "terraininfo: %s did not load: %s\n", file, terrain->GetError().c_str());
    } else {
        Print(*terrain, file);
        status = 0;
    }
    terrain->Release();
    video->Release();
    return status;
}
