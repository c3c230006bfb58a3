#include "engine/scene/scenemanager/TreeGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/core/KedoCRC.h"

namespace {

KedoVector3 At(float x, float z) {
    return KedoVector3(x, 0.0f, z);
}

// The physics world's grid: 8 levels over 8000 units, finest cells of 62.5.
TreeGrid PhysicsGrid(short ids = 4000) {
    return TreeGrid(At(-4000.0f, -4000.0f), At(4000.0f, 4000.0f), 40.0f, ids);
}

// Filed objects of a cell's list in the lane, from the front.
std::vector<const TreeGridObject*> LaneList(const TreeGrid& grid, int32_t cell, int32_t lane) {
    std::vector<const TreeGridObject*> list;
    for (const TreeGridObject* o = grid.GetCellHead(cell, lane); o; o = o->GetNext()) list.push_back(o);
    return list;
}

// Filed objects of a cell, the two lane lists merged as they stand, the latest filed first.
std::vector<const TreeGridObject*> CellList(const TreeGrid& grid, int32_t cell) {
    const std::vector<const TreeGridObject*> main = LaneList(grid, cell, 0), aside = LaneList(grid, cell, 1);
    std::vector<const TreeGridObject*> list;
    std::merge(main.begin(), main.end(), aside.begin(), aside.end(), std::back_inserter(list),
               [&grid](const TreeGridObject* a, const TreeGridObject* b) {
                   return grid.WalkOrder(a) < grid.WalkOrder(b);
               });
    return list;
}

// What a walk of one lane meets.
std::vector<const TreeGridObject*> LaneWalk(const TreeGrid& grid, KedoVector3 min, KedoVector3 max,
                                            int32_t lane) {
    std::vector<const TreeGridObject*> seen;
    grid.WalkLane(min, max, lane, [&seen](const TreeGridObject* o) {
        seen.push_back(o);
        return true;
    });
    return seen;
}

struct Visit {
    std::vector<const TreeGridObject*> seen;
    size_t stopAfter = std::numeric_limits<size_t>::max();
};

bool Record(const TreeGridObject* object, void* context) {
    auto* visit = static_cast<Visit*>(context);
    visit->seen.push_back(object);
    return visit->seen.size() < visit->stopAfter;
}

TEST(TreeGrid, BuildsLevelsDownToTheMinimumCellSize) {
    struct Case {
        KedoVector3 min, max;
        float minCell;
        float size, origin;
        int levels, finest, cells;
    };
    const Case cases[] = {
        // The physics world's grid and the scene's.
        {At(-4000, -4000), At(4000, 4000), 40.0f, 8000.0f, -4000.0f, 8, 128, 21845},
        {At(-4000, -4000), At(4000, 4000), 100.0f, 8000.0f, -4000.0f, 7, 64, 5461},
        // The larger extent is the size; the smaller minimum the origin of both axes.
        {At(-100, -50), At(300, 100), 50.0f, 400.0f, -100.0f, 3, 4, 21},
        // Half the size equal to the minimum: one level only.
        {At(0, 0), At(100, 100), 50.0f, 100.0f, 0.0f, 1, 1, 1},
        // A minimum of 0 would never stop: the levels are capped.
        {At(0, 0), At(100, 100), 0.0f, 100.0f, 0.0f, TreeGrid::kMaxLevels, 512, 349525},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minCell);
        TreeGrid grid(c.min, c.max, c.minCell, 10);
        EXPECT_EQ(grid.GetSize(), c.size);
        EXPECT_EQ(grid.GetOrigin(), c.origin);
        ASSERT_EQ(grid.GetLevelCount(), c.levels);
        EXPECT_EQ(grid.GetFinestCellsPerSide(), c.finest);
        EXPECT_EQ(grid.GetCellCount(), c.cells);
        int32_t first = 0;
        for (int k = 0; k < c.levels; ++k) {
            const TreeGrid::Level& level = grid.GetLevel(k);
            EXPECT_EQ(level.cellSize, c.size / float(1 << k));
            EXPECT_EQ(level.invCellSize, 1.0f / level.cellSize);
            EXPECT_EQ(level.firstCell, first);
            EXPECT_EQ(level.cellsPerSide, 1 << k);
            first += (1 << k) * (1 << k);
        }
        for (int32_t cell = 0; cell < c.cells; ++cell) ASSERT_EQ(grid.GetCellHead(cell), nullptr);
    }
}

