// The terrain's collision shape: answers segment tests exactly on the height grid through the
// owning terrain's cell walk. Cells the terrain reports hidden are no hits.
#pragma once

#include "engine/scene/collision/KedoCollision.h"

class Terrain;

class TerrainCollision : public KedoCollision {
public:
    KEDO_TYPE(TerrainCollision, KedoCollision)

    // Named "terrain"; the terrain is not a counted reference (it owns the shape).
    explicit TerrainCollision(Terrain* terrain);

    const char* GetTypeName() const override { return "<Unknown>"; }
    // The hit parameter along p0 to p1 (below 1), or 1.1 when nothing visible is hit; the normal
    // is written whenever the ground was met.
    float RayHit(const KedoVector3& p0, const KedoVector3& p1, KedoVector3& normal) const override;
    bool RayTest(const KedoVector3& p0, const KedoVector3& p1) const override;

    Terrain* GetTerrain() const { return mTerrain; }

private:
    // Whether the segment meets a visible cell; its parameter and normal when it meets the ground.
    bool Hit(const KedoVector3& p0, const KedoVector3& p1, float& t, KedoVector3& normal) const;

    Terrain* mTerrain;
};
