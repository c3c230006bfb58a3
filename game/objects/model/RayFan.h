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
#include "engine/scene/scenemanager/TreeGrid.h"
#include "game/objects/model/PhysicsQueries.h"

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
    // Whether RayHit(hit, end, normal) would answer a contact (below 1) with the target as the thing
    // met. The walk stops as soon as the answer is settled: once the target's own record has been
    // tested without it being the nearest contact, or once something else is met nearer than the
    // target could be.
    bool FirstHitIs(const KedoObject* target, const KedoVector3& end);

private:
    struct Record {
        const TreeGridObject* filed;
        const KedoObject* object;
        int32_t cell;
        // A ball on the ground plane, from the origin, that a ray must cross to change RayHit's
        // answer: RayHit's own bounding ball, or for a plain box shape the ball round the box.
        float x, z;
        float reach;
        // The ball round a plain box shape in the world: a segment that passes outside it cannot
        // enter the box, so RayHit's test of that segment changes nothing.
        bool boxed;
        KedoVector3 ballCentre;
        float ballRadius;
        int32_t lo, hi; // the bins it is listed in, lo to hi round the circle; none when hi < lo
        // The box in the world, grown by a rounding margin: made when first needed.
        bool framed;
        KedoVector3 axis[3];
        float half[3];
        float exact[3]; // its half sizes as they are
    };

    // Whether the segment as RayHit holds it now may enter the box of a boxed record: a no means its
    // test in RayHit's callback changes nothing.
    static bool MeetsBox(Record& r, const PhysicsQueries::RayHitContext& context);
    static void Frame(Record& r);
    // Whether RayHit, when it comes to this record, is bound to find a contact with its box nearer
    // than `before` along the segment from the origin (direction and length), or to have found one
    // nearer already: the segment enters the box from outside well inside one face, with margins
    // far beyond the rounding of either test, and the walk asks its shape.
    bool MeetsFirst(Record& r, const KedoVector3& direction, float length, float before,
                    const TreeGrid::Span& span) const;

    // The walk of RayHit over the ray's bin; with a target, it stops once whether the target is met
    // first is settled (true when the rest of the walk must be made).
    float Walk(KedoObject** hit, const KedoVector3& end, KedoVector3& normal, const KedoObject* target);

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
    // Beside mBinned: the least distance from the origin at which each record's test can find a
    // contact (less a rounding margin; none for a shape met where the segment starts), so that a
    // record beyond the segment cut back so far is passed over without reading it.
    std::vector<float> mBinNear;
    std::vector<const KedoObject*> mBinObject;
    // Scratch of the gathering, kept so that its room is reused.
    std::vector<const TreeGridObject*> mFiled;
    std::vector<int32_t> mNext;
};
