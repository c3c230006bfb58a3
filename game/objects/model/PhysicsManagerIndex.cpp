// The physics manager's records by present position: listing, moving and the cells of a query.
#include "game/objects/model/PhysicsManagerIndex.h"

#include <cmath>

#include "engine/scene/objects/KedoObject.h"

// The side is rounded up so that the cells cover the whole square, and is at least 1 so that
// CellIndex has a cell to clamp to: a size of 8000 gives 8000 / 16 = 500 cells a side.
PhysicsManagerIndex::PhysicsManagerIndex(float origin, float size)
    : mOrigin(origin), mInvCell(1.0f / kCell), mSide(std::max(int32_t(std::ceil(size / kCell)), 1)),
      mBuckets(new PhysicsManagerObject*[kBuckets]) {
    std::fill(mBuckets, mBuckets + kBuckets, nullptr);
}

PhysicsManagerIndex::~PhysicsManagerIndex() {
    // Records still listed forget the index, so that neither they nor their objects' moves reach it.
    for (int32_t b = 0; b < kBuckets; ++b)
        while (mBuckets[b]) Remove(mBuckets[b]);
    while (mWide) Remove(mWide);
    while (mAside) Remove(mAside);
    delete[] mBuckets;
}

// The lane is tested first, so a record set aside is classed without reading its object. A record
// that is not its object's watcher hears of no moves, so a cell worked out for it would go stale;
// the wide list, which Walk reads in full, cannot miss it.
int32_t PhysicsManagerIndex::CellOf(const PhysicsManagerObject* record) const {
    if (record->GetLane() != 0) return PhysicsManagerObject::kIndexAside;
    const KedoObject* o = record->GetObject();
    const KedoVector3& p = o->GetPosition();
    const float reach = std::max(record->gridRadius, record->GetRayBeyond());
    if (!std::isfinite(p.x) || !std::isfinite(p.z) || !(reach <= kNear) || o->GetPositionWatcher() != record)
        return PhysicsManagerObject::kIndexWide;
    return CellIndex(p.z) * mSide + CellIndex(p.x);
}

int32_t PhysicsManagerIndex::ReachClass(const PhysicsManagerObject* record) {
    // A record of a cell reaches kNear at most (CellOf), and not a number goes to the wide list.
    const float reach = std::max(record->gridRadius, record->GetRayBeyond());
    if (!(reach > 0.0f)) return 0;
    return std::min(int32_t(std::ceil(reach)), int32_t(kNear));
}

PhysicsManagerObject*& PhysicsManagerIndex::Head(int32_t cell) {
    if (cell == PhysicsManagerObject::kIndexWide) return mWide;
    if (cell == PhysicsManagerObject::kIndexAside) return mAside;
    // The mask equals a remainder only while kBuckets is a power of two: cells 1370 and 9562 share
    // bucket 1370, and Walk tells them apart by the cell each record stores.
    return mBuckets[cell & (kBuckets - 1)];
}

void PhysicsManagerIndex::Link(PhysicsManagerObject* record, int32_t cell) {
    PhysicsManagerObject*& head = Head(cell);
    record->mIndexPrev = nullptr;
    record->mIndexNext = head;
    if (head) head->mIndexPrev = record;
    head = record;
    record->mIndexCell = cell;
    if (cell == PhysicsManagerObject::kIndexAside) return;
    if (cell == PhysicsManagerObject::kIndexWide) {
        ++mWideCount;
        return;
    }
    record->mIndexPosition = record->GetObject()->GetPosition();
    const int32_t c = ReachClass(record);
    record->mIndexClass = c;
    ++mClassCount[c];
    mLargestClass = std::max(mLargestClass, c);
}

// Works from the cell and class stored at listing, not from fresh ones, since the object may have
// moved or been measured again by now.
void PhysicsManagerIndex::Unlink(PhysicsManagerObject* record) {
    const int32_t cell = record->mIndexCell;
    if (record->mIndexPrev)
        record->mIndexPrev->mIndexNext = record->mIndexNext;
    else
        Head(cell) = record->mIndexNext;
    if (record->mIndexNext) record->mIndexNext->mIndexPrev = record->mIndexPrev;
    // When the last record of the largest class leaves, the maximum drops to the next class still
    // held: with classes 3 and 7 in use, losing the last 7 brings it to 3 and narrows later
    // queries.
    if (cell == PhysicsManagerObject::kIndexWide) {
        --mWideCount;
    } else if (cell != PhysicsManagerObject::kIndexAside && --mClassCount[record->mIndexClass] == 0 &&
               record->mIndexClass == mLargestClass) {
        while (mLargestClass > 0 && mClassCount[mLargestClass] == 0) --mLargestClass;
    }
    record->mIndexNext = record->mIndexPrev = nullptr;
    record->mIndexCell = PhysicsManagerObject::kIndexOut;
}

void PhysicsManagerIndex::Add(PhysicsManagerObject* record) {
    if (record->mIndex == this) {
        Place(record);
        return;
    }
    if (record->mIndex) record->mIndex->Remove(record);
    KedoObject* o = record->GetObject();
    // The watcher is set before CellOf runs, which would otherwise send the record to the wide
    // list.
    if (!o->GetPositionWatcher()) o->SetPositionWatcher(record);
    record->mIndex = this;
    ++mCount;
    Link(record, CellOf(record));
}

void PhysicsManagerIndex::Remove(PhysicsManagerObject* record) {
    if (record->mIndex != this) return;
    Unlink(record);
    --mCount;
    record->mIndex = nullptr;
    KedoObject* o = record->GetObject();
    if (o->GetPositionWatcher() == record) o->SetPositionWatcher(nullptr);
}

void PhysicsManagerIndex::Place(PhysicsManagerObject* record) {
    if (record->mIndex != this) return;
    const int32_t cell = CellOf(record);
    // An unchanged cell is not enough: a new reach class must also move the counts, or GetSpan
    // could grow a query by too little.
    if (cell == record->mIndexCell &&
        (cell == PhysicsManagerObject::kIndexWide || cell == PhysicsManagerObject::kIndexAside ||
         ReachClass(record) == record->mIndexClass)) {
        record->mIndexPosition = record->GetObject()->GetPosition();
        return;
    }
    // Unlink comes first because Link overwrites the links and the cell by which Unlink finds the
    // old list.
    Unlink(record);
    Link(record, cell);
}
