/*
 * Steps the crane by hand over short paths and checks which states it reaches, how its hook moves
 * and that incomplete cranes stay still. A test builds the parts onto a unit, loads a path and
 * calls Initialize; Run then updates the crane and fills visits. The crane lives in statics shared
 * by the tests, so TearDown releases it while the world still exists.
 */
#include "game/missions/Crane.h"

#include "game/ai/paths/Path.h"
#include "game/missions/MissionWorld_test.h"

#include <gtest/gtest.h>

#include <vector>

using namespace missiontest;

namespace {

// A crane unit at the origin: a turntable 100 up whose arm points along +z, a trolley on the arm and
// a hook hanging 10 below it.
class CraneTest : public MissionWorldTest {
protected:
    void SetUp() override {
        MissionWorldTest::SetUp();
        crane = Unit("tank", {0, 0, 0});
    }
    void TearDown() override {
        Crane::Release();
        MissionWorldTest::TearDown();
    }
    KedoObject* AddPart(const char* name, KedoObject* parent, const KedoVector3& at) {
        auto* part = new (true) KedoObject(name);
        part->SetPosition(at);
        part->Attach(parent);
        // Gives up the creating reference once the part is attached; the pointer returned is good
        // only as long as the parent keeps the part.
        part->Release();
        return part;
    }
    // A part left out is replaced by its parent in the chain, so the parts after it still hang
    // somewhere under the unit.
    void Build(float arm, bool rotate = true, bool move = true, bool root = true) {
        KedoObject* unit = Object(crane);
        KedoObject* table = rotate ? AddPart("claw_rotate", unit, {0, 100, 0}) : unit;
        KedoObject* trolley = move ? AddPart("claw_move", table, {0, 0, arm}) : table;
        if (root) AddPart("claw_root", trolley, {0, -10, 0});
    }
    // Steps the crane for `turns` lock-step turns, noting every point it takes and the deepest
    // state reached at each.
    void Run(int turns) {
        for (int t = 0; t < turns; ++t) {
            const int index = Crane::sPathIndex;
            Crane::Update(0.0f);
            // The crane's pause is measured in simTime, which Update does not advance; without
            // this line state 6 would never end.
            gameSimWorld->simTime += gameSimWorld->fixedStep;
            // A visit is noticed by a change of index, so a path of one point gives a single visit
            // however often the cycle repeats.
            if (Crane::sPathIndex != index) visits.push_back({Crane::sPathIndex, 0});
            if (!visits.empty() && Crane::sState > visits.back().deepest)
                visits.back().deepest = Crane::sState;
        }
    }
    struct Visit {
        int index;
        int deepest;
    };
    int crane = 0;
    std::vector<Visit> visits;
};

} // namespace

TEST_F(CraneTest, WalksItsPathAsARingAndDropsTheHookAtEveryPoint) {
    Build(150.0f);
    Paths(PathFileWriter(2, 1).Path("work", 3).Point(200, 0, 0).Point(0, 0, -250).Point(-180, 0, 60));
    Crane::Initialize(Object(crane), gameSimWorld->GetPathList().Find("work"), "");
    // The height is relative to the trolley, hence -10 and not the hook's world height of 90.
    EXPECT_EQ(Crane::sBeginY, -10.0f);
    const int objects = gameSimWorld->GetObjectList().GetCount();
    Run(6000);
    // Four visits to a path of three points are needed to see the index wrap from 2 to 0.
    ASSERT_GE(visits.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(visits[i].index, int(i % 3));
        EXPECT_EQ(visits[i].deepest, 7) << "every point gets the whole cycle";
    }
    EXPECT_EQ(gameSimWorld->GetObjectList().GetCount(), objects) << "an empty class name delivers nothing";
}

