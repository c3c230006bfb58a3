// The physics manager's records by where their objects are now. The manager's grid files a record
// where its object stood at its last step, in cells of some sixty units, and answers a query with
// every record of the cells around it; objects also move between steps without being refiled. This
// index, told of every move, keeps each record in a small square cell of the ground plane by its
// object's present position, so that a query can find the few records that may pass its tests
// and then keep the grid's own answer: those of them whose filed cell the grid's walk visits, in the
// walk's order (TreeGrid::Visits and TreeGrid::WalkOrder).
//
// Invariants: a record is in the index or not (its cell kOut); an indexed record is in exactly one
// list: the list of those set aside (kIndexAside) when it is in another lane of the grid than 0, which
// every query of the index turns away (shots that take no part, most of what a battle files: no walk
// reads them, and their moves cost nothing); otherwise the list of the cell of its object's position,
// or the wide list when its object's position is not finite, its grid radius or ray reach is beyond
// kNear (or not a number), or its object has another watcher and its moves go untold. Whoever moves a
// record between lanes places it again. Cells are hashed into a fixed table of buckets; a
// bucket's list may hold records of several cells, each knowing its own. Every record of a cell
// counts in the reach class (its reach rounded up to whole units) it was listed with, and holds a
// copy of its object's position as it is now (its moves are told, and each is copied); a query's
// cells grow by the largest class held rather than by kNear: the objects of a battle reach a few
// units, and a query then reads a few cells instead of a dozen. No allocation after construction;
// links live in the records.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/KedoVector.h"
#include "game/objects/model/PhysicsManagerObject.h"

class PhysicsManagerIndex {
public:
    // Cell size; also how far a record of a cell may reach (grid radius, ray beyond): one farther is
    // in the wide list.
    static constexpr float kCell = 16.0f;
    static constexpr float kNear = kCell;
    // A query wider than this many cells walks the manager's grid instead.
    static constexpr int32_t kMaxQueryCells = 256;

    // Over the square [origin, origin + size] on X and Z; positions outside count as on its edge.
    PhysicsManagerIndex(float origin, float size);
    ~PhysicsManagerIndex();
    PhysicsManagerIndex(const PhysicsManagerIndex&) = delete;
    PhysicsManagerIndex& operator=(const PhysicsManagerIndex&) = delete;

    // Lists the record by its object's position and radii, and watches the object's moves (unless
    // another watches them). A record already listed is moved.
    void Add(PhysicsManagerObject* record);
    // Takes the record out and stops watching its object; nothing when it is not listed.
    void Remove(PhysicsManagerObject* record);
    // Lists the record again after its object moved or its radii changed.
    void Place(PhysicsManagerObject* record);
    // Place for a move alone, told by the object to its watcher: the radii, and with them the reach
    // class and whether the record belongs in a cell at all, are as when it was last listed, so a
    // record still in the cell of its position is left as it is without working them out again.
    void Moved(PhysicsManagerObject* record);

    // The cells whose records may pass a test over the X/Z box [minX, maxX] × [minZ, maxZ] grown by
    // the reach of every record of a cell (and by a unit more for rounding); false when the box is
    // not finite or too wide for the index to pay.
    struct Span {
        int32_t x0, z0, x1, z1;
    };
    [[gnu::always_inline]] bool GetSpan(float minX, float minZ, float maxX, float maxZ, Span& span) const {
        // A unit beyond the reach covers the rounding of every test made against the box; a bound
        // beyond ±1e30 (infinite, or not a number) is not finite enough to be cut into cells.
        constexpr float kHuge = 1e30f;
        if (!(std::fabs(minX) < kHuge && std::fabs(minZ) < kHuge && std::fabs(maxX) < kHuge &&
              std::fabs(maxZ) < kHuge))
            return false;
        const float grow = float(mLargestClass) + 1.0f;
        span = {CellIndex(minX - grow), CellIndex(minZ - grow), CellIndex(maxX + grow),
                CellIndex(maxZ + grow)};
        return (span.x1 - span.x0 + 1) * (span.z1 - span.z0 + 1) <= kMaxQueryCells;
    }
    // Every record of the wide list and of the span's cells, in no useful order, each with its
    // object's present position: visit(record, position).
    template <class Visitor>
    void Walk(const Span& span, Visitor&& visit) const;

