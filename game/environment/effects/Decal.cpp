#include "game/environment/effects/Decal.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KedoRand.h"
#include "game/environment/WorldGrid.h"

KEDO_TYPE_DEFINE(Decal);

Decal::HeightFunction Decal::sTerrainHeight = nullptr;

bool Decal::Setup(const KedoVector3& p, float size) {
    // At most two and a half cells: the mark never spans more than five cells.
    const float r = std::min(size, 2.5f * METERS_PER_GRID);
    const float d = 2.0f * r;
    life = 3.0f + d;
    alpha = r < 5.0f ? 0.6f : 1.0f;
    alpha *= 0.6f + 0.4f * KedoRandFloat();
    int steps = 0;
    // A radius that is not a positive number would make an empty or unbounded patch.
    if (!sTerrainHeight || !sTerrainHeight(0, 0, steps) || !(r > 0.0f)) return false;

    const float x0 = p.x - r, z0 = p.z - r;
    detailOffsetU = KedoRandFloat();
    detailOffsetV = KedoRandFloat();
    // The offset 1024 makes the truncation a floor for grid coordinates down to -1024.
    const int ix0 = int(x0 * GRIDS_PER_METER + 1024.0f), ix1 = int((x0 + d) * GRIDS_PER_METER + 1024.0f);
    const int iz0 = int(z0 * GRIDS_PER_METER + 1024.0f), iz1 = int((z0 + d) * GRIDS_PER_METER + 1024.0f);
    width = ix1 - ix0 + 2;
    height = iz1 - iz0 + 2;
    if (width < 2 || height < 2 || width > kMaxSide || height > kMaxSide) return false;
    cornerX = float(ix0 - 1024) * METERS_PER_GRID;
    cornerZ = float(iz0 - 1024) * METERS_PER_GRID;
    scorchStepU = scorchStepV = METERS_PER_GRID / d;
    scorchOriginU = 0.5f * ((cornerX - p.x) / r + 1.0f);
    scorchOriginV = 0.5f * ((cornerZ - p.z) / r + 1.0f);
    bool nearGround = false;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            sTerrainHeight(ix0 + i - 1024, iz0 + j - 1024, steps);
            const float h = float(steps) * HEIGHT_GRANULARITY + kLift;
            heights[j * width + i] = h;
            if (std::fabs(h - p.y) < r) nearGround = true;
        }
    }
    return nearGround;
}

bool Decal::Update(float step) {
    life -= step;
    return life >= 0.0f;
}