TEST_F(CraneTest, HookFallsFastToSeventyAboveGroundAndRisesSlowlyPastItsRest) {
    Build(150.0f);
    // The point lies right under the trolley, so turning and running out end at once and the test
    // is about the hook alone.
    Paths(PathFileWriter(2, 1).Path("work", 1).Point(0, 0, 150));
    Crane::Initialize(Object(crane), gameSimWorld->GetPathList().Find("work"), "");
    const float step = gameSimWorld->fixedStep;
    float lowest = 1e9f;
    int dropping = 0, rising = 0;
    float last = Crane::sRootObj->GetPosition().y;
    bool restarted = false;
    for (int t = 0; t < 3000 && !restarted; ++t) {
        // Update may change the state, so the one that governed this step is read beforehand.
        const int state = Crane::sState;
        Crane::Update(0.0f);
        gameSimWorld->simTime += step;
        const float y = Crane::sRootObj->GetPosition().y;
        // The last update in state 4 only switches to state 5 without moving the hook; y < last
        // leaves it out of the count.
        if (state == 4 && y < last) {
            EXPECT_NEAR(last - y, 250.0f * step, 1e-3f);
            ++dropping;
        }
        if (state == 7) {
            EXPECT_NEAR(y - last, 12.0f * step, 1e-3f);
            ++rising;
            // The update that returns to state 1 still lifts the hook, so it is checked and
            // counted like the others.
            restarted = Crane::sState == 1;
        }
        lowest = std::min(lowest, Crane::sRootObj->GetWorldPosition().y);
        last = y;
    }
    ASSERT_TRUE(restarted);
    EXPECT_LE(lowest, 70.0f);
    // The hook starts at 90 and drops while above 70, so it can pass that height by less than one
    // step.
    EXPECT_GT(lowest, 70.0f - 250.0f * step);
    EXPECT_GT(Crane::sRootObj->GetPosition().y, -10.0f) << "it stops rising only above its rest";
    // At 250 down against 12 up, the same distance takes about 21 times as many steps, which
    // leaves room above the factor of 10.
    EXPECT_GT(rising, 10 * dropping) << "rising takes far longer than falling";
}

TEST_F(CraneTest, PointsTooNearTheTurntableAreSkipped) {
    Build(50.0f);
    Paths(PathFileWriter(2, 1).Path("work", 2).Point(80, 0, 0).Point(0, 0, -200));
    Crane::Initialize(Object(crane), gameSimWorld->GetPathList().Find("work"), "");
    Run(4000);
    ASSERT_GE(visits.size(), 3u);
    EXPECT_EQ(visits[0].index, 0);
    // The trolley at 50 is about 30 from the point's place on the arm, too far to drop, and both
    // are under 100, so state 3 goes back to 1.
    EXPECT_EQ(visits[0].deepest, 3) << "the near point is given up after the turn";
    EXPECT_EQ(visits[1].index, 1);
    // At 200 the point is beyond the near limit, so the trolley runs out to it although it starts
    // at 50.
    EXPECT_EQ(visits[1].deepest, 7);
    // From far out the trolley runs in until it is within 100, and the point is given up again.
    EXPECT_EQ(visits[2].index, 0);
    EXPECT_EQ(visits[2].deepest, 3);
}

TEST_F(CraneTest, CranesMissingAPartOrPointsStayInert) {
    const struct {
        const char* what;
        bool rotate, move, root;
        int points;
    } cases[] = {{"no claw_rotate", false, true, true, 1},
                 {"no claw_move", true, false, true, 1},
                 {"no claw_root", true, true, false, 1},
                 {"no points", true, true, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int unit = Unit("tank", {0, 0, 0});
        // Build attaches its parts to the member crane, so it has to name this case's unit first.
        crane = unit;
        Build(150.0f, c.rotate, c.move, c.root);
        PathFileWriter file(2, 1);
        file.Path(c.what, uint32_t(c.points));
        for (int p = 0; p < c.points; ++p) file.Point(200, 0, 0);
        Paths(file);
        Crane::Initialize(Object(unit), gameSimWorld->GetPathList().Find(c.what), "");
        Run(400);
        EXPECT_EQ(Crane::sState, 1);
        KedoObject* trolley =
            c.move ? static_cast<KedoObject*>(Object(unit)->Find(CalcLowerCRC("claw_move", 0))) : nullptr;
        if (trolley) {
            // The trolley still stands where Build put it, so no update has moved it.
            EXPECT_EQ(trolley->GetPosition().z, 150.0f);
        }
        Crane::Render(nullptr);
    }
    // A crane call with a missing path or object starts nothing.
    Crane::Release();
    MissionUtility::CraneOn(crane, "nowhere", "");
    MissionUtility::CraneOn(99999, "no points", "");
    // The loop's last Initialize had set the handle and Release put it back to -1; that it is
    // still -1 shows neither call reached Initialize.
    EXPECT_EQ(Crane::sCraneHandle, -1);
}
