// The broad phase of every spatial question: a hierarchy of square grids over the ground plane (X
// and Z; height is ignored), from one cell over the whole area down to a finest level of small cells.
// Each object is filed in exactly one cell of one level, chosen by its position and radius, so that it
// never reaches further than one cell beyond its own; a box query hands every object of every cell
// the box may touch to a callback, which makes the precise test and may stop the walk.
//
// Each cell keeps two lists, its lanes: an owner puts in lane 1 the objects a kind of query always
// turns away, so that such a query walks lane 0 alone and never reads them; the plain walk meets both
// lanes merged, as if they were one list.
//
// It lives in the scene library, below the game, because the scene manager files its objects here;
// the game's physics manager keeps its own grid of the same class.
//
// Invariants: an object is in at most one cell list, and its cell and lane name that list; within a list,
// an object's previous link is null at the front and otherwise the object whose next link names it;
// an object in a list holds an id, and the id table entry for that id is the object; every list ends with a
// null link; each list is in falling order of filing (the latest filed first); each level's count per lane
// is the number of objects in that lane's lists of its cells; a cell's bit in a lane's occupancy is set
// exactly when that lane's list of the cell is not empty; a filed object knows the level of its cell and the
// cell's row and column within that level. The grid holds no references: its owner keeps objects alive
// while they are filed or hold an id. Filing, unfiling and the id pool work in arrays made once at
// construction; links live in the objects, so nothing is allocated afterwards.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/core/KedoRef.h"
#include "engine/core/KedoVector.h"

// Base of anything that can be filed in a grid.
class TreeGridObject : public KedoRef {
public:
    KEDO_TYPE(TreeGridObject, KedoRef)

    // Not filed, no id.
    TreeGridObject() = default;
    // A copy is a new object, outside every grid: copying the links would make it look filed in a
    // list that does not hold it.
    TreeGridObject(const TreeGridObject& other) : KedoRef(other) {}
    TreeGridObject& operator=(const TreeGridObject&) { return *this; }

    int32_t GetCell() const { return mCell; }
    TreeGridObject* GetNext() const { return mNext; }
    int16_t GetId() const { return mId; }
    bool IsFiled() const { return mCell != -1; }
    // The level of the cell it is filed in (0 is the top); -1 while not filed.
    int32_t GetLevel() const { return mLevel; }
    // The lane of its cell it is (or will be) listed in: 0 unless the owner set it aside.
    int32_t GetLane() const { return mLane; }

private:
    friend class TreeGrid;

    int32_t mCell = -1;              // index into the grid's cell table; -1 while not filed
    TreeGridObject* mNext = nullptr; // next object of the same cell; not a counted reference
    TreeGridObject* mPrev = nullptr; // previous one, so that leaving a crowded cell costs no walk
    int16_t mId = -1;                // slot in the grid's id table; -1 while it holds none
    int8_t mLevel = -1;              // level of mCell while filed
    int8_t mLane = 0;                // which of its cell's lists it is in, or goes in when filed
    // Row and column of mCell within its level while filed: a hot query asks whether its walk
    // visits the cell of a candidate, and these are set once per cell rather than worked out there.
    int16_t mRow = 0;
    int16_t mColumn = 0;
    uint64_t mFiling = 0; // the grid's count of filings when this one was filed
};

class TreeGrid {
public:
    // Answers false to stop the walk. It must not file or unfile objects.
    using Callback = bool (*)(const TreeGridObject*, void*);

    // One record per level; level 0 is the single top cell.
    struct Level {
        float cellSize;       // size / 2^k
        float invCellSize;    // 1 / cell size
        int32_t firstCell;    // index of the level's first cell in the cell table
        int32_t cellsPerSide; // 2^k
    };

    // Levels stop at ten (a finest level of 512 x 512 cells), far finer than any world needs; a
    // smaller minimum cell size (zero or negative ones included) is reported and stops there.
    static constexpr int kMaxLevels = 10;
    // Lists per cell: lane 0, where every object starts, and lane 1, set aside.
    static constexpr int kLanes = 2;

