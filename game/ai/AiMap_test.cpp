#include "game/ai/AiMap.h"

#include "engine/core/KedoDiscFixture_test.h"
#include "game/ai/AiGridFixture_test.h"
#include "game/ai/GridSpace.h"

namespace {

class AiMapTest : public testing::Test {
protected:
    void TearDown() override { AiMap::Clear(); }
};

TEST_F(AiMapTest, BlockingBySizeFollowsTheCellValue) {
    LoadDrawnGrid({"0123"});
    struct Case {
        int value, size;
        bool blocked;
    };
    const Case cases[] = {
        {0, 1, false}, {0, 2, false}, {0, 4, false}, {1, 1, true},  {1, 2, true},  {1, 4, true},
        {2, 1, false}, {2, 2, true},  {2, 4, true},  {3, 1, false}, {3, 2, false}, {3, 4, true},
        {0, 0, true},  {0, 3, true},  {0, 5, true},  {0, -1, true}, {3, 3, true},  {2, 8, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AiMap::IsCellBlocked(c.value, 0, c.size), c.blocked)
            << "value " << c.value << " size " << c.size;
}

TEST_F(AiMapTest, TheFirstCellOfAByteIsInItsHighBits) {
    std::vector<uint8_t> bytes(AiMap::kBytes, 0);
    bytes[0] = 0xE4; // 11 10 01 00
    bytes[1] = 0x40; // cell 4 = 1
    ASSERT_TRUE(AiMap::LoadBytes(0, 5, 0, 1, 8.0f, bytes.data(), int(bytes.size())));
    EXPECT_EQ(AiMap::GetCellValue(0, 0), 3);
    EXPECT_EQ(AiMap::GetCellValue(1, 0), 2);
    EXPECT_EQ(AiMap::GetCellValue(2, 0), 1);
    EXPECT_EQ(AiMap::GetCellValue(3, 0), 0);
    EXPECT_EQ(AiMap::GetCellValue(4, 0), 1);
}

TEST_F(AiMapTest, CoordinatesIndicesAndClamping) {
    LoadOpenGrid(4, 3);
    // Cells outside the grid are moved onto its border.
    EXPECT_EQ(AiMap::GetCellIndex(-100.0f, -100.0f), 0);
    EXPECT_EQ(AiMap::GetCellIndex(1000.0f, 1000.0f), 11);
    EXPECT_EQ(AiMap::GetCellIndex(12.0f, 9.0f), 1 + 4 * 1);
    long x, z;
    AiMap::GetGridCoord(KedoVector3(-0.5f, 0.0f, 17.0f), &x, &z);
    EXPECT_EQ(x, -1); // floored, not clamped
    EXPECT_EQ(z, 2);
    AiMap::GetGridCoord(7, &x, &z);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(z, 1);
    const KedoVector3 c = AiMap::GetWorldCoord(10, -5);
    EXPECT_FLOAT_EQ(c.x, 28.0f);
    EXPECT_FLOAT_EQ(c.z, 4.0f);
}

TEST_F(AiMapTest, TheShapeComesFromTheTerrainsCells) {
    std::vector<uint8_t> bytes(AiMap::kBytes, 0);
    ASSERT_TRUE(AiMap::LoadBytes(-60, 60, -60, 60, 8.0f, bytes.data(), int(bytes.size())));
    EXPECT_EQ(AiMap::sCellCount, 120 * 120);
    ASSERT_TRUE(AiMap::LoadBytes(-60, 60, -60, 60, 16.0f, bytes.data(), int(bytes.size())));
    EXPECT_EQ(AiMap::sTerMinX, -120);
    // Terrain cells below 8 m make no AI cells at all.
    ASSERT_TRUE(AiMap::LoadBytes(-60, 60, -60, 60, 2.0f, bytes.data(), int(bytes.size())));
    EXPECT_EQ(AiMap::sCellCount, 0);
    EXPECT_EQ(AiMap::sTerMaxX, 0);
}

TEST_F(AiMapTest, NeighboursSkipBlockedCellsAndCutCorners) {
    // The centre cell (1, 1) with all eight neighbours blocked.
    LoadDrawnGrid({"111", "101", "111"});
    int child = -1;
    EXPECT_FALSE(GridSpace::sGridSpace.GetNeighbor(4, 0, 1, &child));

    // Two blocked orthogonal neighbours do not hide the diagonal between them.
    LoadDrawnGrid({"000", "100", "010"});
    std::vector<int> children;
    for (int n = 0; GridSpace::sGridSpace.GetNeighbor(3 * 1 + 1, n, 1, &child); ++n)
        children.push_back(child);
    // Order: x outer, z inner; (0, 1) and (1, 2) are blocked.
    EXPECT_EQ(children, (std::vector<int>{0, 6, 1, 2, 5, 8}));
    int all[8];
    ASSERT_EQ(GridSpace::sGridSpace.GetNeighbors(4, 1, all, 8), 6); // the same in one pass
    EXPECT_EQ(std::vector<int>(all, all + 6), children);

    // A corner cell has no children outside the grid.
    LoadOpenGrid(2, 2);
    children.clear();
    for (int n = 0; GridSpace::sGridSpace.GetNeighbor(0, n, 4, &child); ++n) children.push_back(child);
    EXPECT_EQ(children, (std::vector<int>{2, 1, 3}));
}

TEST_F(AiMapTest, StepCostHeuristicGoalAndSkip) {
    LoadOpenGrid(10, 10);
    GridSpace& g = GridSpace::sGridSpace;
    EXPECT_FLOAT_EQ(g.CalculateActualCost(0, 1), 1.0f);
    EXPECT_FLOAT_EQ(g.CalculateActualCost(0, 10), 1.0f);
    EXPECT_FLOAT_EQ(g.CalculateActualCost(0, 11), 1.414f);
    EXPECT_FLOAT_EQ(g.CalculateActualCost(5, 5), 0.0f);
    EXPECT_FLOAT_EQ(g.CalculateHeuristicCost(0, 3 + 10 * 4), 7.5f);
    EXPECT_FLOAT_EQ(g.CalculateHeuristicCost(7, 7), 0.0f);

    EXPECT_FALSE(g.AtGoal(12, 12, 0.0f)); // a radius of 0 never holds
    EXPECT_TRUE(g.AtGoal(12, 12, -1.0f));
    EXPECT_FALSE(g.AtGoal(13, 12, -1.0f));
    EXPECT_TRUE(g.AtGoal(14, 12, 16.5f));
    EXPECT_FALSE(g.AtGoal(14, 12, 16.0f)); // strictly within

    EXPECT_TRUE(g.Skip(11, 22, 11)); // back on itself
    EXPECT_TRUE(g.Skip(0, 11, 33));  // a diagonal run
    EXPECT_TRUE(g.Skip(0, 1, 2));    // a straight run
    EXPECT_FALSE(g.Skip(0, 1, 12));  // a bend
}

TEST_F(AiMapTest, TheNearestFreeCellLeansTowardTheTarget) {
    LoadDrawnGrid({"00000", "00000", "00100", "00000", "00000"});
    int index = 12 + 1; // free: unchanged
    EXPECT_TRUE(AiMap::MoveToClosestValidLocation(index, 0, 1));
    EXPECT_EQ(index, 13);
    // From the blocked centre toward a target up and to the right (+x, +z): the ring starts there.
    index = 12;
    EXPECT_TRUE(AiMap::MoveToClosestValidLocation(index, 24, 1));
    EXPECT_EQ(index, 18);
    index = 12;
    EXPECT_TRUE(AiMap::MoveToClosestValidLocation(index, 0, 1));
    EXPECT_EQ(index, 6);

    // Nothing free within three rings: false, unchanged.
    LoadDrawnGrid({"1111111", "1111111", "1111111", "1111111", "1111111", "1111111", "1111111"});
    index = 24;
    EXPECT_FALSE(AiMap::MoveToClosestValidLocation(index, 0, 1));
    EXPECT_EQ(index, 24);
}

TEST_F(AiMapTest, RayWalks) {
    // Columns -2 .. 7 of one row; column -1 and column 5 are blocked.
    LoadDrawnGrid({"0100000100", "0000000000"}, -2, 0);
    float t = 1.0f;
    // From x = 4 (cell 0) along +x for 80 m: cell 5 is entered at 5.1 cells.
    EXPECT_TRUE(AiMap::RayCast(4.0f, 4.0f, 80.0f, 0.0f, t, 1));
    EXPECT_NEAR(t, (5.1f - 0.5f) / 10.0f, 1e-5f);
    // Short of the blocked cell: clear, t unchanged.
    t = 1.0f;
    EXPECT_FALSE(AiMap::RayCast(4.0f, 4.0f, 30.0f, 0.0f, t, 1));
    EXPECT_FLOAT_EQ(t, 1.0f);
    // A start between -8 and 0 truncates to cell 0, so the blocked cell -1 is never tested.
    t = 1.0f;
    EXPECT_FALSE(AiMap::RayCast(-4.0f, 4.0f, 30.0f, 0.0f, t, 1));
    // A hit in the start cell while moving away from its far side: t drops to 0.
    t = 1.0f;
    EXPECT_TRUE(AiMap::RayCast(44.0f, 4.0f, -20.0f, 0.0f, t, 1));
    EXPECT_FLOAT_EQ(t, 0.0f);
    // The free-cell walk stops at the first free cell.
    t = 1.0f;
    EXPECT_TRUE(AiMap::FindClosestValidLocation(44.0f, 4.0f, 40.0f, 0.0f, t, 1));
    EXPECT_NEAR(t, (6.1f - 5.5f) / 5.0f, 1e-5f);
    // Diagonal: one axis at a time, so the walk meets the blocked cell of the lower row.
    LoadDrawnGrid({"0000", "0100", "0000", "0000"});
    t = 1.0f;
    EXPECT_TRUE(AiMap::RayCast(4.0f, 4.0f, 24.0f, 24.0f, t, 1));
    EXPECT_LT(t, 1.0f);
    // A segment wholly outside the grid tests nothing.
    t = 1.0f;
    EXPECT_FALSE(AiMap::RayCast(-100.0f, -100.0f, -10.0f, 0.0f, t, 1));
}

TEST_F(AiMapTest, BeforeAnyGridEveryQueryAnswersFree) {
    AiMap::Clear();
    EXPECT_FALSE(AiMap::IsCellBlocked(5, -7, 1));
    EXPECT_FALSE(AiMap::IsCellBlocked(0, 0, 4));
    EXPECT_TRUE(AiMap::IsCellBlocked(0, 0, 3));
    EXPECT_EQ(AiMap::GetCellIndex(1000.0f, -1000.0f), 0);
    int child;
    EXPECT_FALSE(GridSpace::sGridSpace.GetNeighbor(0, 0, 1, &child));
    EXPECT_FLOAT_EQ(GridSpace::sGridSpace.CalculateActualCost(0, 0), 0.0f);
    float t = 1.0f;
    EXPECT_FALSE(AiMap::RayCast(4.0f, 4.0f, 80.0f, 80.0f, t, 1));
    int index = 0;
    EXPECT_TRUE(AiMap::MoveToClosestValidLocation(index, 0, 1));
}

class AiMapFileTest : public DiscTest {
protected:
    void TearDown() override {
        AiMap::Clear();
        DiscTest::TearDown();
    }
    static std::string Bytes(size_t n, char fill) { return std::string(n, fill); }
};

TEST_F(AiMapFileTest, BadFilesLeaveFreeCellsAndNoTraceOfTheLastMission) {
    Put("full.AIM", Bytes(AiMap::kBytes, char(0x55)));     // every cell 1
    Put("short.AIM", Bytes(10, char(0xFF)));               // 40 cells of 3
    Put("long.AIM", Bytes(AiMap::kBytes + 7, char(0xAA))); // every cell 2
    Folder("folder.AIM");
    Mount();
    KedoFile::AddPath("/", false);

    ASSERT_TRUE(AiMap::Load(0, 100, 0, 100, 8.0f, "full.AIM"));
    EXPECT_TRUE(AiMap::IsCellBlocked(50, 50, 1));

    // A short file: the cells it holds are read, the rest are free (not the previous mission's).
    EXPECT_FALSE(AiMap::Load(0, 100, 0, 100, 8.0f, "short.AIM"));
    EXPECT_TRUE(AiMap::IsCellBlocked(39, 0, 4));
    EXPECT_FALSE(AiMap::IsCellBlocked(40, 0, 4));
    EXPECT_FALSE(AiMap::IsCellBlocked(50, 50, 1));

    EXPECT_FALSE(AiMap::Load(0, 100, 0, 100, 8.0f, "long.AIM"));
    EXPECT_TRUE(AiMap::IsCellBlocked(99, 99, 2));

    for (const char* name : {"missing.AIM", "folder.AIM"}) {
        ASSERT_TRUE(AiMap::Load(0, 100, 0, 100, 8.0f, "full.AIM"));
        EXPECT_FALSE(AiMap::Load(0, 100, 0, 100, 8.0f, name)) << name;
        EXPECT_FALSE(AiMap::IsCellBlocked(50, 50, 1)) << name;
        EXPECT_EQ(AiMap::sCellCount, 100 * 100) << name;
    }
}

TEST_F(AiMapFileTest, AGridLargerThanTheBufferIsRefused) {
    Put("full.AIM", Bytes(AiMap::kBytes, char(0x55)));
    Mount();
    KedoFile::AddPath("/", false);
    EXPECT_TRUE(AiMap::Load(0, 1024, 0, 1024, 8.0f, "full.AIM")); // exactly fits
    EXPECT_TRUE(AiMap::IsCellBlocked(1023, 1023, 1));
    EXPECT_FALSE(AiMap::Load(0, 1025, 0, 1024, 8.0f, "full.AIM"));
    EXPECT_TRUE(AiMap::IsEmpty());
    EXPECT_FALSE(AiMap::IsCellBlocked(1023, 1023, 1));
    EXPECT_FALSE(AiMap::Load(0, 10, 5, 0, 8.0f, "full.AIM")); // rows the wrong way round
    EXPECT_TRUE(AiMap::IsEmpty());
}

} // namespace