TEST(TreeGrid, IdsComeFromTheFrontOfTheFreeChain) {
    TreeGrid grid = PhysicsGrid(3);
    TreeGridObject a, b, c, d;
    EXPECT_TRUE(grid.SetId(&a));
    EXPECT_TRUE(grid.SetId(&b));
    EXPECT_TRUE(grid.SetId(&c));
    EXPECT_EQ(a.GetId(), 0);
    EXPECT_EQ(b.GetId(), 1);
    EXPECT_EQ(c.GetId(), 2);
    EXPECT_EQ(grid.GetIdOwner(1), &b);
    EXPECT_EQ(grid.GetFirstFreeId(), -1);

    // Full: nothing changes.
    EXPECT_FALSE(grid.SetId(&d));
    EXPECT_EQ(d.GetId(), -1);

    // A released id is the next one given.
    grid.ReleaseId(&b);
    EXPECT_EQ(b.GetId(), -1);
    EXPECT_EQ(grid.GetIdOwner(1), nullptr);
    EXPECT_TRUE(grid.SetId(&d));
    EXPECT_EQ(d.GetId(), 1);

    // An object holding an id keeps it rather than taking a second one it could never give back.
    grid.ReleaseId(&a);
    EXPECT_FALSE(grid.SetId(&d));
    EXPECT_EQ(d.GetId(), 1);
    EXPECT_EQ(grid.GetFirstFreeId(), 0);

    // Releasing an object without an id changes nothing.
    grid.ReleaseId(&a);
    EXPECT_EQ(grid.GetFirstFreeId(), 0);
}

TEST(TreeGrid, NoIdsAtAll) {
    TreeGrid grid = PhysicsGrid(0);
    TreeGridObject a;
    EXPECT_FALSE(grid.SetId(&a));
    EXPECT_EQ(grid.GetFirstFreeId(), -1);
}

TEST(TreeGrid, FilesByPositionAndRadius) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Cells of the physics grid: level k starts at 0, 1, 5, 21, 85, 341, 1365, 5461 with 2^k cells
    // per side; the level is the deepest whose cells are still larger than the radius.
    struct Case {
        float x, z, radius;
        int32_t cell;
    };
    const Case cases[] = {
        {0, 0, 1, 5461 + 64 * 128 + 64},    // finest level, centre
        {0, 0, 0, 13717},                   // no radius: finest
        {0, 0, -5, 13717},                  // a negative radius as none
        {0, 0, 39, 13717},                  // smaller than the minimum cell
        {0, 0, 62.5f, 1365 + 32 * 64 + 32}, // not larger than half a level-6 cell: level 6
        {0, 0, 1999, 5 + 2 * 4 + 2},        // level 2
        {0, 0, 2000, 4},                    // level 1, column 1, row 1
        {0, 0, 3999.9f, 4},                 // still level 1
        {0, 0, 4000, 0},                    // half the size or more: the top cell
        {-3999, 3999, 100, 1365 + 63 * 64}, // level 6, column 0, row 63
        {100.5f, -2000.25f, 30, 9494},      // level 7, column 65, row 31
        {3999.99f, 3999.99f, 1, 21844},     // the last cell of all
        {-4000, 0, 1, 0},                   // on the edge: the top cell
        {4000, 0, 1, 0},                    // on the far edge
        {0, -4000, 1, 0},                   //
        {0, 5000, 1, 0},                    // outside
        {nan, 0, 1, 0},                     // nowhere
        {0, 0, nan, 0},                     // a NaN radius stops at the top
    };
    TreeGrid grid = PhysicsGrid();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z << " r " << c.radius);
        TreeGridObject o;
        ASSERT_TRUE(grid.SetId(&o));
        grid.Add(&o, At(c.x, c.z), c.radius);
        EXPECT_EQ(o.GetCell(), c.cell);
        EXPECT_EQ(grid.GetCellHead(c.cell), &o);
        grid.ReleaseId(&o);
        EXPECT_EQ(o.GetCell(), -1);
        EXPECT_EQ(grid.GetCellHead(c.cell), nullptr);
    }
}

