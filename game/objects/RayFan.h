// Many rays from one origin to ends within a radius (an area power asking, for every object in its
// area, whether that object is the first thing its line meets), each answered exactly as the physics
// manager's RayHit answers it, without walking every object near the origin once per ray.
//
// Gather walks the grid once over the square around the origin and keeps the records met, in the
// grid's walk order, sorted into bins by the bearings (around the vertical axis, from the origin)
// over which each record's reach could cross a ray. A ray then hands RayHitCallback only the
// records of its bearing's bin that the grid walk of its own segment would meet, in the same order,
// so nearest contact and ties come out as RayHit's.
//
// Invariants: the records are those filed when the grid's change count was the one kept; a ray asked
// after the grid changed (an object filed, moved to another cell or unfiled) gathers again first, so
// no record that may have left the grid is touched. Bin lists are in walk order. Objects are assumed
// not to move between the gathering and the rays without being filed again, as nothing but the
// physics manager moves them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/KedoVector.h"

class KedoObject;
class TreeGrid;
class TreeGridObject;

class RayFan {
public:
    // Bearing bins around the origin.
    static constexpr int kBins = 256;

    // Forgets what was gathered; the next ray gathers for this origin and radius.
    void Begin(const TreeGrid& grid, const KedoObject* ignore, const KedoVector3& origin, float radius);
    // As PhysicsManager::RayHit(ignore, hit, origin, end, normal). An end farther than the radius
    // from the origin on the ground plane is answered by a walk of the grid.
    float RayHit(KedoObject** hit, const KedoVector3& end, KedoVector3& normal);

private:
    struct Record {
        const TreeGridObject* filed;
        int32_t cell;
        float x, z;  // position on the ground plane when gathered
        float reach; // how far from its position the record's object can be met by a ray
    };

    void Gather();
    void Fill(int bin, int32_t index);

    const TreeGrid* mGrid = nullptr;
    const KedoObject* mIgnore = nullptr;
    KedoVector3 mOrigin;
    float mRadius = 0.0f;
    bool mGathered = false;
    uint32_t mChanges = 0;
    std::vector<Record> mRecords;
    std::vector<int32_t> mBinStart; // kBins + 1 offsets into mBinned
    std::vector<int32_t> mBinned;   // record indices, bin after bin
    // Scratch of the gathering, kept so that its room is reused.
    std::vector<const TreeGridObject*> mFiled;
    std::vector<int32_t> mNext;
};
