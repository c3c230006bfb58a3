/*
 * Checks how units follow paths and chase objects. The first test gives a command to a controller
 * and watches the movement states on a drawn grid, with and without a wall. The others build a
 * follower or a task directly, place the units by hand and ask for one decision at a time: the
 * next point, arrival, the starting point, the wait for a leader, and planning again in a chase.
 */
#include "engine/core/KedoRand.h"
#include "game/ai/AiGridFixture_test.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/AiUnitFixture_test.h"
#include "game/ai/world/PathFollower.h"
#include "game/ai/world/tasks/GotoTask.h"

#include <set>
#include <vector>

namespace {

using aiunittest::AiUnitTest;

// The caller holds the reference and must release it, apart from releasing the follower or task
// built on the path.
Path* MakePath(int type, const std::vector<KedoVector3>& points) {
    auto* path = new (true) Path(0u, 0, type, 0, 0.0f);
    for (const KedoVector3& p : points) {
        PathPoint point;
        point.position = p;
        path->Append(point);
    }
    return path;
}

class GotoTest : public AiUnitTest {};

TEST_F(GotoTest, ShortGoesStraightAClearLineFollowsTwoPointsABlockedOneWaitsForThePlanner) {
    struct Case {
        float distance;
        bool wall;
        int route; // the helper state it settles in
    } cases[] = {
        {20.0f, false, GotoHelper::TO_POINT},
        {40.0f, false, GotoHelper::FOLLOW_ROUTE},
        {40.0f, true, GotoHelper::FOLLOW_ROUTE},
    };
    for (const Case& c : cases) {
        // Adds 1000 for a walled case, so a trace of 1040 means distance 40 with the wall.
        SCOPED_TRACE(c.distance + (c.wall ? 1000.0f : 0.0f));
        // 40 x 40 free cells; the wall is column 8 from row 0 to 30, with a way round above it.
        std::vector<std::string> rows(40, std::string(40, '0'));
        if (c.wall)
            for (int z = 0; z <= 30; ++z) rows[size_t(z)][8] = '1';
        LoadDrawnGrid(rows);
        GameObject* u = Unit(1, {44, 0, 44});
        Rv_Controller* ctrl = Ctrl(u);
        Path* target = MakePath(0, {{44.0f + c.distance, 0.0f, 44.0f}});
        ctrl->SetCommand(Order(CmdInfo::kGoto, 0, target, CmdInfo::kLastPoint));
        std::set<int> seen;
        for (int i = 0; i < 8; ++i) {
            Tick(u);
            const int s = ctrl->GetTask()->GetMovement().GetState();
            seen.insert(s);
            if (s == GotoHelper::REQUEST || s == GotoHelper::WAIT_ROUTE) {
                EXPECT_EQ(ctrl->throttle, 0.0f) << "stands while it waits";
            }
        }
        // The clear cases must not have passed through either waiting state in those eight
        // updates; the walled one must have.
        EXPECT_EQ(seen.count(GotoHelper::REQUEST) + seen.count(GotoHelper::WAIT_ROUTE) > 0, c.wall);
        // The limit turns a planner that does not finish into a failed check instead of an endless
        // loop.
        for (int i = 0; i < 2000 && PathPlanMgr::IsBusy(); ++i) PathPlanMgr::Update();
        Tick(u, 3);
        EXPECT_EQ(ctrl->GetTask()->GetMovement().GetState(), c.route);
        EXPECT_GT(PhysicsOf(u)->fromVelocity + PhysicsOf(u)->fromDest, 0) << "it steers";
        target->Release();
        AiMap::Clear();
    }
}

TEST_F(GotoTest, PathsStepOnByTheirType) {
    struct Case {
        int type;
        // Type 0 stays on the last point, type 1 turns round at both ends, and type 2 goes from
        // the last point to the first.
        std::vector<int> visits; // after each step, from the first point
        bool endReached;
    } cases[] = {
        {0, {1, 2, 2, 2}, true},
        {1, {1, 2, 1, 0, 1, 2}, false},
        {2, {1, 2, 0, 1}, false},
    };
    GameObject* u = Unit(1, {0, 0, -500});
    for (const Case& c : cases) {
        Path* path = MakePath(c.type, {{0, 0, 0}, {0, 0, 100}, {0, 0, 200}});
        auto* follower = new (true) PathFollower(path, u, Ctrl(u), true, false, 0.0f);
        std::vector<int> visits;
        for (size_t i = 0; i < c.visits.size(); ++i) {
            follower->GotoNextNode();
            visits.push_back(follower->GetIndex());
        }
        EXPECT_EQ(visits, c.visits) << c.type;
        EXPECT_EQ(follower->IsEndReached(), c.endReached) << c.type;
        follower->Release();
        path->Release();
    }
}

TEST_F(GotoTest, APointCountsAsReachedWithinTheUnitsArrivalRadius) {
    // The rows come in pairs that bracket a radius: 5.9 and 6.1 pin it to 6 for a small unit, 19.9
    // and 20.1 to 20 for a large one. At the last point the large unit too must come within 6,
    // unless a stop radius of 10 is given, and the fast flier has 50.
    struct Case {
        const char* what;
        float radius; // collision radius: footprint 1 below 2.1
        int points;   // 1: the point is the terminating one
        float stop;
        bool flier;
        float distance;
        bool reached;
    } cases[] = {
        {"small unit", 1.0f, 3, 0.0f, false, 5.9f, true},
        {"small unit", 1.0f, 3, 0.0f, false, 6.1f, false},
        {"large unit", 3.0f, 3, 0.0f, false, 19.9f, true},
        {"large unit", 3.0f, 3, 0.0f, false, 20.1f, false},
        {"last point", 3.0f, 1, 0.0f, false, 5.9f, true},
        {"last point", 3.0f, 1, 0.0f, false, 6.1f, false},
        {"stop radius", 3.0f, 1, 10.0f, false, 9.9f, true},
        {"stop radius", 3.0f, 1, 10.0f, false, 10.1f, false},
        {"fast flier", 1.0f, 3, 0.0f, true, 49.0f, true},
        {"fast flier", 1.0f, 3, 0.0f, true, 51.0f, false},
    };
    for (const Case& c : cases) {
        // Puts the unit short of the first point, at z 50, by the tested distance: 5.9 gives z
        // 44.1.
        GameObject* u =
            Unit(1, {0, 0, 50.0f - c.distance}, c.radius, c.flier ? CalcLowerCRC("FlyerPhysics", 0) : 0u);
        Tick(u); // sizes the unit
        if (c.flier) {
            PhysicsOf(u)->velocity = KedoVector3(0.0f, 0.0f, 150.0f);
            PhysicsOf(u)->braking = 50.0f;
        }
        std::vector<KedoVector3> points = {{0, 0, 50}, {0, 0, 200}, {0, 0, 300}};
        points.resize(size_t(c.points));
        Path* path = MakePath(0, points);
        auto* follower = new (true) PathFollower(path, u, Ctrl(u), true, false, c.stop);
        EXPECT_EQ(follower->Update(), c.reached) << c.what << " at " << c.distance;
        follower->Release();
        path->Release();
    }
}

TEST_F(GotoTest, StartingAtTheClosestPointTakesTheNextWhenTheUnitIsBeyondIt) {
    struct Case {
        float z;
        // At z 10 the closest point is 0, but the unit is past it and takes 1; at 90 the closest
        // is 1, still ahead, so it stays 1. At 260 the unit is past the last point, which has no
        // next one, so it keeps 2.
        int index;
    } cases[] = {{-30.0f, 0}, {10.0f, 1}, {90.0f, 1}, {110.0f, 2}, {260.0f, 2}};
    for (const Case& c : cases) {
        GameObject* u = Unit(1, {5, 0, c.z});
        Path* path = MakePath(0, {{0, 0, 0}, {0, 0, 100}, {0, 0, 200}});
        auto* follower = new (true) PathFollower(path, u, Ctrl(u), true, true, 0.0f);
        EXPECT_EQ(follower->GetIndex(), c.index) << c.z;
        follower->Release();
        path->Release();
    }
}

TEST_F(GotoTest, AFollowerWaitsUntilItIsFarEnoughBehindTheLeader) {
    // Up the z axis to (0, 0, 200), then along x.
    struct Case {
        KedoVector3 mine, leaders;
        float braking;
        bool ahead;
    } cases[] = {
        {{0, 0, 60}, {0, 0, 100}, 0.0f, true},    // 140 m from the segment's end against 100 + 30
        {{0, 0, 75}, {0, 0, 100}, 0.0f, false},   // 125 m
        {{0, 0, 60}, {0, 0, 100}, 10.0f, false},  // 140 m against 100 + 30 + 15
        {{0, 0, 180}, {50, 0, 200}, 0.0f, true},  // the leader on a later segment
        {{50, 0, 200}, {0, 0, 180}, 0.0f, false}, // on an earlier one
    };
    for (const Case& c : cases) {
        GameObject* u = Unit(1, c.mine);
        GameObject* leader = Unit(1, c.leaders);
        PhysicsOf(u)->braking = c.braking;
        Path* path = MakePath(0, {{0, 0, 0}, {0, 0, 200}, {200, 0, 200}});
        // IsLeaderAhead is asked of a new task with no update run, so the units are still where
        // the case put them.
        auto* task = new (true) GotoTask(Ctrl(u), path, leader);
        EXPECT_EQ(task->IsLeaderAhead(), c.ahead) << c.mine.x << " " << c.mine.z;
        task->Release();
        path->Release();
    }
}

TEST_F(GotoTest, AChasedObjectIsPlannedAgainOnlyBeyondEightyMetres) {
    GameObject* u = Unit(1, {0, 0, 0});
    GameObject* quarry = Unit(2, {0, 0, 100});
    // The chase plans again only for a target that moves, so without this velocity the quarry's
    // jumps below would be ignored.
    PhysicsOf(quarry)->velocity = KedoVector3(1.0f, 0.0f, 0.0f);
    auto* task = new (true) GotoTask(Ctrl(u), quarry, false);
    // The chase path ends at the quarry's position when it was planned.
    const auto goalX = [](const GotoTask* t) { return t->GetFollower()->GetPath()->GetPoint(1).position.x; };
    task->Execute(); // START: the first leg
    // 70 off the goal gives 4900, below the limit of 6400, so the old goal stays; the 81 further
    // down gives 6561 and moves it.
    quarry->SetPosition(KedoVector3(70.0f, 0.0f, 100.0f));
    task->Execute();
    EXPECT_EQ(goalX(task), 0.0f);
    quarry->SetPosition(KedoVector3(81.0f, 0.0f, 100.0f));
    task->Execute();
    EXPECT_EQ(goalX(task), 81.0f);
    task->Release();

    // A member of a group plans again in about one update of ten.
    gGetAiData(u)->teamLink = 5;
    // A fixed seed makes the count of replans the same in repeated runs.
    KedoSeed(77);
    int replans = 0;
    for (int i = 0; i < 400; ++i) {
        quarry->SetPosition(KedoVector3(0.0f, 0.0f, 100.0f));
        auto* chase = new (true) GotoTask(Ctrl(u), quarry, false);
        chase->Execute();
        quarry->SetPosition(KedoVector3(90.0f, 0.0f, 100.0f));
        chase->Execute();
        if (goalX(chase) == 90.0f) ++replans;
        chase->Release();
    }
    // With a chance of 0.1 in 400 chases about 40 replans are expected, with a standard deviation
    // of 6, so the bounds leave more than three deviations on both sides.
    EXPECT_GT(replans, 20);
    EXPECT_LT(replans, 65);
    // The object gone, the chase ends.
    auto* lost = new (true) GotoTask(Ctrl(u), quarry, false);
    lost->Execute();
    quarry->Kill();
    // This update finds the object gone and asks for TASK_DONE; the one after it lets the change
    // take effect.
    lost->Execute();
    lost->Execute();
    EXPECT_TRUE(lost->Done());
    lost->Release();
}

} // namespace
