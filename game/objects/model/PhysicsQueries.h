// The world's spatial questions, answered from the physics manager's grid: the nearest object hit
// along a segment, whether a segment hits anything, the objects or shots near a point; and the two
// services that prepare a newly fired shot (resolving a shot that starts inside or behind
// something, and advancing it by the part of a step that passed before it was fired).
//
// Every query sees only registered objects whose body is a collision recipient, except the shot
// query, which sees every registered shot. Shots that are no recipients, the larger part of what a
// battle files, are kept in the grid's lane 1 (kShotLane), which only the shot query walks.
#pragma once

#include <cstdint>

#include "engine/core/KedoVector.h"

class GameObject;
class KedoObject;
class KedoTransform;
class PhysicsManager;
class PhysicsManagerIndex;
class PhysicsManagerObject;
class TreeGrid;
class TreeGridObject;

class PhysicsQueries {
public:
    // The grid lane of records that no query but the shot query reports. A shot whose body is no
    // recipient when registered goes there, and comes back to lane 0 as soon as it could become one
    // (its body turns collidable, or it is given a collidable body).
    static constexpr int32_t kShotLane = 1;
    // The lane the simulation world's manager files a record of the object in when it registers it.
    static int32_t GridLane(const KedoObject* object);
    // Takes back into lane 0 the records whose object might now be a recipient: the object's own
    // when it is given a collidable body, else every shot-lane record whose body turned collidable.
    // The scene objects call it through their hook, registered at start-up.
    static void BecameCollidable(KedoObject* object, const KedoTransform* body);
    // What a RayHit walk carries from one candidate to the next: the segment cut back to the nearest
    // contact so far.
    struct RayHitContext {
        const KedoObject* excluded;
        KedoObject* hit;
        KedoVector3 start;
        KedoVector3 direction;
        float remaining;
        float fraction;
        KedoVector3 normal;
        // The whole segment's box, grown by more than the rounding of the reach test's arithmetic:
        // a centre farther outside it than a candidate's reach fails that test for certain. Not
        // used (bounded false) when the segment is not finite.
        KedoVector3 low;
        KedoVector3 high;
        bool bounded;
    };
    // The walk's start for the segment, and its answer once every candidate has been handed to
    // RayHitCallback; RayHit is the two around one grid walk.
    static RayHitContext BeginRayHit(const KedoObject* ignore, const KedoVector3& start,
                                     const KedoVector3& end);
    static float EndRayHit(const RayHitContext& context, KedoObject** hit, KedoVector3& normal);
    // The box of the segment that RayHit walks (X and Z; the grid ignores height).
    static void SegmentBox(const KedoVector3& a, const KedoVector3& b, KedoVector3& min, KedoVector3& max);

    // The fraction of the segment at the nearest contact, below 1, with the object and its world
    // normal written; 1 when nothing is hit, and then both outputs are left as they were.
    static float RayHit(const TreeGrid& grid, const KedoObject* ignore, KedoObject** hit,
                        const KedoVector3& start, const KedoVector3& end, KedoVector3& normal);
    // The same answer, to the bit, from the records the index finds near the segment: those the
    // grid's walk would visit are tested in the walk's order. A segment too long for the index to pay
    // walks the grid.
    static float RayHit(const PhysicsManagerIndex& index, const TreeGrid& grid, const KedoObject* ignore,
                        KedoObject** hit, const KedoVector3& start, const KedoVector3& end,
                        KedoVector3& normal);
    // Whether some object's shape is crossed.
    static bool RayTest(const TreeGrid& grid, const KedoObject* ignore, const KedoVector3& start,
                        const KedoVector3& end);
    // Recipients whose square of half-size their grid radius overlaps the square around the centre,
    // at most capacity of them, in grid order; height is not tested. Returns how many were written.
    static int GetObjectsInRange(const TreeGrid& grid, const KedoObject* excluded, const KedoVector3& centre,
                                 float radius, KedoObject** out, int capacity);
    // The same list, from the records the index finds near the centre (see RayHit).
    static int GetObjectsInRange(const PhysicsManagerIndex& index, const TreeGrid& grid,
                                 const KedoObject* excluded, const KedoVector3& centre, float radius,
                                 KedoObject** out, int capacity);
    // Whether GetObjectsInRange over the same square could list an object the test accepts: false
    // only when the test turned away every live recipient other than the excluded one whose square
    // overlaps the query's, which is every object such a list could hold, whatever its capacity and
    // order. For a caller that looks for the first accepted object of the list and nearly always
    // finds none. The test may also be shown objects the list would leave out (those beyond the
    // grid's walk), and must change nothing that matters when it answers false.
    using RangeTest = bool (*)(KedoObject* object, void* data);
    static bool AnyInRange(const PhysicsManagerIndex& index, const KedoObject* excluded,
                           const KedoVector3& centre, float radius, RangeTest test, void* data);
    // The objects of the manager's GetObjectsInRange whose team (GameObject::GetTeam, below 32) has
    // its bit set in `teams`, in the same order, as if that list had been filtered: a wide square's
    // walk turns the other teams away before anything else, unless the list could fill the array.
    // The array past the count may have been written.
    static int GetTeamsInRange(const PhysicsManager& manager, uint32_t teams, const KedoObject* excluded,
                               const KedoVector3& centre, float radius, KedoObject** out, int capacity);
    // The same for shots, by the centre of their collision shape and with strict comparisons.
    static int GetOrdnanceInRange(const TreeGrid& grid, const KedoObject* excluded, const KedoVector3& centre,
                                  float radius, KedoObject** out, int capacity);
    // False only for a "point" shot whose path from the firer is clear.
    static bool CheckInitialCollision(PhysicsManager& manager, GameObject* shot, KedoObject* firer);
    // Advances the object by seconds in sub-steps of about 1/50 s.
    static void Presimulate(GameObject* object, float seconds, PhysicsManagerObject* record);

    static bool RayHitCallback(const TreeGridObject* object, void* context);
    // Whether RayHitCallback asks the object's shape at all: live, a collision recipient, and not
    // the object the ray ignores.
    static bool TakesPart(const KedoObject* object, const KedoObject* ignore);
    static bool RayTestCallback(const TreeGridObject* object, void* context);
    static bool PM_GetObjectsInRangeCallback(const TreeGridObject* object, void* context);
    static bool PM_GetOrdnanceInRangeCallback(const TreeGridObject* object, void* context);
};