    // Over the X/Z extent of the box (Y is not used), with cells no smaller than minCellSize and
    // `ids` ids (0 to 32767).
    TreeGrid(const KedoVector3& min, const KedoVector3& max, float minCellSize, short ids);
    // Objects still filed are left as they are.
    ~TreeGrid();
    TreeGrid(const TreeGrid&) = delete;
    TreeGrid& operator=(const TreeGrid&) = delete;

    // Gives the object the first free id; false, with nothing changed, when none is free or the
    // object already holds one.
    bool SetId(TreeGridObject* object);
    // Returns the object's id to the front of the free chain. An object still filed is unfiled
    // first, since its list is reached through that id; one without an id is left alone.
    void ReleaseId(TreeGridObject* object);

    // Files the object at the front of the cell chosen by its position and radius. It must hold an
    // id (an object without one is reported and left out); an object already filed is moved.
    void Add(TreeGridObject* object, const KedoVector3& position, float radius);
    // Takes the object out of its cell list; nothing when it is not filed.
    void Remove(TreeGridObject* object);
    // Puts the object in the lane (0 or 1) of its cell, where it keeps its place in the walk's order;
    // an object not filed goes there when it is. Not a filing: the plain walk is unchanged.
    void SetLane(TreeGridObject* object, int32_t lane);

    // Calls back for every object of every cell the box may touch (X and Z only): the top two
    // levels whole, then each deeper level from the finest up with one cell of margin around the
    // box. Stops at the first false.
    void Get(const KedoVector3& min, const KedoVector3& max, Callback callback, void* context) const;
    // The same walk with the visitor (bool(const TreeGridObject*)) known where it is called, so that
    // a hot query's test is made in the loop rather than through a call per object.
    template <class Visitor>
    void Walk(const KedoVector3& min, const KedoVector3& max, Visitor&& visit) const;
    // The same walk over the lists of one lane only: the objects the plain walk meets in that lane,
    // in its order.
    template <class Visitor>
    void WalkLane(const KedoVector3& min, const KedoVector3& max, int32_t lane, Visitor&& visit) const;

    // The finest-level columns and rows a box query starts from, clamped to the grid.
    struct Span {
        int32_t x0, z0, x1, z1;
    };
    Span GetSpan(const KedoVector3& min, const KedoVector3& max) const;
    // Whether Get over the box of this span walks the cell. Cells are walked in one fixed order, so
    // the objects a smaller box meets are those of a larger one, in the same order, less the cells
    // this answers false for: a caller that gathered a large box once can answer small ones from it.
    bool Visits(const Span& span, int32_t cell) const;
    // The same for the cell of a filed object, without looking its level up.
    bool Visits(const Span& span, const TreeGridObject* filed) const;
    // Where a walk meets the filed object among all others, as a number that compares as the walk's
    // order for every box whose walk meets both: the top two levels' cells, then the deeper levels from
    // the finest up, each level's cells by index (row by row), and within a cell the latest filed
    // first. With Visits, a caller that finds candidates some other way can hand them on in the order
    // and number the walk would have.
    uint64_t WalkOrder(const TreeGridObject* object) const;
    // Counts every filing and unfiling, so that what was gathered from the grid can tell it is stale.
    uint32_t GetChanges() const { return mChanges; }
    // The objects filed in the cells of level k, of both lanes or of one.
    int32_t GetFiledAtLevel(int k) const { return mFiledAtLevel[0][k] + mFiledAtLevel[1][k]; }
    int32_t GetFiledAtLevel(int k, int32_t lane) const { return mFiledAtLevel[lane][k]; }

    // The cell Add files an object of this position and radius in, and that cell's level.
    int32_t CellOf(const KedoVector3& position, float radius, int32_t& level) const;
    int32_t CellOf(const KedoVector3& position, float radius) const {
        int32_t level;
        return CellOf(position, radius, level);
    }

