#include "game/ai/paths/PathPlanMgr.h"

#include "game/ai/AiGridFixture_test.h"
#include "game/ai/paths/PathPlanner.h"
#include "game/ai/paths/PathRequest.h"

namespace {

// The world point at the centre of cell (x, z).
KedoVector3 Centre(int x, int z) {
    return KedoVector3(8.0f * float(x) + 4.0f, 0.0f, 8.0f * float(z) + 4.0f);
}

class PathPlanMgrTest : public testing::Test {
protected:
    void TearDown() override {
        PathPlanMgr::TerminateCurrentRequest();
        PathPlanner::Clean();
        for (PathRequest* r : mRequests) r->Release();
        AiMap::Clear();
    }

    PathRequest* NewRequest() {
        auto* r = new (true) PathRequest();
        mRequests.push_back(r);
        return r;
    }

    // Asks for a route and gives the planner one slice per turn until the request is done; the
    // number of turns it took, or -1 when it was still pending after `maxTurns`.
    int Plan(PathRequest* r, KedoVector3 from, KedoVector3 to, float radius = -1.0f, int size = 1,
             int maxTurns = 1000) {
        PathPlanMgr::FindPath(from, to, size, r, radius);
        for (int turn = 1; turn <= maxTurns; ++turn) {
            PathPlanMgr::Update();
            if (r->done) return turn;
        }
        return -1;
    }

    static std::vector<std::pair<float, float>> Points(const Path& p) {
        std::vector<std::pair<float, float>> out;
        for (int i = 0; i < p.GetPointCount(); ++i)
            out.emplace_back(p.GetPoint(i).position.x, p.GetPoint(i).position.z);
        return out;
    }
    using Pts = std::vector<std::pair<float, float>>;

