#include "game/environment/terrain/TerrainCollision.h"

#include <cmath>

#include "game/environment/WorldGrid.h"
#include "game/environment/terrain/Terrain.h"
#include "game/environment/terrain/TerrainWalk.h"

KEDO_TYPE_DEFINE(TerrainCollision);

namespace {

// int(std::floor(v)): the walk's floor wherever it is exact, the library's own answer elsewhere.
int FloorToInt(float v) {
    return std::fabs(v) < 16777216.0f ? TerrainWalk::FloorInt(v) : int(std::floor(v));
}

} // namespace

TerrainCollision::TerrainCollision(Terrain* terrain) : KedoCollision(terrain), mTerrain(terrain) {
    SetName("terrain");
}

[[gnu::always_inline]] inline bool TerrainCollision::Hit(const KedoVector3& p0, const KedoVector3& p1,
                                                         float& t, KedoVector3& normal) const {
    const KedoVector3 direction(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    t = 1.0f;
    if (!mTerrain) return false;
    // A height table is walked here; a terrain without one answers through its own height calls.
    const Terrain::HeightTable& table = mTerrain->GetHeightTable();
    const bool met = table.rows ? TerrainWalk::Intersect(table.GetReader(), p0, direction, &t, &normal)
                                : mTerrain->GetIntersection(p0, direction, &t, &normal);
    if (!met) return false;
    if (mTerrain->HidesNone()) return true;
    // The walk stops at the first intersection: a hidden cell there hides whatever lies beyond.
    const int x = FloorToInt((p0.x + direction.x * t) * GRIDS_PER_METER);
    const int z = FloorToInt((p0.z + direction.z * t) * GRIDS_PER_METER);
    return mTerrain->GetHidden(x, z) == 0;
}

float TerrainCollision::RayHit(const KedoVector3& p0, const KedoVector3& p1, KedoVector3& normal) const {
    float t;
    return Hit(p0, p1, t, normal) ? t : 1.1f;
}

bool TerrainCollision::RayTest(const KedoVector3& p0, const KedoVector3& p1) const {
    // A hit's parameter is always below 1: one copy of the walk serves both.
    KedoVector3 normal;
    return TerrainCollision::RayHit(p0, p1, normal) < 1.0f;
}