    float GetSize() const { return mSize; }
    float GetMinCellSize() const { return mMinCellSize; }
    float GetOrigin() const { return mOrigin; }
    int32_t GetLevelCount() const { return mLevelCount; }
    int32_t GetFinestCellsPerSide() const { return mFinestCellsPerSide; }
    int32_t GetCellCount() const { return mCellCount; }
    const Level& GetLevel(int k) const { return mLevels[k]; }
    int16_t GetCapacity() const { return mCapacity; }
    int16_t GetFirstFreeId() const { return mFirstFreeId; }
    // The first object of a cell's list in the lane, or null.
    TreeGridObject* GetCellHead(int32_t cell, int32_t lane = 0) const {
        const int16_t head = mCellHeads[lane * mCellCount + cell];
        return head < 0 ? nullptr : mIds[head].object;
    }
    // The object that holds id i, or null while i is free.
    TreeGridObject* GetIdOwner(int i) const { return mIds[i].object; }

private:
    // A taken id holds its object; a free one holds the next free id (-1 ends the chain). Kept
    // apart rather than overlaid, since a pointer does not fit the console's 32-bit word here.
    struct IdEntry {
        TreeGridObject* object;
        int16_t nextFree;
    };

    // Visits each object of the cell's list in the lane from the front; false when the walk is to
    // stop.
    template <class Visitor>
    bool VisitLane(int32_t cell, int32_t lane, Visitor& visit) const {
        const int16_t head = mCellHeads[lane * mCellCount + cell];
        if (head < 0) return true;
        for (const TreeGridObject* o = mIds[head].object; o; o = o->mNext)
            if (!visit(o)) return false;
        return true;
    }
    // Visits each object of the cell, the two lanes merged by filing, latest first.
    template <class Visitor>
    bool VisitCell(int32_t cell, Visitor& visit) const {
        if (mCellHeads[mCellCount + cell] < 0) return VisitLane(cell, 0, visit);
        const TreeGridObject* a = GetCellHead(cell, 0);
        const TreeGridObject* b = GetCellHead(cell, 1);
        while (a || b) {
            const TreeGridObject* o;
            if (b && (!a || b->mFiling > a->mFiling)) {
                o = b;
                b = b->mNext;
            } else {
                o = a;
                a = a->mNext;
            }
            if (!visit(o)) return false;
        }
        return true;
    }
    // The cells of a box query in the walk's order, each handed to visitCell (bool(int32_t cell)),
    // passing over the levels the count (int32_t(int level)) says are empty and, below the top two
    // levels, the cells whose bit in the occupancy (uint64_t(int32_t word), 64 cells a word) is clear.
    // Stops at the first false.
    template <class CellVisitor, class Filed, class Occupied>
    void WalkCells(const KedoVector3& min, const KedoVector3& max, CellVisitor&& visitCell, Filed&& filed,
                   Occupied&& occupied) const;
    // Names the first object of the cell's list in the lane (-1: none) and keeps its occupancy bit.
    void SetHead(int32_t lane, int32_t cell, int16_t head) {
        mCellHeads[lane * mCellCount + cell] = head;
        uint64_t& word = mOccupied[lane * mOccupiedWords + (cell >> 6)];
        const uint64_t bit = uint64_t(1) << (cell & 63);
        word = head < 0 ? word & ~bit : word | bit;
    }
    // Add's filing in another cell than the object's (or its first), kept out of line: a moving object
    // is nearly always filed again in its own cell.
    [[gnu::noinline]] void FileElsewhere(TreeGridObject* object, int32_t cell, int32_t k);
    // Takes the object out of its list, which keeps the rest in order.
    void Unlink(TreeGridObject* object);
    // The level whose cells include this one (a cell of the table). Level k's cells start at
    // (4^k - 1) / 3, so 3 × cell + 1 lies in [4^k, 4^(k+1)) and its highest bit is 2k or 2k + 1.
    static int32_t LevelOf(int32_t cell) { return int32_t(std::bit_width(uint32_t(3 * cell + 1)) - 1) >> 1; }
    // Column or row of the finest level under a coordinate, truncated toward 0, as the first or the
    // last of a box's: clamped to the grid on that side, and on the other kept within a range that
    // every later comparison treats like the true value. NaN counts as far below.
    static constexpr float kFar = 16777216.0f; // beyond any level's width, even after every shift
    static int32_t FirstIndex(float coordinate);
    static int32_t LastIndex(float coordinate, int32_t cells);