TEST(TreeGrid, CellListsAreNewestFirstAndRemovalKeepsTheRestInOrder) {
    // Which of a, b, c (filed in that order, so listed c, b, a) to take out, and what stays.
    struct Case {
        int remove;
        std::vector<int> left;
    };
    const Case cases[] = {{2, {1, 0}}, {1, {2, 0}}, {0, {2, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remove);
        TreeGrid grid = PhysicsGrid();
        TreeGridObject o[3];
        for (TreeGridObject& x : o) {
            ASSERT_TRUE(grid.SetId(&x));
            grid.Add(&x, At(10, 10), 1);
        }
        const int32_t cell = o[0].GetCell();
        ASSERT_EQ(CellList(grid, cell), (std::vector<const TreeGridObject*>{&o[2], &o[1], &o[0]}));
        grid.Remove(&o[c.remove]);
        EXPECT_EQ(o[c.remove].GetCell(), -1);
        std::vector<const TreeGridObject*> left;
        for (int i : c.left) left.push_back(&o[i]);
        EXPECT_EQ(CellList(grid, cell), left);
        // Removing again, or an object never filed, does nothing.
        grid.Remove(&o[c.remove]);
        EXPECT_EQ(CellList(grid, cell), left);
        // Filed again it leads the list; the links left by the removal still hold the rest.
        grid.Add(&o[c.remove], At(10, 10), 1);
        grid.Remove(&o[c.left.back()]);
        EXPECT_EQ(CellList(grid, cell),
                  (std::vector<const TreeGridObject*>{&o[c.remove], &o[c.left.front()]}));
        grid.Remove(&o[c.left.front()]);
        EXPECT_EQ(CellList(grid, cell), (std::vector<const TreeGridObject*>{&o[c.remove]}));
    }
}

// An object set aside in lane 1 keeps its place in the plain walk, is met by a walk of its lane
// only, and stays in its lane when filed again; one not filed goes into its lane when it is.
TEST(TreeGrid, LanesSplitACellListWithoutChangingTheWalk) {
    TreeGrid grid = PhysicsGrid();
    TreeGridObject o[5];
    for (TreeGridObject& x : o) ASSERT_TRUE(grid.SetId(&x));
    for (int i = 0; i < 4; ++i) grid.Add(&o[i], At(10, 10), 1);
    const int32_t cell = o[0].GetCell();
    const int32_t level = o[0].GetLevel();
    using List = std::vector<const TreeGridObject*>;
    auto walk = [&grid] {
        Visit visit;
        grid.Get(At(0, 0), At(20, 20), Record, &visit);
        return visit.seen;
    };
    const uint32_t changes = grid.GetChanges();
    grid.SetLane(&o[1], 1);
    grid.SetLane(&o[3], 1);
    grid.SetLane(&o[3], 1); // already there
    grid.SetLane(&o[2], 2); // no such lane: nothing
    EXPECT_EQ(grid.GetChanges(), changes);
    EXPECT_EQ(o[3].GetLane(), 1);
    EXPECT_EQ(o[2].GetLane(), 0);
    EXPECT_EQ(LaneList(grid, cell, 0), (List{&o[2], &o[0]}));
    EXPECT_EQ(LaneList(grid, cell, 1), (List{&o[3], &o[1]}));
    EXPECT_EQ(walk(), (List{&o[3], &o[2], &o[1], &o[0]}));
    EXPECT_EQ(LaneWalk(grid, At(0, 0), At(20, 20), 0), (List{&o[2], &o[0]}));
    EXPECT_EQ(LaneWalk(grid, At(0, 0), At(20, 20), 1), (List{&o[3], &o[1]}));
    EXPECT_EQ(grid.GetFiledAtLevel(level, 0), 2);
    EXPECT_EQ(grid.GetFiledAtLevel(level, 1), 2);
    EXPECT_EQ(grid.GetFiledAtLevel(level), 4);

    // Filed again, it leads the walk from its own lane; taken back, it goes between the later and
    // the earlier filed of lane 0.
    grid.Add(&o[1], At(10, 10), 1);
    EXPECT_EQ(LaneList(grid, cell, 1), (List{&o[1], &o[3]}));
    EXPECT_EQ(walk(), (List{&o[1], &o[3], &o[2], &o[0]}));
    grid.SetLane(&o[3], 0);
    EXPECT_EQ(LaneList(grid, cell, 0), (List{&o[3], &o[2], &o[0]}));
    EXPECT_EQ(walk(), (List{&o[1], &o[3], &o[2], &o[0]}));
    grid.Remove(&o[1]);
    EXPECT_EQ(grid.GetCellHead(cell, 1), nullptr);
    EXPECT_EQ(grid.GetFiledAtLevel(level, 1), 0);
    EXPECT_EQ(LaneWalk(grid, At(0, 0), At(20, 20), 1), List{});

    // Set aside before it is filed.
    grid.SetLane(&o[4], 1);
    EXPECT_FALSE(o[4].IsFiled());
    grid.Add(&o[4], At(10, 10), 1);
    EXPECT_EQ(LaneList(grid, cell, 1), (List{&o[4]}));
    EXPECT_EQ(walk(), (List{&o[4], &o[3], &o[2], &o[0]}));
}

TEST(TreeGrid, AddOfAFiledObjectMovesIt) {
    TreeGrid grid = PhysicsGrid();
    TreeGridObject a, b;
    ASSERT_TRUE(grid.SetId(&a));
    ASSERT_TRUE(grid.SetId(&b));
    grid.Add(&a, At(10, 10), 1);
    grid.Add(&b, At(10, 10), 1);
    const int32_t before = a.GetCell();
    grid.Add(&a, At(-1000, 2000), 1);
    EXPECT_NE(a.GetCell(), before);
    EXPECT_EQ(CellList(grid, before), (std::vector<const TreeGridObject*>{&b}));
    EXPECT_EQ(CellList(grid, a.GetCell()), (std::vector<const TreeGridObject*>{&a}));
}

// Filing a filed object again, in its own cell or another, leaves the grid as taking it out and
// filing it afresh does: every cell list in the same order, the same counts and change count, the
// same walk order. Two grids take the same random moves, one through Add alone and one through
// Remove then Add; crowded cells make most objects leave the middle of a list.
TEST(TreeGrid, FilingAgainListsAsUnfilingAndFilingDoes) {
    TreeGrid direct = PhysicsGrid(32), plain = PhysicsGrid(32);
    std::vector<TreeGridObject> a(24), b(24);
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_TRUE(direct.SetId(&a[i]));
        ASSERT_TRUE(plain.SetId(&b[i]));
    }
    uint32_t state = 77u;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / 16777216.0f;
    };
    // Three crowded cells, one cell's corner, and now and then a large object, the edge or the outside.
    const KedoVector3 spots[] = {At(10, 10),       At(70, 10),  At(10, -2000),
                                 At(62.5f, 62.5f), At(4000, 0), At(-5000, 3)};
    auto index = [](const std::vector<TreeGridObject>& all, const TreeGridObject* o) {
        return o ? int(o - all.data()) : -1;
    };
    for (int round = 0; round < 600; ++round) {
        const size_t i = size_t(next() * float(a.size()));
        const KedoVector3& spot = spots[size_t(next() * 6.0f)];
        const KedoVector3 at = At(spot.x + next() * 3.0f, spot.z + next() * 3.0f);
        const float radius = next() < 0.9f ? 1.0f : 500.0f;
        if (next() < 0.1f) {
            direct.Remove(&a[i]);
            plain.Remove(&b[i]);
        } else {
            direct.Add(&a[i], at, radius);
            plain.Remove(&b[i]);
            plain.Add(&b[i], at, radius);
        }
        ASSERT_EQ(direct.GetChanges(), plain.GetChanges()) << "round " << round;
        for (int k = 0; k < direct.GetLevelCount(); ++k)
            ASSERT_EQ(direct.GetFiledAtLevel(k), plain.GetFiledAtLevel(k)) << "round " << round;
        for (size_t j = 0; j < a.size(); ++j) {
            ASSERT_EQ(a[j].GetCell(), b[j].GetCell()) << "round " << round;
            ASSERT_EQ(a[j].GetLevel(), b[j].GetLevel()) << "round " << round;
            ASSERT_EQ(index(a, a[j].GetNext()), index(b, b[j].GetNext())) << "round " << round;
            if (!a[j].IsFiled()) continue;
            ASSERT_EQ(index(a, direct.GetCellHead(a[j].GetCell())),
                      index(b, plain.GetCellHead(b[j].GetCell())));
            for (size_t m = 0; m < a.size(); ++m) {
                if (!a[m].IsFiled()) continue;
                ASSERT_EQ(direct.WalkOrder(&a[j]) < direct.WalkOrder(&a[m]),
                          plain.WalkOrder(&b[j]) < plain.WalkOrder(&b[m]));
            }
        }
    }
}