    std::vector<PathRequest*> mRequests;
};

TEST_F(PathPlanMgrTest, RoutesKeepOnlyTheirCorners) {
    const std::vector<std::string> open(10, std::string(10, '0'));
    // A corridor: three cells along x, then a diagonal run.
    const std::vector<std::string> bend = {"0000111", "1111011", "1111101", "1111110"};
    struct Case {
        const char* what;
        const std::vector<std::string>* grid;
        int x0, z0, x1, z1;
        Pts points;
        float cost;
    };
    const Case cases[] = {
        {"same cell", &open, 1, 1, 1, 1, {{12.0f, 12.0f}}, 0.0f},
        {"neighbours", &open, 1, 1, 2, 2, {{12.0f, 12.0f}, {20.0f, 20.0f}}, 1.414f},
        {"straight run", &open, 0, 2, 0, 8, {{4.0f, 20.0f}, {4.0f, 68.0f}}, 6.0f},
        {"bend", &bend, 0, 0, 6, 3, {{4.0f, 4.0f}, {28.0f, 4.0f}, {52.0f, 28.0f}}, 3.0f + 3.0f * 1.414f},
    };
    for (const Case& c : cases) {
        LoadDrawnGrid(*c.grid);
        PathRequest* r = NewRequest();
        ASSERT_GT(Plan(r, Centre(c.x0, c.z0), Centre(c.x1, c.z1)), 0) << c.what;
        EXPECT_TRUE(r->succeeded) << c.what;
        EXPECT_EQ(Points(*r), c.points) << c.what;
        EXPECT_NEAR(r->totalCost, c.cost, 1e-4f) << c.what;
        EXPECT_FALSE(PathPlanMgr::IsBusy());
    }
}

TEST_F(PathPlanMgrTest, AGoalRadiusStopsAtTheFirstCellWithinIt) {
    LoadDrawnGrid({"000000000000"});
    PathRequest* r = NewRequest();
    ASSERT_GT(Plan(r, Centre(0, 0), Centre(10, 0), 17.0f), 0);
    EXPECT_TRUE(r->succeeded);
    EXPECT_EQ(Points(*r), (Pts{{4.0f, 4.0f}, {68.0f, 4.0f}})); // cell 8, 16 m from the goal
    // A radius of 0 never holds: the search runs out of cells.
    r = NewRequest();
    ASSERT_GT(Plan(r, Centre(0, 0), Centre(10, 0), 0.0f), 0);
    EXPECT_FALSE(r->succeeded);
    EXPECT_EQ(r->GetPointCount(), 0);
}

TEST_F(PathPlanMgrTest, TheLimitsAreTestedBetweenSlices) {
    // Two halves that do not meet, each far larger than a search may grow.
    std::vector<std::pair<int, int>> wall;
    for (int z = 0; z < 120; ++z) wall.emplace_back(60, z);
    LoadOpenGrid(120, 120, wall);
    PathRequest* r = NewRequest();
    KedoVector3 from = Centre(10, 60), to = Centre(110, 60);
    PathPlanMgr::FindPath(from, to, 1, r, -1.0f);
    PathPlanMgr::Update();
    EXPECT_EQ(PathPlanner::GetNodesExplored(), PathPlanMgr::kSliceSteps + 1);
    for (int turn = 2; turn <= 44; ++turn) PathPlanMgr::Update();
    EXPECT_TRUE(PathPlanMgr::sSearchingForward);
    EXPECT_EQ(PathPlanner::GetNodesExplored(), 44 * 76);
    PathPlanMgr::Update(); // 45th slice: 3,420 expansions, past the limit
    EXPECT_FALSE(PathPlanMgr::sSearchingForward);
    for (int turn = 46; turn <= 89; ++turn) PathPlanMgr::Update();
    EXPECT_FALSE(r->done);
    EXPECT_TRUE(PathPlanMgr::IsBusy());
    PathPlanMgr::Update(); // the reverse search's 45th slice
    EXPECT_TRUE(r->done);
    EXPECT_FALSE(r->succeeded);
    EXPECT_FALSE(PathPlanMgr::IsBusy());
}

TEST_F(PathPlanMgrTest, AnEnclosedGoalFails) {
    // In a small grid the forward search runs out of cells at once; in a large one it reaches the
    // limit, and the search back from the goal runs out in its first slice.
    const std::vector<std::pair<int, int>> ring = {{6, 6}, {7, 6}, {8, 6}, {6, 7},
                                                   {8, 7}, {6, 8}, {7, 8}, {8, 8}};
    LoadOpenGrid(10, 10, ring);
    PathRequest* r = NewRequest();
    const int small = Plan(r, Centre(0, 0), Centre(7, 7));
    EXPECT_GT(small, 0);
    EXPECT_LT(small, 45);
    EXPECT_FALSE(r->succeeded);
    EXPECT_TRUE(PathPlanMgr::sSearchingForward); // failed without a search back

    LoadOpenGrid(120, 120, ring);
    r = NewRequest();
    EXPECT_EQ(Plan(r, Centre(100, 100), Centre(7, 7)), 46);
    EXPECT_FALSE(r->succeeded);
}

TEST_F(PathPlanMgrTest, AReverseSuccessRunsFromStartToGoal) {
    // With a radius of 0 the forward search cannot stop; the reverse search asks for the start
    // cell itself and finds it.
    LoadOpenGrid(100, 100);
    PathRequest* r = NewRequest();
    const int turns = Plan(r, Centre(5, 5), Centre(95, 50), 0.0f);
    EXPECT_GT(turns, 45);
    EXPECT_LT(turns, 90);
    ASSERT_TRUE(r->succeeded);
    ASSERT_GE(r->GetPointCount(), 2);
    EXPECT_EQ(Points(*r).front(), (std::pair{44.0f, 44.0f}));
    EXPECT_EQ(Points(*r).back(), (std::pair{764.0f, 404.0f}));
    // At least the straight-line cost of 45 diagonal and 45 straight steps.
    EXPECT_GE(r->totalCost, 45.0f * 1.414f + 45.0f - 1e-3f);
}

TEST_F(PathPlanMgrTest, RequestsThatAreReplacedOrAbandoned) {
    PathPlanMgr::TerminateCurrentRequest(); // nothing pending: nothing happens
    EXPECT_FALSE(PathPlanMgr::IsBusy());

    LoadOpenGrid(100, 100);
    PathRequest* first = NewRequest();
    PathRequest* second = NewRequest();
    KedoVector3 a = Centre(0, 0), b = Centre(99, 99);
    PathPlanMgr::FindPath(a, b, 1, first, 0.0f);
    PathPlanMgr::Update();
    // A second request while the first is pending: the first ends as failed instead of waiting
    // for ever.
    PathPlanMgr::FindPath(a, b, 1, second, -1.0f);
    EXPECT_TRUE(first->done);
    EXPECT_FALSE(first->succeeded);
    EXPECT_FALSE(second->done);
    EXPECT_EQ(first->GetRefCount(), 1);

    // Abandoning leaves done clear and frees the planner.
    PathPlanMgr::TerminateCurrentRequest();
    EXPECT_FALSE(PathPlanMgr::IsBusy());
    EXPECT_FALSE(second->done);
    EXPECT_EQ(second->GetRefCount(), 1);
}

TEST_F(PathPlanMgrTest, ReversingAPath) {
    PathRequest* r = NewRequest();
    for (int i = 0; i < 4; ++i)
        r->Append(PathPoint(KedoVector3(float(i), 0.0f, 0.0f), 0.0f, 0u, 1.0f, 0.0f, {}));
    PathPlanMgr::sReverseNodes(r);
    EXPECT_EQ(Points(*r), (Pts{{3.0f, 0.0f}, {2.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}}));
}

} // namespace
