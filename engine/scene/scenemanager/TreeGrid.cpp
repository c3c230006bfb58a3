// The hierarchical ground-plane grid: construction, the id pool, filing and box queries.
#include "engine/scene/scenemanager/TreeGrid.h"

#include <algorithm>

#include "engine/core/KedoAllocator.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(TreeGridObject);

TreeGrid::TreeGrid(const KedoVector3& min, const KedoVector3& max, float minCellSize, short ids)
    : mSize(std::max(max.x - min.x, max.z - min.z)), mMinCellSize(minCellSize),
      mOrigin(std::min(min.x, min.z)), mInvSize(1.0f / mSize) {
    // Add a level while the cells of the next one would still be larger than the minimum.
    int32_t levels = 1, cellsPerSide = 1, cells = 1;
    for (float c = mSize * 0.5f; c > minCellSize; c *= 0.5f) {
        if (levels == kMaxLevels) {
            host::os::Report("TreeGrid: minimum cell size %f over size %f stops at %d levels\n",
                             double(minCellSize), double(mSize), kMaxLevels);
            break;
        }
        cellsPerSide *= 2;
        cells += cellsPerSide * cellsPerSide;
        ++levels;
    }
    const int16_t capacity = ids > 0 ? ids : 0;

    const int32_t words = (cells + 63) / 64;
    mCellHeads = static_cast<int16_t*>(KedoMalloc(unsigned(kLanes * cells) * sizeof(int16_t)));
    mOccupied = static_cast<uint64_t*>(KedoMalloc(unsigned(kLanes * words) * sizeof(uint64_t)));
    mLevels = static_cast<Level*>(KedoMalloc(unsigned(levels) * sizeof(Level)));
    mIds = capacity ? static_cast<IdEntry*>(KedoMalloc(unsigned(capacity) * sizeof(IdEntry))) : nullptr;
    if (!mCellHeads || !mOccupied || !mLevels || (capacity && !mIds)) {
        // The heap has reported it; an empty grid files nothing and answers no query.
        KedoFree(mCellHeads);
        KedoFree(mOccupied);
        KedoFree(mLevels);
        KedoFree(mIds);
        mCellHeads = nullptr;
        mOccupied = nullptr;
        mLevels = nullptr;
        mIds = nullptr;
        return;
    }
    mLevelCount = levels;
    mFinestCellsPerSide = cellsPerSide;
    mCellCount = cells;
    mOccupiedWords = words;
    std::fill(mCellHeads, mCellHeads + kLanes * cells, int16_t(-1));
    std::fill(mOccupied, mOccupied + kLanes * words, uint64_t(0));

    float cellSize = mSize;
    int32_t first = 0;
    for (int32_t k = 0; k < levels; ++k) {
        const int32_t side = int32_t(1) << k;
        mLevels[k] = {cellSize, 1.0f / cellSize, first, side};
        first += side * side;
        cellSize *= 0.5f;
    }

    mCapacity = capacity;
    for (int16_t i = 0; i < capacity; ++i) mIds[i] = {nullptr, int16_t(i + 1 < capacity ? i + 1 : -1)};
    mFirstFreeId = capacity ? 0 : -1;
}

TreeGrid::~TreeGrid() {
    KedoFree(mCellHeads);
    KedoFree(mOccupied);
    KedoFree(mLevels);
    KedoFree(mIds);
}

bool TreeGrid::SetId(TreeGridObject* object) {
    // An object that already holds an id would lose it for good.
    if (object->mId >= 0 || mFirstFreeId < 0) return false;
    const int16_t id = mFirstFreeId;
    mFirstFreeId = mIds[id].nextFree;
    mIds[id].object = object;
    object->mId = id;
    return true;
}

void TreeGrid::ReleaseId(TreeGridObject* object) {
    const int16_t id = object->mId;
    if (id < 0 || id >= mCapacity || mIds[id].object != object) return;
    // A filed object's cell list is reached through its id, so it cannot stay filed without one.
    Remove(object);
    mIds[id] = {nullptr, mFirstFreeId};
    mFirstFreeId = id;
    object->mId = -1;
}