TEST(TreeGrid, ObjectsWithoutAnIdAreNotFiled) {
    TreeGrid grid = PhysicsGrid();
    TreeGrid other = PhysicsGrid();
    TreeGridObject a, b;
    grid.Add(&a, At(10, 10), 1);
    EXPECT_EQ(a.GetCell(), -1);
    // An id of another grid is no id here.
    ASSERT_TRUE(other.SetId(&b));
    ASSERT_TRUE(other.SetId(&a));
    grid.Add(&a, At(10, 10), 1);
    EXPECT_EQ(a.GetCell(), -1);
    for (int32_t cell = 0; cell < grid.GetCellCount(); ++cell) ASSERT_EQ(grid.GetCellHead(cell), nullptr);
}

TEST(TreeGrid, ReleasingTheIdOfAFiledObjectUnfilesIt) {
    TreeGrid grid = PhysicsGrid();
    TreeGridObject a, b;
    ASSERT_TRUE(grid.SetId(&a));
    ASSERT_TRUE(grid.SetId(&b));
    grid.Add(&a, At(10, 10), 1);
    grid.Add(&b, At(10, 10), 1);
    const int32_t cell = a.GetCell();
    grid.ReleaseId(&b);
    EXPECT_EQ(b.GetCell(), -1);
    EXPECT_EQ(CellList(grid, cell), (std::vector<const TreeGridObject*>{&a}));
}