    int32_t GetCount() const { return mCount; }
    int32_t GetWideCount() const { return mWideCount; }
    // The largest reach class of a record in a cell (0 when there is none): no such record's reach
    // exceeds it.
    int32_t GetLargestReachClass() const { return mLargestClass; }

private:
    static constexpr int32_t kBuckets = 8192;
    // Clamped onto the edge cells, which keeps the order of coordinates: whatever lies within a box
    // lies within the box's cells. Finite coordinates only.
    [[gnu::always_inline]] int32_t CellIndex(float coordinate) const {
        // Clamped before the conversion, which truncates as the cells do: the last cell takes
        // everything from its start on.
        const float f = (coordinate - mOrigin) * mInvCell;
        return int32_t(std::min(std::max(0.0f, f), float(mSide - 1)));
    }
    // The cell of the record, or kIndexWide, or kIndexAside.
    int32_t CellOf(const PhysicsManagerObject* record) const;
    // The whole units, 0 to kNear, that cover the reach of a record listed in a cell.
    static int32_t ReachClass(const PhysicsManagerObject* record);
    // The list of a cell, of the wide list or of the records set aside.
    PhysicsManagerObject*& Head(int32_t cell);
    void Link(PhysicsManagerObject* record, int32_t cell);
    void Unlink(PhysicsManagerObject* record);

    float mOrigin;
    float mInvCell;
    int32_t mSide;
    PhysicsManagerObject** mBuckets;
    PhysicsManagerObject* mWide = nullptr;
    PhysicsManagerObject* mAside = nullptr;
    int32_t mCount = 0;
    int32_t mWideCount = 0;
    // Records of cells per reach class, and the largest class that holds one.
    int32_t mClassCount[int32_t(kNear) + 1] = {};
    int32_t mLargestClass = 0;
};

template <class Visitor>
void PhysicsManagerIndex::Walk(const Span& span, Visitor&& visit) const {
    for (const PhysicsManagerObject* r = mWide; r; r = r->mIndexNext) visit(r, r->GetObject()->GetPosition());
    // The span's cells row by row in one loop that steps to the next row without a branch: spans
    // come in every small shape, and a loop per row would end unforeseen on every row.
    const int32_t width = span.x1 - span.x0;
    if (width < 0 || span.z1 < span.z0) return;
    const int32_t last = span.z1 * mSide + span.x1;
    int32_t x = 0;
    for (int32_t cell = span.z0 * mSide + span.x0;;) {
        for (const PhysicsManagerObject* r = mBuckets[cell & (kBuckets - 1)]; r; r = r->mIndexNext)
            if (r->mIndexCell == cell) visit(r, r->mIndexPosition);
        if (cell == last) return;
        const int32_t rowEnds = x == width; // 1 at the row's last cell
        cell += 1 + rowEnds * (mSide - width - 1);
        x = (x + 1) & (rowEnds - 1);
    }
}

// Told of every move of every watched object: inline in the watcher.
inline void PhysicsManagerIndex::Moved(PhysicsManagerObject* record) {
    // Only the watcher hears of moves, and a record's radii are measured (and it is placed) again
    // whenever they change: a record listed in a cell still reaches no further than kNear, and its
    // reach class is the one it was listed with.
    // A record set aside stays so wherever it goes, while it keeps its lane.
    const int32_t listed = record->mIndexCell;
    if (record->mIndex == this && listed >= 0) {
        const KedoVector3& p = record->GetObject()->GetPosition();
        if (std::isfinite(p.x) && std::isfinite(p.z) && CellIndex(p.z) * mSide + CellIndex(p.x) == listed) {
            record->mIndexPosition = p;
            return;
        }
    } else if (record->mIndex == this && listed == PhysicsManagerObject::kIndexAside &&
               record->GetLane() != 0) {
        return;
    }
    Place(record);
}