void TreeGrid::Add(TreeGridObject* object, const KedoVector3& position, float radius) {
    const int16_t id = object->mId;
    if (id < 0 || id >= mCapacity || mIds[id].object != object) {
        // A cell head names its first object by id, so an object without one cannot be listed.
        host::os::Report("TreeGrid: an object without an id is not filed\n");
        return;
    }
    int32_t k = 0;
    const int32_t cell = CellOf(position, radius, k);
    object->mFiling = ++mFilings;
    if (object->mCell != cell) {
        FileElsewhere(object, cell, k);
        return;
    }
    // Filed again in the cell it is in, as a moving object nearly always is: it goes to the front of
    // the list, which the others keep in their order. One unfiling and one filing, as a move counts.
    mChanges += 2;
    TreeGridObject* prev = object->mPrev;
    if (!prev) return;
    TreeGridObject* next = object->mNext;
    prev->mNext = next;
    if (next) next->mPrev = prev;
    int16_t& head = mCellHeads[object->mLane * mCellCount + cell];
    TreeGridObject* first = mIds[head].object;
    first->mPrev = object;
    object->mNext = first;
    object->mPrev = nullptr;
    head = id;
}

void TreeGrid::FileElsewhere(TreeGridObject* object, int32_t cell, int32_t k) {
    if (object->mCell != -1) Remove(object);
    ++mChanges;
    const int32_t lane = object->mLane;
    ++mFiledAtLevel[lane][k];

    const int16_t head = mCellHeads[lane * mCellCount + cell];
    TreeGridObject* first = head >= 0 ? mIds[head].object : nullptr;
    if (first) first->mPrev = object;
    object->mNext = first;
    object->mPrev = nullptr;
    object->mCell = cell;
    object->mLevel = int8_t(k);
    const int32_t local = cell - mLevels[k].firstCell;
    object->mRow = int16_t(local >> k);
    object->mColumn = int16_t(local & ((int32_t(1) << k) - 1));
    SetHead(lane, cell, object->mId);
}

void TreeGrid::Unlink(TreeGridObject* object) {
    TreeGridObject* prev = object->mPrev;
    TreeGridObject* next = object->mNext;
    if (prev)
        prev->mNext = next;
    else
        SetHead(object->mLane, object->mCell, next ? next->mId : int16_t(-1));
    if (next) next->mPrev = prev;
}

void TreeGrid::Remove(TreeGridObject* object) {
    const int32_t cell = object->mCell;
    if (cell == -1) return;
    ++mChanges;
    Unlink(object);
    --mFiledAtLevel[object->mLane][object->mLevel];
    // The next link is left as it was.
    object->mPrev = nullptr;
    object->mCell = -1;
    object->mLevel = -1;
}

void TreeGrid::SetLane(TreeGridObject* object, int32_t lane) {
    if (lane < 0 || lane >= kLanes || object->mLane == lane) return;
    const int32_t cell = object->mCell;
    if (cell == -1) {
        object->mLane = int8_t(lane);
        return;
    }
    Unlink(object);
    --mFiledAtLevel[object->mLane][object->mLevel];
    object->mLane = int8_t(lane);
    ++mFiledAtLevel[lane][object->mLevel];
    // Into the other list after every object filed later, which keeps both in falling order of
    // filing and the merged walk as it was.
    int16_t& head = mCellHeads[lane * mCellCount + cell];
    TreeGridObject* prev = nullptr;
    TreeGridObject* next = head >= 0 ? mIds[head].object : nullptr;
    while (next && next->mFiling > object->mFiling) {
        prev = next;
        next = next->mNext;
    }
    object->mPrev = prev;
    object->mNext = next;
    if (prev)
        prev->mNext = object;
    else
        SetHead(lane, cell, object->mId);
    if (next) next->mPrev = object;
}

void TreeGrid::Get(const KedoVector3& min, const KedoVector3& max, Callback callback, void* context) const {
    Walk(min, max, [callback, context](const TreeGridObject* o) { return callback(o, context); });
}