// A grid of 4 levels over 800 units (cells of 800, 400, 200, 100; first cells 0, 1, 5, 21) with
// one object in every cell, each filed at its cell's centre with a radius that picks its level.
class FullGrid : public testing::Test {
protected:
    FullGrid() : grid(At(0, 0), At(800, 800), 50.0f, 100), objects(85) {
        int i = 0;
        for (int k = 0; k < 4; ++k) {
            const int side = 1 << k;
            const float cell = 800.0f / float(side);
            for (int row = 0; row < side; ++row)
                for (int column = 0; column < side; ++column, ++i) {
                    TreeGridObject& o = objects[size_t(i)];
                    EXPECT_TRUE(grid.SetId(&o));
                    grid.Add(&o, At((float(column) + 0.5f) * cell, (float(row) + 0.5f) * cell),
                             400.0f / float(side));
                }
        }
    }
    // The cells a query visits, in order.
    std::vector<int32_t> Query(KedoVector3 min, KedoVector3 max, size_t stopAfter = ~size_t(0)) {
        Visit visit;
        visit.stopAfter = stopAfter;
        grid.Get(min, max, Record, &visit);
        std::vector<int32_t> cells;
        for (const TreeGridObject* o : visit.seen) cells.push_back(o->GetCell());
        return cells;
    }

    TreeGrid grid;
    std::vector<TreeGridObject> objects;
};

TEST_F(FullGrid, EachObjectIsInTheCellOfItsLevel) {
    for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(objects[i].GetCell(), int32_t(i));
}

TEST_F(FullGrid, QueriesVisitTheTopThenEachLevelFromTheFinestWithAMargin) {
    struct Case {
        KedoVector3 min, max;
        std::vector<int32_t> cells;
    };
    const std::vector<int32_t> top{0, 1, 2, 3, 4};
    auto with = [&](std::vector<int32_t> rest) {
        std::vector<int32_t> all = top;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    std::vector<int32_t> everything = top;
    for (int32_t cell = 21; cell < 85; ++cell) everything.push_back(cell);
    for (int32_t cell = 5; cell < 21; ++cell) everything.push_back(cell);
    const Case cases[] = {
        // Finest column and row 3, with their neighbours; then level 2 around column and row 1.
        {At(310, 310), At(330, 330),
         with({39, 40, 41, 47, 48, 49, 55, 56, 57, 5, 6, 7, 9, 10, 11, 13, 14, 15})},
        // At the right edge: the margin stops at the last column.
        {At(790, 10), At(805, 20), with({27, 28, 35, 36, 7, 8, 11, 12})},
        // Just outside the near corner: the border cells through the truncation toward 0.
        {At(-100, -100), At(-50, -50), with({21, 22, 29, 30, 5, 6, 9, 10})},
        // Far outside: the top two levels only.
        {At(-500, -500), At(-400, -400), top},
        // Beyond the far corner: the clamped end meets the shifted start at the corner of level 2.
        {At(900, 900), At(1000, 1000), with({20})},
        {At(0, 0), At(800, 800), everything},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min.x << ", " << c.min.z << " - " << c.max.x << ", " << c.max.z);
        EXPECT_EQ(Query(c.min, c.max), c.cells);
    }
}