    float mSize = 0.0f;
    float mMinCellSize = 0.0f;
    float mOrigin = 0.0f;
    float mInvSize = 0.0f;
    int32_t mLevelCount = 0;
    int32_t mFinestCellsPerSide = 0;
    int32_t mCellCount = 0;
    // The heads of lane 0's lists for every cell, then lane 1's.
    int16_t* mCellHeads = nullptr;
    // A bit per cell and lane, set while the lane's list of the cell is not empty: a wide query passes
    // over a run of empty cells a word at a time. Lane 0's words, then lane 1's.
    uint64_t* mOccupied = nullptr;
    int32_t mOccupiedWords = 0;
    Level* mLevels = nullptr;
    int16_t mCapacity = 0;
    int16_t mFirstFreeId = -1;
    IdEntry* mIds = nullptr;
    uint32_t mChanges = 0;
    uint64_t mFilings = 0;
    // Objects filed per lane and level: a query passes over the cells of an empty level without
    // reading them.
    int32_t mFiledAtLevel[kLanes][kMaxLevels] = {};
};

// The span, membership and order queries are asked for every candidate of a hot query: inline.
inline int32_t TreeGrid::FirstIndex(float coordinate) {
    // Everything before the first column, NaN included, truncates or clamps to it.
    if (!(coordinate > 0.0f)) return 0;
    if (coordinate > kFar) return int32_t(kFar);
    return int32_t(coordinate);
}

inline int32_t TreeGrid::LastIndex(float coordinate, int32_t cells) {
    // Everything from the last column on truncates or clamps to it.
    if (coordinate >= float(cells - 1)) return cells - 1;
    if (!(coordinate > -kFar)) return -int32_t(kFar);
    return int32_t(coordinate);
}

inline TreeGrid::Span TreeGrid::GetSpan(const KedoVector3& min, const KedoVector3& max) const {
    const int32_t n = mFinestCellsPerSide;
    const float scale = float(n) * mInvSize;
    return {FirstIndex(scale * (min.x - mOrigin)), FirstIndex(scale * (min.z - mOrigin)),
            LastIndex(scale * (max.x - mOrigin), n), LastIndex(scale * (max.z - mOrigin), n)};
}

inline int32_t TreeGrid::CellOf(const KedoVector3& position, float radius, int32_t& level) const {
    level = 0;
    const float u = (position.x - mOrigin) * mInvSize;
    const float v = (position.z - mOrigin) * mInvSize;
    // Strictly inside; the edge, the outside and NaN all go to the top cell.
    if (mLevelCount == 0 || !(u > 0.0f && u < 1.0f && v > 0.0f && v < 1.0f)) return 0;
    // The deepest level whose cells are still larger than the radius. Every level below the top
    // has cells larger than the minimum, and sizes shrink with depth: most objects are small and
    // belong to the finest level, so look from there up. A radius that is not a number goes to
    // level 0.
    int32_t k = mLevelCount - 1;
    while (k > 0 && !(mLevels[k].cellSize > radius)) --k;
    level = k;
    const Level& l = mLevels[k];
    const int32_t column = int32_t(u * float(l.cellsPerSide));
    const int32_t row = int32_t(v * float(l.cellsPerSide));
    return l.firstCell + row * l.cellsPerSide + column;
}

inline bool TreeGrid::Visits(const Span& span, const TreeGridObject* filed) const {
    // A filed object has a level, and one not filed has none (-1).
    const int32_t k = filed->mLevel;
    if (k < 2) return k >= 0;
    const int32_t shift = mLevelCount - 1 - k;
    const int32_t row = filed->mRow, column = filed->mColumn;
    return row >= (span.z0 >> shift) - 1 && row <= (span.z1 >> shift) + 1 &&
           column >= (span.x0 >> shift) - 1 && column <= (span.x1 >> shift) + 1;
}

inline bool TreeGrid::Visits(const Span& span, int32_t cell) const {
    if (cell < 0 || cell >= mCellCount) return false;
    if (cell < std::min(mCellCount, 5)) return true;
    // Most objects sit on the finest level: look from there up.
    const int32_t k = LevelOf(cell);
    // A level's side is 2^k cells; the walk's range on it is the span's, shifted to the level, with
    // a cell of margin. Row and column lie within the level, so the walk's clamping to it changes
    // nothing here.
    const int32_t shift = mLevelCount - 1 - k;
    const int32_t local = cell - mLevels[k].firstCell;
    const int32_t row = local >> k, column = local & ((int32_t(1) << k) - 1);
    return row >= (span.z0 >> shift) - 1 && row <= (span.z1 >> shift) + 1 &&
           column >= (span.x0 >> shift) - 1 && column <= (span.x1 >> shift) + 1;
}

