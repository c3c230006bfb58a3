#include "game/objects/model/PhysicsQueries.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoTransform.h"
#include "engine/scene/scenemanager/TreeGrid.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsContacts.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/PhysicsManagerIndex.h"
#include "game/objects/model/PhysicsManagerObject.h"

namespace {

struct RangeContext {
    const KedoObject* excluded;
    KedoObject** out;
    int count;
    int capacity;
    KedoVector3 min;
    KedoVector3 max;
};

struct RayTestContext {
    const KedoObject* excluded;
    KedoObject* hit;
    KedoVector3 start;
    KedoVector3 offset;
};

// Whether a query may report the object: live, not the excluded one, and a collision recipient.
[[gnu::always_inline]] inline bool Receives(const KedoObject* o, const KedoObject* excluded) {
    if ((o == excluded) | !o->IsLive()) return false;
    const KedoTransform* body = o->GetTransform();
    return body && body->IsCollidable();
}

// The record's object when it is live and a collision recipient, else null.
KedoObject* Recipient(const TreeGridObject* filed, const KedoObject* excluded) {
    KedoObject* o = static_cast<const PhysicsManagerObject*>(filed)->GetObject();
    return Receives(o, excluded) ? o : nullptr;
}

// The box centre ± radius on all three axes, walked with the step (bool(const TreeGridObject*,
// RangeContext&)) until the array is full.
template <class Step>
int RangeQuery(const TreeGrid& grid, const KedoObject* excluded, const KedoVector3& centre, float radius,
               KedoObject** out, int capacity, Step step) {
    if (!out || capacity < 1) return 0;
    const KedoVector3 r(radius, radius, radius);
    RangeContext context{excluded, out, 0, capacity, centre - r, centre + r};
    grid.Walk(context.min, context.max,
              [&context, step](const TreeGridObject* filed) { return step(filed, context); });
    return context.count;
}

bool Finite(const KedoVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float Largest(const KedoVector3& v) {
    return std::max(std::max(std::fabs(v.x), std::fabs(v.y)), std::fabs(v.z));
}

bool IsOrdnance(const KedoObject* o) {
    static const unsigned int ordnance = CalcLowerCRC("OrdnancePhysics", 0);
    const KedoTransform* body = o->GetTransform();
    return body && body->IsTypeID(ordnance);
}

// Whether the record is set aside in the shot lane, where nothing is a recipient: the query turns
// it away without reading its object.
[[gnu::always_inline]] inline bool SetAside(const TreeGridObject* filed) {
    return filed->GetLane() == PhysicsQueries::kShotLane;
}

// Whether a record was ever set aside: until then the hook has nothing to take back, and does not
// make the manager by asking for it.
bool gAnySetAside = false;

} // namespace

// A body turned collidable is rare: a carried unit set down, a script's switch.
void PhysicsQueries::BecameCollidable(KedoObject* object, const KedoTransform* body) {
    if (!gAnySetAside) return;
    PhysicsManager* manager = PhysicsManager::Get();
    TreeGrid& grid = manager->GetTreeGrid();
    // The index, which lists no record set aside, lists it again.
    const auto takeBack = [&grid](PhysicsManagerObject* record) {
        grid.SetLane(record, 0);
        if (PhysicsManagerIndex* index = record->GetIndex()) index->Place(record);
    };
    if (object) {
        if (PhysicsManagerObject* record = manager->Find(object)) takeBack(record);
        return;
    }
    for (int i = 0; i < grid.GetCapacity(); ++i) {
        auto* record = static_cast<PhysicsManagerObject*>(grid.GetIdOwner(i));
        if (record && SetAside(record) && record->GetObject()->GetTransform() == body) takeBack(record);
    }
}

namespace {

// Whether the square of half-size g about p overlaps [minX, maxX] x [minZ, maxZ], edges included.
// All four sides at once: which side turns a candidate away changes from one to the next, and a
// branch per side would be guessed wrong about as often as not.
[[gnu::always_inline]] inline bool SquareOverlaps(const KedoVector3& p, float g, float minX, float minZ,
                                                  float maxX, float maxZ) {
    return (p.x + g >= minX) & (p.z + g >= minZ) & (p.x - g <= maxX) & (p.z - g <= maxZ);
}

// A recipient whose square of half-size overlaps the query's, about its object's present position
// (which the index keeps in most records). The square comes first: it reads only the record and that
// position, and both tests only turn a candidate away. For a record the physics index walks, which
// lists none set aside.
[[gnu::always_inline]] inline bool OverlapsListed(const PhysicsManagerObject* record,
                                                  const KedoVector3& position, const RangeContext& context) {
    return SquareOverlaps(position, record->gridRadius, context.min.x, context.min.z, context.max.x,
                          context.max.z) &&
           Receives(record->GetObject(), context.excluded);
}

// The same for a record of the grid, whose walk meets the shot lane too.
[[gnu::always_inline]] inline bool Overlaps(const PhysicsManagerObject* record, const RangeContext& context) {
    return !SetAside(record) && OverlapsListed(record, record->GetObject()->GetPosition(), context);
}

[[gnu::always_inline]] inline bool InRange(const TreeGridObject* filed, RangeContext& context) {
    const auto* record = static_cast<const PhysicsManagerObject*>(filed);
    if (Overlaps(record, context)) context.out[context.count++] = record->GetObject();
    return context.count < context.capacity;
}

// A live shot whose square overlaps the query's, by the centre of its shape, strictly.
bool OrdnanceInRange(const TreeGridObject* filed, RangeContext& context) {
    KedoObject* o = static_cast<const PhysicsManagerObject*>(filed)->GetObject();
    if (o == context.excluded || !o->IsLive() || !IsOrdnance(o)) return true;
    const KedoVector3 p = o->GetCollisionWorldPosition();
    const float g = static_cast<const PhysicsManagerObject*>(filed)->gridRadius;
    if (p.x + g > context.min.x && p.z + g > context.min.z && p.x - g < context.max.x &&
        p.z - g < context.max.z)
        context.out[context.count++] = o;
    return context.count < context.capacity;
}

// Whether the centre lies farther outside the segment's box than `beyond` (the record's ray beyond)
// on some axis, which puts it beyond reach for certain: a few independent comparisons instead of the
// distance test's long chain of arithmetic. A centre more than |reach| (with a thousandth to spare)
// outside the box on one axis has that axis's offset alone, however rounded, square to more than
// reach × reach. NaNs compare false and are left to the distance test.
[[gnu::always_inline]] inline bool OutsideBox(const KedoVector3& c, float beyond, const KedoVector3& low,
                                              const KedoVector3& high) {
    // Every axis is tested, without a branch between: which one turns a candidate away changes from
    // one candidate to the next.
    return (c.x - high.x > beyond) | (low.x - c.x > beyond) | (c.z - high.z > beyond) |
           (low.z - c.z > beyond) | (c.y - high.y > beyond) | (low.y - c.y > beyond);
}

// Whether the centre is beyond reach of the segment as cut back to the nearest contact so far.
[[gnu::always_inline]] inline bool OutOfReach(const KedoVector3& c, float reach,
                                              const PhysicsQueries::RayHitContext& context) {
    const float along = std::clamp(DotProduct(c - context.start, context.direction), 0.0f, context.remaining);
    const KedoVector3 off = c - (context.start + context.direction * along);
    return DotProduct(off, off) > reach * reach;
}

// OutOfReach for a candidate of the index, whose record also says how far the segment's box may lie
// from the centre: a record reaching further than any of a cell (the ground, a few large objects)
// reaches the whole box when its farthest corner is well within reach, which is cheaper to see than
// the distance to the segment; every point the distance test puts on the segment lies in the box, and
// a hundredth of the reach squared covers the rounding of both tests anywhere in a world.
[[gnu::always_inline]] inline bool OutOfReach(const PhysicsManagerObject* record, const KedoVector3& c,
                                              const PhysicsQueries::RayHitContext& context) {
    const float reach = record->GetRayReach();
    if (reach > PhysicsManagerIndex::kNear) {
        const float fx = std::max(c.x - context.low.x, context.high.x - c.x);
        const float fy = std::max(c.y - context.low.y, context.high.y - c.y);
        const float fz = std::max(c.z - context.low.z, context.high.z - c.z);
        if (fx * fx + fy * fy + fz * fz < 0.99f * (reach * reach)) return false;
    }
    return OutOfReach(c, reach, context);
}

// Both ends of a segment in the object's frame, as GetLocalPosition gives each. An object at the top
// of its hierarchy (as nearly every filed one is) is taken straight into its own frame, in
// GetLocalPosition's own arithmetic: (p - position) unrotated by the object matrix's kept rows.
[[gnu::always_inline]] inline void SegmentIntoFrame(const KedoObject* o, const KedoVector3& a,
                                                    const KedoVector3& b, KedoVector3& localA,
                                                    KedoVector3& localB) {
    if (o->GetParent()) {
        localA = o->GetLocalPosition(a);
        localB = o->GetLocalPosition(b);
        return;
    }
    const KedoMatrix rotation = o->GetObjectMatrix();
    localA = rotation.UnrotateVector(KedoVector4(a - o->GetPosition(), 1.0f));
    localB = rotation.UnrotateVector(KedoVector4(b - o->GetPosition(), 1.0f));
}

// The shape test of a recipient within reach, kept out of the walk's loop: the segment is cut back
// to a contact nearer than any so far. False ends the walk (a contact where the segment starts).
bool RayHitShape(KedoObject* o, PhysicsQueries::RayHitContext& context) {
    float f = 0.0f;
    KedoVector3 local(0.0f, 0.0f, 0.0f);
    if (const KedoCollision* shape = o->GetCollision()) {
        KedoVector3 from, to;
        SegmentIntoFrame(o, context.start, context.start + context.direction * context.remaining, from, to);
        f = shape->RayHit(from, to, local);
    }
    if (f >= 0.0f && f < 1.0f) {
        // Without a shape, or without a normal from it, the object counts as met facing back along
        // the segment (without a shape, where the segment starts): the only normal it can give.
        context.normal =
            DotProduct(local, local) > 0.0f ? o->GetWorldDirection(Normalize(local)) : -context.direction;
        context.remaining *= f;
        context.fraction *= f;
        context.hit = o;
    }
    return context.fraction > 0.0f;
}

// The rest of RayHit's test for a candidate within reach; false ends the walk.
[[gnu::always_inline]] inline bool RayHitNear(const PhysicsManagerObject* record,
                                              PhysicsQueries::RayHitContext& context) {
    KedoObject* o = record->GetObject();
    return !Receives(o, context.excluded) || RayHitShape(o, context);
}

// RayHit's test of one candidate; false ends the walk. Nearly every candidate of a crowd is beyond
// reach, and the reach tests read only its record and its object's position; they come before the
// recipient test, which reaches further into memory, and all of them only turn a candidate away.
inline bool RayHitStep(const TreeGridObject* filed, PhysicsQueries::RayHitContext& context) {
    const auto* record = static_cast<const PhysicsManagerObject*>(filed);
    const KedoVector3& c = record->GetObject()->GetPosition();
    return (context.bounded && OutsideBox(c, record->GetRayBeyond(), context.low, context.high)) ||
           OutOfReach(c, record->GetRayReach(), context) || RayHitNear(record, context);
}

// Candidates found through the index, to be put into the grid's walk order. Few pass the box
// tests; a query that finds more than the array holds walks the grid instead.
class WalkOrdered {
public:
    static constexpr int kCapacity = 128;