// A box beyond an edge of the grid, on both axes or on one only, or with a bound that is infinite or
// not a number, walks the cells Visits names as for any other box: none of a level it lies beyond
// (the top two levels are whole), and its neighbours' on the coarser levels.
TEST_F(FullGrid, BoxesBeyondAnEdgeWalkTheCellsVisitsNames) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const KedoVector3 boxes[][2] = {
        {At(900, 0), At(1000, 800)},     {At(0, 900), At(800, 1000)}, {At(-300, 0), At(-200, 800)},
        {At(5000, -100), At(6000, 900)}, {At(inf, 0), At(inf, 800)},  {At(0, 0), At(nan, 800)},
        {At(0, 0), At(800, -inf)},       {At(nan, 0), At(800, 800)},  {At(750, 0), At(1e30f, 800)},
    };
    const std::vector<int32_t> all = Query(At(0, 0), At(800, 800));
    for (const auto& box : boxes) {
        SCOPED_TRACE(testing::Message()
                     << box[0].x << ", " << box[0].z << " - " << box[1].x << ", " << box[1].z);
        const TreeGrid::Span span = grid.GetSpan(box[0], box[1]);
        std::vector<int32_t> named;
        for (int32_t cell : all)
            if (grid.Visits(span, cell)) named.push_back(cell);
        EXPECT_EQ(Query(box[0], box[1]), named);
    }
}

// A box gathered once answers smaller boxes: Visits names exactly the cells Get walks, so the
// objects of a walk are those of the cells it answers true for, in the same order.
TEST_F(FullGrid, VisitsNamesTheCellsAQueryWalks) {
    const KedoVector3 boxes[][2] = {
        {At(310, 310), At(330, 330)},     {At(790, 10), At(805, 20)},     {At(-100, -100), At(-50, -50)},
        {At(-500, -500), At(-400, -400)}, {At(900, 900), At(1000, 1000)}, {At(0, 0), At(800, 800)},
        {At(99, 401), At(101, 401)},      {At(250, 0), At(260, 799)},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(testing::Message()
                     << box[0].x << ", " << box[0].z << " - " << box[1].x << ", " << box[1].z);
        const TreeGrid::Span span = grid.GetSpan(box[0], box[1]);
        std::vector<int32_t> answered;
        for (int32_t cell : Query(At(0, 0), At(800, 800)))
            if (grid.Visits(span, cell)) answered.push_back(cell);
        EXPECT_EQ(answered, Query(box[0], box[1]));
    }
    const TreeGrid::Span span = grid.GetSpan(At(0, 0), At(800, 800));
    EXPECT_FALSE(grid.Visits(span, -1));
    EXPECT_FALSE(grid.Visits(span, 85));
}

TEST(TreeGrid, ChangesCountEveryFilingAndUnfiling) {
    TreeGrid grid = PhysicsGrid(4);
    TreeGridObject a;
    ASSERT_TRUE(grid.SetId(&a));
    const uint32_t start = grid.GetChanges();
    grid.Remove(&a); // not filed: nothing changes
    EXPECT_EQ(grid.GetChanges(), start);
    grid.Add(&a, At(10, 10), 1);
    const uint32_t filed = grid.GetChanges();
    EXPECT_NE(filed, start);
    grid.Add(&a, At(500, 10), 1); // a move
    EXPECT_NE(grid.GetChanges(), filed);
    const uint32_t moved = grid.GetChanges();
    grid.ReleaseId(&a);
    EXPECT_NE(grid.GetChanges(), moved);
}

TEST_F(FullGrid, AFalseAnswerStopsTheWalk) {
    EXPECT_EQ(Query(At(0, 0), At(800, 800), 1), (std::vector<int32_t>{0}));
    EXPECT_EQ(Query(At(310, 310), At(330, 330), 7), (std::vector<int32_t>{0, 1, 2, 3, 4, 39, 40}));
}

TEST(TreeGrid, OneLevelGridQueriesItsOnlyCell) {
    TreeGrid grid(At(0, 0), At(100, 100), 50.0f, 4);
    ASSERT_EQ(grid.GetCellCount(), 1);
    TreeGridObject a;
    ASSERT_TRUE(grid.SetId(&a));
    grid.Add(&a, At(50, 50), 1);
    EXPECT_EQ(a.GetCell(), 0);
    Visit visit;
    grid.Get(At(0, 0), At(100, 100), Record, &visit);
    EXPECT_EQ(visit.seen, (std::vector<const TreeGridObject*>{&a}));
}