inline uint64_t TreeGrid::WalkOrder(const TreeGridObject* object) const {
    const int32_t cell = object->mCell;
    // Fewer than 2^19 cells in ten levels, and a level's rank below 16; 2^40 filings outlast any run.
    constexpr uint64_t kFilingMask = (uint64_t(1) << 40) - 1;
    const uint64_t rank = object->mLevel < 2 ? 0 : uint64_t(mLevelCount - object->mLevel);
    return (rank << 59) | (uint64_t(cell) << 40) | (kFilingMask - (object->mFiling & kFilingMask));
}

template <class CellVisitor, class Filed, class Occupied>
void TreeGrid::WalkCells(const KedoVector3& min, const KedoVector3& max, CellVisitor&& visitCell,
                         Filed&& filed, Occupied&& occupied) const {
    if (mCellCount == 0) return;
    int32_t n = mFinestCellsPerSide;
    int32_t first = mCellCount - n * n;
    int32_t k = mLevelCount - 1;
    auto [x0, z0, x1, z1] = GetSpan(min, max);

    // The top two levels whole: large objects and those outside the area are met by every query. A
    // grid of one level has only the top cell.
    const int32_t topCells = std::min(mCellCount, 5);
    for (int32_t cell = 0; cell < topCells; ++cell)
        if (!visitCell(cell)) return;

    // From the finest level up to level 2, with one cell of margin: an object may reach into the
    // neighbours of its own cell.
    while (n > 2) {
        const int32_t columnBegin = std::max(x0 - 1, 0);
        const int32_t columnEnd = std::min(x1 + 1, n - 1);
        // A box beyond the level on one side, or with a bound that is not a number, has no columns
        // there however many rows it has: a row's cells would run backwards, past its last word.
        if (filed(k) > 0 && columnBegin <= columnEnd) {
            const int32_t rowEnd = std::min(z1 + 1, n - 1);
            for (int32_t row = std::max(z0 - 1, 0); row <= rowEnd; ++row) {
                // The row's cells [begin, end] are consecutive in the table: their occupied ones by
                // rising index, which is the walk's order.
                const int32_t begin = first + row * n + columnBegin, end = first + row * n + columnEnd;
                int32_t word = begin >> 6;
                const int32_t lastWord = end >> 6;
                uint64_t bits = occupied(word) & (~uint64_t(0) << (begin & 63));
                for (;;) {
                    if (word == lastWord) bits &= ~uint64_t(0) >> (63 - (end & 63));
                    for (; bits; bits &= bits - 1)
                        if (!visitCell((word << 6) + std::countr_zero(bits))) return;
                    if (word == lastWord) break;
                    bits = occupied(++word);
                }
            }
        }
        x0 >>= 1;
        z0 >>= 1;
        x1 >>= 1;
        z1 >>= 1;
        n >>= 1;
        first -= n * n;
        --k;
    }
}

template <class Visitor>
void TreeGrid::Walk(const KedoVector3& min, const KedoVector3& max, Visitor&& visit) const {
    WalkCells(
        min, max, [&](int32_t cell) { return VisitCell(cell, visit); },
        [this](int32_t k) { return mFiledAtLevel[0][k] + mFiledAtLevel[1][k]; },
        [this](int32_t word) { return mOccupied[word] | mOccupied[mOccupiedWords + word]; });
}

template <class Visitor>
void TreeGrid::WalkLane(const KedoVector3& min, const KedoVector3& max, int32_t lane, Visitor&& visit) const {
    WalkCells(
        min, max, [&](int32_t cell) { return VisitLane(cell, lane, visit); },
        [this, lane](int32_t k) { return mFiledAtLevel[lane][k]; },
        [occupancy = mOccupied + lane * mOccupiedWords](int32_t word) { return occupancy[word]; });
}
