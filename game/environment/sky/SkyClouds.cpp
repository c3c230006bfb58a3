/*
 * Draws a set of clouds as flat horizontal squares, repeated over a block of three by three tiles
 * around the camera. Submit places each cloud of visibleCloud from the sizes and materials in
 * cloudSet, and GeneratePoly renders one square. After Init the count is zero, so Submit draws
 * nothing.
 */
#include "game/environment/sky/SkyClouds.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/scene/surfaces/KedoMaterial.h"

#include <cmath>
#include <cstring>

CloudSet SkyClouds::cloudSet{};
VisibleCloud SkyClouds::visibleCloud[SkyClouds::kPlaced] = {};

namespace {

// Texture coordinates of the corners (-,-), (+,-), (+,+), (-,+) for each of four orientations.
constexpr float uvTable[4][4][2] = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                                    {{1, 0}, {1, 1}, {0, 1}, {0, 0}},
                                    {{1, 1}, {0, 1}, {0, 0}, {1, 0}},
                                    {{0, 1}, {0, 0}, {1, 0}, {1, 1}}};
constexpr int CloudTile[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0},
                                 {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

} // namespace

void SkyClouds::Init() {
    std::memset(&cloudSet, 0, sizeof cloudSet);
    std::memset(visibleCloud, 0, sizeof visibleCloud);
}

void SkyClouds::Close() {
    Init();
}

void SkyClouds::Submit(KedoCamera* camera) {
    if (cloudSet.count <= 0 || !camera) return;
    const KedoVector3 p = camera->GetWorldPosition();
    const float tile = cloudSet.tileSize;
    // Snaps the camera to a multiple of the tile size, so clouds keep their world position until
    // the camera enters another tile. With a tile of 100, x = 250 gives 200 and x = -250 gives
    // -200. A zero tile is kept out of fmod, which would return NaN.
    const float tx = tile != 0.0f ? p.x - std::fmod(p.x, tile) : p.x;
    const float tz = tile != 0.0f ? p.z - std::fmod(p.z, tile) : p.z;
    // In mode 0 cloud heights are relative to the camera; otherwise they are world heights.
    const float baseY = cloudSet.heightMode != 0 ? 0.0f : p.y;
    const int count = cloudSet.count < kPlaced ? cloudSet.count : kPlaced;
    for (int k = 0; k < count; ++k) {
        const VisibleCloud& c = visibleCloud[k];
        // An unknown type falls back to 0, keeping the size and material lookups in range.
        const int type = c.type >= 0 && c.type < CloudSet::kTypes ? c.type : 0;
        const float half = 0.5f * cloudSet.size[type];
        // Each cloud one unit lower than the one before, so overlapping clouds never share a height.
        for (const auto& o : CloudTile)
            GeneratePoly(camera, cloudSet.material[type],
                         KedoVector3(tx + c.x + float(o[0]) * tile, baseY + c.y - float(k),
                                     tz + c.z + float(o[1]) * tile),
                         half, c.orientation & 3);
    }
}

void SkyClouds::GeneratePoly(KedoCamera* camera, KedoMaterial* material, const KedoVector3& c, float h,
                             int orientation) {
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_SPECULAR | KEDO_FORMAT_TEX1;
    d.material = material;
    d.primitive = KedoRenderDescriptor::kTriangleFan;
    d.vertexCount = 4;
    // The vertices are written between Lock and Unlock, and Render follows once they are complete.
    camera->Lock(d, true);
    const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (int i = 0; i < 4; ++i) {
        d.vertexRecord.Position(c.x + corners[i][0], c.y, c.z + corners[i][1]);
        d.vertexRecord.Color(KedoColor(255, 255, 255, 255));
        d.vertexRecord.SpecularColor(KedoColor(0, 0, 0, 255));
        d.vertexRecord.UV(uvTable[orientation][i][0], uvTable[orientation][i][1]);
    }
    camera->Unlock(d);
    // The corners are already in world coordinates, so no further transform applies.
    const KedoMatrix* identity = &identityMatrix;
    camera->SetWorldMatrix(1, &identity);
    camera->Render(d);
}