// The objects a query over the box meets, by a plain walk of every cell it names in the order the
// grid promises: the top two levels, then each deeper level from the finest up, with one cell of
// margin, row by row; empty levels included.
std::vector<const TreeGridObject*> PlainWalk(const TreeGrid& grid, KedoVector3 min, KedoVector3 max) {
    std::vector<const TreeGridObject*> seen;
    auto cell = [&](int32_t c) {
        for (const TreeGridObject* o : CellList(grid, c)) seen.push_back(o);
    };
    for (int32_t c = 0; c < std::min(grid.GetCellCount(), 5); ++c) cell(c);
    const TreeGrid::Span span = grid.GetSpan(min, max);
    for (int k = grid.GetLevelCount() - 1; k >= 2; --k) {
        const TreeGrid::Level& level = grid.GetLevel(k);
        const int shift = grid.GetLevelCount() - 1 - k, n = level.cellsPerSide;
        for (int row = std::max((span.z0 >> shift) - 1, 0); row <= std::min((span.z1 >> shift) + 1, n - 1);
             ++row)
            for (int column = std::max((span.x0 >> shift) - 1, 0);
                 column <= std::min((span.x1 >> shift) + 1, n - 1); ++column)
                cell(level.firstCell + row * n + column);
    }
    return seen;
}

// Objects come, move between levels and lanes, go and give back their ids at random, with whole
// levels empty most of the time; every query meets what the plain walk meets, in its order, a walk
// of a lane meets the plain walk's objects of that lane, and the per-level counts stay those of the
// cell lists. The filed objects whose cells Visits names, put in WalkOrder,
// are the walk's meetings too: the way a caller that finds candidates elsewhere keeps the walk's answer.
TEST(TreeGrid, QueriesMeetWhatAPlainWalkMeetsWhileObjectsComeMoveAndGo) {
    TreeGrid grid = PhysicsGrid(64);
    std::vector<TreeGridObject> objects(80);
    uint32_t state = 2024u;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / 16777216.0f;
    };
    // Mostly small objects in a crowd, some large ones, some at or beyond the edge.
    auto position = [&] {
        const float spread = next() < 0.8f ? 300.0f : 9000.0f;
        return At((next() - 0.5f) * spread + 1000.0f, (next() - 0.5f) * spread - 500.0f);
    };
    auto radius = [&] { return next() < 0.9f ? 20.0f * next() : 3000.0f * next(); };
    for (int round = 0; round < 400; ++round) {
        TreeGridObject& o = objects[size_t(next() * float(objects.size()))];
        const float what = next();
        if (what < 0.5f) {
            if (o.GetId() < 0 && !grid.SetId(&o)) continue;
            grid.Add(&o, position(), radius());
        } else if (what < 0.65f) {
            grid.SetLane(&o, next() < 0.5f ? 1 : 0);
        } else if (what < 0.8f) {
            grid.Remove(&o);
        } else {
            grid.ReleaseId(&o);
        }
        for (int k = 0; k < grid.GetLevelCount(); ++k) {
            const TreeGrid::Level& level = grid.GetLevel(k);
            size_t filed[2] = {0, 0};
            for (int32_t c = level.firstCell; c < level.firstCell + level.cellsPerSide * level.cellsPerSide;
                 ++c) {
                for (int32_t lane = 0; lane < 2; ++lane) {
                    const auto list = LaneList(grid, c, lane);
                    filed[lane] += list.size();
                    for (size_t i = 0; i < list.size(); ++i) {
                        ASSERT_EQ(list[i]->GetLevel(), k);
                        ASSERT_EQ(list[i]->GetLane(), lane);
                        // Latest filed first.
                        if (i > 0) {
                            ASSERT_LT(grid.WalkOrder(list[i - 1]), grid.WalkOrder(list[i]));
                        }
                    }
                }
            }
            ASSERT_EQ(grid.GetFiledAtLevel(k, 0), int32_t(filed[0])) << "level " << k << " round " << round;
            ASSERT_EQ(grid.GetFiledAtLevel(k, 1), int32_t(filed[1])) << "level " << k << " round " << round;
        }
        for (int q = 0; q < 4; ++q) {
            const KedoVector3 a = position(), b = q == 0 ? a : position();
            const KedoVector3 min = At(std::min(a.x, b.x), std::min(a.z, b.z));
            const KedoVector3 max = At(std::max(a.x, b.x), std::max(a.z, b.z));
            Visit visit;
            grid.Get(min, max, Record, &visit);
            ASSERT_EQ(visit.seen, PlainWalk(grid, min, max)) << "round " << round << " query " << q;
            for (int32_t lane = 0; lane < 2; ++lane) {
                std::vector<const TreeGridObject*> ofLane;
                for (const TreeGridObject* o : visit.seen)
                    if (o->GetLane() == lane) ofLane.push_back(o);
                ASSERT_EQ(LaneWalk(grid, min, max, lane), ofLane) << "round " << round << " lane " << lane;
            }

            const TreeGrid::Span span = grid.GetSpan(min, max);
            std::vector<const TreeGridObject*> ordered;
            for (const TreeGridObject& filed : objects) {
                // Asked by the object, the grid answers as by its cell.
                ASSERT_EQ(grid.Visits(span, &filed), filed.IsFiled() && grid.Visits(span, filed.GetCell()));
                if (filed.IsFiled() && grid.Visits(span, filed.GetCell())) ordered.push_back(&filed);
            }
            std::sort(ordered.begin(), ordered.end(),
                      [&grid](const TreeGridObject* a, const TreeGridObject* b) {
                          return grid.WalkOrder(a) < grid.WalkOrder(b);
                      });
            ASSERT_EQ(ordered, visit.seen) << "round " << round << " query " << q;
        }
    }
}