    // Taken in the order found, to be put in the walk's order by Order; false when full.
    bool Append(const PhysicsManagerObject* record) {
        if (mCount == kCapacity) return false;
        mRecords[mCount++] = record;
        return true;
    }
    // Puts what Append took into the walk's order, as Add would have.
    void Order(const TreeGrid& grid) {
        const int n = mCount;
        mCount = 0;
        for (int i = 0; i < n; ++i) Add(grid, mRecords[i]);
    }
    // False when full.
    bool Add(const TreeGrid& grid, const PhysicsManagerObject* record) {
        if (mCount == kCapacity) return false;
        const uint64_t key = grid.WalkOrder(record);
        int i = mCount++;
        // Insertion into order: the list stays short.
        for (; i > 0 && mKeys[i - 1] > key; --i) {
            mKeys[i] = mKeys[i - 1];
            mRecords[i] = mRecords[i - 1];
        }
        mKeys[i] = key;
        mRecords[i] = record;
        return true;
    }
    int GetCount() const { return mCount; }
    const PhysicsManagerObject* operator[](int i) const { return mRecords[i]; }

private:
    int mCount = 0;
    uint64_t mKeys[kCapacity];
    const PhysicsManagerObject* mRecords[kCapacity];
};

} // namespace

// The grid ignores height: the box of a segment spans its X and Z only.
void PhysicsQueries::SegmentBox(const KedoVector3& a, const KedoVector3& b, KedoVector3& min,
                                KedoVector3& max) {
    min = KedoVector3(std::min(a.x, b.x), 0.0f, std::min(a.z, b.z));
    max = KedoVector3(std::max(a.x, b.x), 0.0f, std::max(a.z, b.z));
}

namespace {

// BeginRayHit, made in the query that asks for it.
[[gnu::always_inline]] inline PhysicsQueries::RayHitContext
Begin(const KedoObject* ignore, const KedoVector3& start, const KedoVector3& end) {
    PhysicsQueries::RayHitContext context{};
    context.excluded = ignore;
    context.start = start;
    context.direction = KedoVector3(0.0f, 1.0f, 0.0f);
    context.fraction = 1.0f;
    const KedoVector3 d = end - start;
    const float length = std::sqrt(DotProduct(d, d));
    if (length > 0.0001f) context.direction = d * (1.0f / length);
    context.remaining = length;

    // Every point the reach test puts on the segment (start + direction × a length within the
    // remaining one) lies within the box of start and end but for rounding of a few parts in a
    // million of the coordinates and the length, and, for a segment too short to have a direction,
    // the length itself (below 0.0001) straight up. The margin is five times that or more.
    const float margin = 0.001f + 1e-5f * (Largest(start) + Largest(end) + length);
    context.low = KedoVector3(std::min(start.x, end.x) - margin, std::min(start.y, end.y) - margin,
                              std::min(start.z, end.z) - margin);
    context.high = KedoVector3(std::max(start.x, end.x) + margin, std::max(start.y, end.y) + margin,
                               std::max(start.z, end.z) + margin);
    // A finite box has a finite length: the margin grows with the length, and an infinite or
    // undefined length would leave the box so too.
    context.bounded = Finite(context.low) && Finite(context.high);
    return context;
}

} // namespace

PhysicsQueries::RayHitContext PhysicsQueries::BeginRayHit(const KedoObject* ignore, const KedoVector3& start,
                                                          const KedoVector3& end) {
    return Begin(ignore, start, end);
}

float PhysicsQueries::EndRayHit(const RayHitContext& context, KedoObject** hit, KedoVector3& normal) {
    if (!context.hit) return 1.0f;
    if (hit) *hit = context.hit;
    normal = context.normal;
    return context.fraction;
}

float PhysicsQueries::RayHit(const TreeGrid& grid, const KedoObject* ignore, KedoObject** hit,
                             const KedoVector3& start, const KedoVector3& end, KedoVector3& normal) {
    RayHitContext context = Begin(ignore, start, end);
    KedoVector3 min, max;
    SegmentBox(start, end, min, max);
    if (!context.bounded) {
        grid.WalkLane(min, max, 0,
                      [&context](const TreeGridObject* filed) { return RayHitStep(filed, context); });
        return EndRayHit(context, hit, normal);
    }
    // RayHitStep for a finite segment, the common case: the box test without asking each candidate
    // whether there is a box. A contact only cuts the segment back, never changes its box.
    const KedoVector3 low = context.low, high = context.high;
    grid.WalkLane(min, max, 0, [&context, low, high](const TreeGridObject* filed) {
        const auto* record = static_cast<const PhysicsManagerObject*>(filed);
        const KedoObject* o = record->GetObject();
        const KedoVector3& c = o->GetPosition();
        // The ignored object, most often the one asking, whose reach its own segment starts in, is
        // turned away before the distance test rather than after it.
        return OutsideBox(c, record->GetRayBeyond(), low, high) || o == context.excluded ||
               OutOfReach(c, record->GetRayReach(), context) || RayHitNear(record, context);
    });
    return EndRayHit(context, hit, normal);
}

float PhysicsQueries::RayHit(const PhysicsManagerIndex& index, const TreeGrid& grid, const KedoObject* ignore,
                             KedoObject** hit, const KedoVector3& start, const KedoVector3& end,
                             KedoVector3& normal) {
    RayHitContext context = Begin(ignore, start, end);
    PhysicsManagerIndex::Span cells;
    if (!context.bounded ||
        !index.GetSpan(context.low.x, context.low.z, context.high.x, context.high.z, cells))
        return RayHit(grid, ignore, hit, start, end, normal);
    // The walk's own first tests and whether the object takes part, which depend on nothing a
    // contact changes (a shape test changes no object); the rest in the walk's order, as the walk
    // makes them. The index holds no record set aside (the shots that take no part, which often lie
    // on a shot's own path) in the lists it walks. The grid's membership,
    // which also depends on nothing a contact changes, is asked only of a candidate within reach:
    // every test only turns a candidate away, and the walk's order is strict, so the others keep
    // their order whatever else is gathered.
    const KedoVector3 low = context.low, high = context.high;
    WalkOrdered found;
    bool full = false;
    index.Walk(cells, [&](const PhysicsManagerObject* record, const KedoVector3& position) {
        if (OutsideBox(position, record->GetRayBeyond(), low, high) ||
            !Receives(record->GetObject(), context.excluded))
            return;
        if (!found.Append(record)) full = true;
    });
    if (full) return RayHit(grid, ignore, hit, start, end, normal);
    // The grid's span is worked out for the first candidate within reach filed below the top two
    // levels, which every walk visits whole: most rays find only the ground, filed at the top.
    TreeGrid::Span span{};
    bool spanned = false;
    const auto visits = [&](const PhysicsManagerObject* record) {
        const int32_t level = record->GetLevel();
        if (level < 2) return level >= 0;
        if (!spanned) {
            KedoVector3 min, max;
            SegmentBox(start, end, min, max);
            span = grid.GetSpan(min, max);
            spanned = true;
        }
        return grid.Visits(span, record);
    };
    // A lone candidate needs no place in the walk's order.
    if (found.GetCount() == 1) {
        const PhysicsManagerObject* record = found[0];
        KedoObject* o = record->GetObject();
        if (!OutOfReach(record, o->GetPosition(), context) && visits(record)) RayHitShape(o, context);
        return EndRayHit(context, hit, normal);
    }
    found.Order(grid);
    for (int i = 0; i < found.GetCount(); ++i) {
        const PhysicsManagerObject* record = found[i];
        KedoObject* o = record->GetObject();
        if (OutOfReach(record, o->GetPosition(), context) || !visits(record)) continue;
        if (!RayHitShape(o, context)) break;
    }
    return EndRayHit(context, hit, normal);
}

int32_t PhysicsQueries::GridLane(const KedoObject* object) {
    const KedoTransform* body = object->GetTransform();
    if (!body || body->IsCollidable() || !IsOrdnance(object)) return 0;
    gAnySetAside = true;
    return kShotLane;
}

bool PhysicsQueries::TakesPart(const KedoObject* object, const KedoObject* ignore) {
    return Receives(object, ignore);
}

bool PhysicsQueries::RayHitCallback(const TreeGridObject* filed, void* data) {
    return RayHitStep(filed, *static_cast<RayHitContext*>(data));
}

bool PhysicsQueries::RayTest(const TreeGrid& grid, const KedoObject* ignore, const KedoVector3& start,
                             const KedoVector3& end) {
    RayTestContext context{ignore, nullptr, start, end - start};
    KedoVector3 min, max;
    SegmentBox(start, end, min, max);
    grid.WalkLane(min, max, 0,
                  [&context](const TreeGridObject* filed) { return RayTestCallback(filed, &context); });
    return context.hit != nullptr;
}

bool PhysicsQueries::RayTestCallback(const TreeGridObject* filed, void* data) {
    auto& context = *static_cast<RayTestContext*>(data);
    KedoObject* o = Recipient(filed, context.excluded);
    const KedoCollision* shape = o ? o->GetCollision() : nullptr;
    if (!shape) return true;
    KedoVector3 from, to;
    SegmentIntoFrame(o, context.start, context.start + context.offset, from, to);
    if (!shape->RayTest(from, to)) return true;
    context.hit = o;
    return false;
}

namespace {

// GetObjectsInRange's wide walk over the units' lane, with the square, the array and the count in
// locals of the walk's loop, for the records `admits` takes. A wide query meets hundreds of
// candidates, nearly all within its square, but a team query's enemies mostly lie beyond it: what
// `admits` asks of the record comes first, then the square about the position the record keeps,
// then whether the object takes part, the first test that reaches into it. Every test only turns a
// candidate away.
template <class Admits>
[[gnu::always_inline]] inline int WalkRange(const TreeGrid& grid, const KedoObject* excluded,
                                            const KedoVector3& centre, float radius, KedoObject** out,
                                            int capacity, Admits admits) {
    const KedoVector3 r(radius, radius, radius);
    const KedoVector3 min = centre - r, max = centre + r;
    const float minX = min.x, minZ = min.z, maxX = max.x, maxZ = max.z;
    int count = 0;
    grid.WalkLane(min, max, 0, [&](const TreeGridObject* filed) {
        const auto* record = static_cast<const PhysicsManagerObject*>(filed);
        if (!admits(record)) return true;
        if (!SquareOverlaps(record->GetIndexedPosition(), record->gridRadius, minX, minZ, maxX, maxZ))
            return true;
        KedoObject* o = record->GetObject();
        if (!Receives(o, excluded)) return true;
        out[count++] = o;
        return count < capacity;
    });
    return count;
}

} // namespace

int PhysicsQueries::GetObjectsInRange(const TreeGrid& grid, const KedoObject* excluded,
                                      const KedoVector3& centre, float radius, KedoObject** out,
                                      int capacity) {
    if (!out || capacity < 1) return 0;
    return WalkRange(grid, excluded, centre, radius, out, capacity,
                     [](const PhysicsManagerObject*) { return true; });
}

int PhysicsQueries::GetObjectsInRange(const PhysicsManagerIndex& index, const TreeGrid& grid,
                                      const KedoObject* excluded, const KedoVector3& centre, float radius,
                                      KedoObject** out, int capacity) {
    if (!out || capacity < 1) return 0;
    const KedoVector3 r(radius, radius, radius);
    RangeContext context{excluded, out, 0, capacity, centre - r, centre + r};
    PhysicsManagerIndex::Span cells;
    if (!index.GetSpan(context.min.x, context.min.z, context.max.x, context.max.z, cells))
        return GetObjectsInRange(grid, excluded, centre, radius, out, capacity);
    // The grid's span is worked out for the first candidate filed below the top two levels, which
    // every walk visits whole: most contact queries find nothing but the ground, filed at the top.
    TreeGrid::Span span{};
    bool spanned = false;
    WalkOrdered found;
    bool full = false;
    // Made in the index's loop: nearly every record it hands over fails the square at once.
    auto take = [&](const PhysicsManagerObject* record, const KedoVector3& position)
        __attribute__((always_inline)) {
        if (!OverlapsListed(record, position, context)) return;
        const int32_t level = record->GetLevel();
        if (level < 0) return;
        if (level >= 2) {
            if (!spanned) {
                span = grid.GetSpan(context.min, context.max);
                spanned = true;
            }
            if (!grid.Visits(span, record)) return;
        }
        if (!found.Append(record)) full = true;
    };
    index.Walk(cells, take);
    if (full) return GetObjectsInRange(grid, excluded, centre, radius, out, capacity);
    // A lone candidate needs no place in the walk's order: most contact queries find only the ground.
    if (found.GetCount() > 1) found.Order(grid);
    const int n = std::min(found.GetCount(), capacity);
    for (int i = 0; i < n; ++i) out[i] = found[i]->GetObject();
    return n;
}

bool PhysicsQueries::AnyInRange(const PhysicsManagerIndex& index, const KedoObject* excluded,
                                const KedoVector3& centre, float radius, RangeTest test, void* data) {
    const KedoVector3 r(radius, radius, radius);
    RangeContext context{excluded, nullptr, 0, 0, centre - r, centre + r};
    PhysicsManagerIndex::Span cells;
    // A box the index does not answer may list anything.
    if (!index.GetSpan(context.min.x, context.min.z, context.max.x, context.max.z, cells)) return true;
    // The objects that pass the square here include every one GetObjectsInRange lists, whether it
    // answers from the index or walks the grid.
    bool any = false;
    index.Walk(
        cells, [&](const PhysicsManagerObject* record, const KedoVector3& position)
                   __attribute__((always_inline)) {
                       if (!any && OverlapsListed(record, position, context))
                           any = test(record->GetObject(), data);
                   });
    return any;
}

bool PhysicsQueries::PM_GetObjectsInRangeCallback(const TreeGridObject* filed, void* data) {
    return InRange(filed, *static_cast<RangeContext*>(data));
}

namespace {

// Whether the team is one of the set (bit t: team t); teams outside 0 to 31 are in none. Without a
// branch: the teams of a query's objects come in any order.
[[gnu::always_inline]] inline bool OfTeams(int team, uint32_t teams) {
    return (unsigned(team) < 32u) & ((teams >> (team & 31)) & 1u);
}

} // namespace

int PhysicsQueries::GetTeamsInRange(const PhysicsManager& manager, uint32_t teams, const KedoObject* excluded,
                                    const KedoVector3& centre, float radius, KedoObject** out, int capacity) {
    if (!out || capacity < 1) return 0;
    const KedoVector3 r(radius, radius, radius);
    const KedoVector3 min = centre - r, max = centre + r;
    const TreeGrid& grid = manager.GetTreeGrid();
    int32_t laneZero = 0;
    for (int k = 0; k < grid.GetLevelCount(); ++k) laneZero += grid.GetFiledAtLevel(k, 0);
    PhysicsManagerIndex::Span cells;
    // A square the index answers, or a list that could fill the array (where an object of another
    // team takes a place): the whole list, filtered. Every record of the manager is of a game object
    // (PhysicsManager::Add).
    if (laneZero > capacity || manager.GetIndex().GetSpan(min.x, min.z, max.x, max.z, cells)) {
        const int found = manager.GetObjectsInRange(excluded, centre, radius, out, capacity);
        int n = 0;
        // Kept in place without a branch.
        for (int i = 0; i < found; ++i) {
            out[n] = out[i];
            n += int(OfTeams(static_cast<const GameObject*>(out[i])->GetTeam(), teams));
        }
        return n;
    }
    // The wide walk of GetObjectsInRange with the team asked first: most of a battle's objects are of
    // other teams, and the record keeps both the team and the position. The list cannot fill the
    // array.
    return WalkRange(
        grid, excluded, centre, radius, out, capacity,
        [teams](const PhysicsManagerObject* record) { return OfTeams(record->GetTeam(), teams); });
}

int PhysicsQueries::GetOrdnanceInRange(const TreeGrid& grid, const KedoObject* excluded,
                                       const KedoVector3& centre, float radius, KedoObject** out,
                                       int capacity) {
    return RangeQuery(
        grid, excluded, centre, radius, out, capacity,
        [](const TreeGridObject* filed, RangeContext& context) { return OrdnanceInRange(filed, context); });
}

bool PhysicsQueries::PM_GetOrdnanceInRangeCallback(const TreeGridObject* filed, void* data) {
    return OrdnanceInRange(filed, *static_cast<RangeContext*>(data));
}

bool PhysicsQueries::CheckInitialCollision(PhysicsManager& manager, GameObject* shot, KedoObject* firer) {
    if (!shot || !firer) return true;
    const KedoVector3 p = shot->GetPosition();
    KedoVector3 o = firer->GetWorldPosition();
    if (const KedoCollision* shape = firer->GetCollision()) o.y += shape->GetSphere().position.y;

    // Is anything between the firer's centre and the shot?
    PhysicsContacts::mCollisionPoint = p;
    KedoObject* hit = nullptr;
    const float f = manager.RayHit(firer, &hit, o, p, PhysicsContacts::mCollisionNormal);
    if (f < 1.0f) {
        PhysicsContacts::ApplyImpulse(shot, hit);
        return true;
    }
    const KedoCollision* shape = shot->GetCollision();
    if (!shape) return true; // nothing to test it with
    if (shape->GetNameCRC() == PhysicsManager::kShapePoint) return false;

    // A shot with a body of its own may start inside something: test it as if it had come in from
    // far along the line back to the firer.
    const KedoVector3 d = o - p;
    const KedoVector3 direction = d.x == 0.0f && d.y == 0.0f ? KedoVector3(0.0f, 0.0f, 1.0f) : Normalize(d);
    const KedoVector3 away = p + direction * 1000.0f;
    const float r = 1.5f * shape->GetSphere().radius;
    shot->AddRef();
    KedoObject* found[50];
    const int n = manager.GetObjectsInRange(shot, p, r, found, 50);
    for (int i = n - 1; i >= 0 && shot->IsLive(); --i) {
        KedoObject* c = found[i];
        if (c == shot || c == firer) continue;
        const KedoTransform* body = c->GetTransform();
        if (!body || !body->IsCollidable()) continue;
        if (PhysicsContacts::CheckCollision(shot, c, away)) {
            shot->SetPosition(PhysicsContacts::mSafePoint);
            PhysicsContacts::ApplyImpulse(shot, c);
        }
    }
    shot->Release();
    return true;
}

void PhysicsQueries::Presimulate(GameObject* object, float seconds, PhysicsManagerObject* record) {
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) return;
    const int n = int(50.0f * seconds);
    if (n <= 0) return;
    const float sub = seconds / float(n);
    for (int i = 0; i < n; ++i) {
        if (KedoTransform* body = object->GetTransform()) body->ApplyDynamics(sub);
        PhysicsContacts::UpdateObject(object, record->ignoreObject, sub, record);
    }
}