// A band of the finest level filled cell by cell, then thinned: rows that run across several of the
// walk's 64-cell words, cells emptied by unfiling, by moving and by changing lanes, and boxes of every
// width sliding across the band's edges. Each walk meets what the plain walk meets, in its order.
TEST(TreeGrid, WalksPassOverEmptyCellsWithoutLosingOrReorderingAny) {
    TreeGrid grid = PhysicsGrid(1000);
    const TreeGrid::Level& finest = grid.GetLevel(grid.GetLevelCount() - 1);
    const float size = finest.cellSize;
    std::vector<TreeGridObject> objects(3 * 128 + 8);
    auto centre = [&](int column, int row) {
        return At(-4000.0f + (float(column) + 0.5f) * size, -4000.0f + (float(row) + 0.5f) * size);
    };
    for (size_t i = 0; i < objects.size(); ++i) {
        ASSERT_TRUE(grid.SetId(&objects[i]));
        grid.Add(&objects[i], centre(int(i % 128), 60 + int(i / 128)), 1.0f);
    }
    struct Change {
        size_t every; // objects i with i % every == offset
        size_t offset;
        int what; // 0 unfiled, 1 moved to another row, 2 set aside in lane 1, 3 back in lane 0
    };
    const Change changes[] = {{3, 0, 0}, {7, 1, 1}, {5, 2, 2}, {10, 2, 3}, {64, 63, 0}, {64, 0, 2}};
    for (const Change& change : changes) {
        for (size_t i = change.offset; i < objects.size(); i += change.every) {
            TreeGridObject& o = objects[i];
            if (change.what == 0) grid.Remove(&o);
            if (change.what == 1) grid.Add(&o, centre(int(i % 128), 70), 1.0f);
            if (change.what == 2) grid.SetLane(&o, 1);
            if (change.what == 3) grid.SetLane(&o, 0);
        }
        for (int width : {0, 1, 3, 70, 127}) {
            for (int column = -2; column < 130; column += 5) {
                const KedoVector3 min = centre(column, 58), max = centre(column + width, 63);
                Visit visit;
                grid.Get(min, max, Record, &visit);
                ASSERT_EQ(visit.seen, PlainWalk(grid, min, max)) << "width " << width << " column " << column;
                for (int32_t lane = 0; lane < 2; ++lane) {
                    std::vector<const TreeGridObject*> ofLane;
                    for (const TreeGridObject* o : visit.seen)
                        if (o->GetLane() == lane) ofLane.push_back(o);
                    ASSERT_EQ(LaneWalk(grid, min, max, lane), ofLane)
                        << "width " << width << " lane " << lane;
                }
            }
        }
    }
}

TEST(TreeGridObject, CopiesAreOutsideEveryGrid) {
    TreeGrid grid = PhysicsGrid();
    TreeGridObject a;
    ASSERT_TRUE(grid.SetId(&a));
    grid.Add(&a, At(1, 1), 1);
    TreeGridObject copy(a);
    EXPECT_EQ(copy.GetCell(), -1);
    EXPECT_EQ(copy.GetId(), -1);
    EXPECT_EQ(copy.GetNext(), nullptr);
}

TEST(TreeGridObject, TypeIdentity) {
    TreeGridObject a;
    EXPECT_EQ(TreeGridObject::rtti, CalcLowerCRC("treegridobject", 0));
    EXPECT_TRUE(a.IsTypeID(TreeGridObject::rtti));
    EXPECT_TRUE(a.IsTypeID(KedoRef::rtti));
    EXPECT_STREQ(a.GetTypeName(), "<Unknown>");
}

} // namespace
