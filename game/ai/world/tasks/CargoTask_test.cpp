// Units waiting for a carrier in their pick-up region, boarding it, and leaving it after a drop.
#include "game/ai/world/tasks/CargoTask.h"

#include <gtest/gtest.h>

#include "game/ai/Region.h"
#include "game/ai/RegionLists.h"
#include "game/ai/world/AirUnitFixture_test.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/tasks/CargoData.h"

using namespace airtest;

namespace {

// Sets up two hostile teams and one pick-up region, with helpers that build a carrier and put a
// unit into the waiting task. The tests then move time on by ticking single units, so the order of
// the Tick calls decides who acts first.
class CargoTest : public AirUnitTest {
protected:
    void SetUp() override {
        AirUnitTest::SetUp();
        gSetEnemies(1, 2);
        // The pick-up region: a box 40 wide around the origin.
        auto* r = new (false) Region("pickup", Region::kPickUp);
        r->shape = Region::kBox;
        r->centre = KedoVector3(0.0f, 0.0f, 0.0f);
        // These are half extents, so the box runs from -20 to 20 on each axis: a carrier at x = 10
        // is inside, one at x = 60 is not.
        r->SetupSize(20.0f, 20.0f, 20.0f);
        Region::AddToList(r);
        // The list keeps the region from here on, so the reference from its creation is given up.
        r->Release();
    }
    void TearDown() override {
        // Regions are global; left in place they would turn up in the next test.
        RegionLists::Release();
        Region::RemoveAll();
        AirUnitTest::TearDown();
    }
    // A carrier of the team: a flyer with the rescuer flag and a cargo record.
    GameObject* Carrier(int team, const KedoVector3& at, int deploy = 2, bool rescuer = true) {
        // The default deploy value of 2 is the one CargoTask takes for landed, so a carrier made
        // with the defaults can be chosen.
        GameObject* o = Flyer(team, at, deploy);
        if (rescuer) o->SetObjectFlags(o->GetObjectFlags() | OBJECT_FLAG_RESCUER);
        auto* cargo = new (true) CargoData(o);
        o->AttachUserData(cargo);
        cargo->Release();
        return o;
    }
    CargoTask* Waiting(GameObject* unit) {
        Ctrl(unit)->SetCommand(Order(CmdInfo::kCargo));
        // Two ticks let the task start and make its first search, so callers find either a chosen
        // carrier or a time for the next search.
        Tick(unit, 2);
        return static_cast<CargoTask*>(Ctrl(unit)->GetTask());
    }
};

} // namespace

TEST_F(CargoTest, FirstSearchComesInTheFirstWaitingStep) {
    GameObject* unit = Unit(1, {0.0f, 0.0f, 0.0f});
    CargoTask* task = Waiting(unit);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetSubState(), TASK_SHOOT);
    EXPECT_EQ(task->GetRegion(), CalcLowerCRC("pickup", 0));
    // Nothing found: the next search is one to two seconds on.
    EXPECT_GT(task->GetNextSearch(), gameSimWorld->simTime);
    // The wait is 1 second plus a random part of up to 1, hence the bound of 2.
    EXPECT_LE(task->GetNextSearch(), gameSimWorld->simTime + 2.0f);
}

// Each refused row spoils one condition of the good one, so a failure names the test in Search
// that broke. In the last row the unit and carrier are only 10 apart, but both stand outside the
// box.
TEST_F(CargoTest, OnlyAFriendlyRescuerLandedInTheRegionIsChosen) {
    struct Case {
        const char* what;
        int team, deploy;
        bool rescuer;
        KedoVector3 at;
        bool chosen;
        KedoVector3 unitAt{0.0f, 0.0f, 0.0f};
    } const cases[] = {
        {"enemy", 2, 2, true, {10.0f, 0.0f, 0.0f}, false},
        {"no rescuer", 1, 2, false, {10.0f, 0.0f, 0.0f}, false},
        {"in the air", 1, 0, true, {10.0f, 0.0f, 0.0f}, false},
        {"outside", 1, 2, true, {60.0f, 0.0f, 0.0f}, false},
        {"good", 1, 2, true, {10.0f, 0.0f, 0.0f}, true},
        // A unit that waits in no pick-up region takes no carrier, however close: it waits on.
        {"waiting outside every region", 1, 2, true, {70.0f, 0.0f, 0.0f}, false, {60.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        GameObject* carrier = Carrier(c.team, c.at, c.deploy, c.rescuer);
        GameObject* unit = Unit(1, c.unitAt);
        CargoTask* task = Waiting(unit);
        EXPECT_EQ(task->GetCarrier() == int(carrier->GetSeqNo()), c.chosen) << c.what;
        // The walk may still be pending or already entered after the ticks, so either field
        // counts.
        EXPECT_EQ(task->GetNextSubState() == TASK_GOTO || task->GetSubState() == TASK_GOTO, c.chosen)
            << c.what;
        carrier->Kill();
        // Carrier and unit are taken out before the next row, or a leftover good carrier could be
        // chosen there.
        manager->Remove(carrier);
        unit->Kill();
        manager->Remove(unit);
    }
}

// Each unit is sqrt(2 * 2 + 6 * 6), about 6.3, from the carrier, so it boards on its first
// approach step provided the two radii add up to more than about 1.3.
TEST_F(CargoTest, BoardersAreListedInBoardingOrder) {
    GameObject* carrier = Carrier(1, {0.0f, 0.0f, 6.0f});
    // Both within 5 plus both collision radii of the carrier.
    GameObject* first = Unit(1, {-2.0f, 0.0f, 0.0f});
    GameObject* second = Unit(1, {2.0f, 0.0f, 0.0f});
    // Both units choose the carrier before either boards, so only the order of the later ticks can
    // decide the order in the record.
    Waiting(first);
    Waiting(second);
    Tick(first, 2); // the first reaches the carrier (within 5 plus both radii) and boards
    Tick(second, 2);
    const CargoData* cargo = CargoData::Get(carrier);
    ASSERT_EQ(cargo->GetCount(), 2);
    EXPECT_EQ(cargo->handles[0], int(first->GetSeqNo()));
    EXPECT_EQ(cargo->handles[1], int(second->GetSeqNo()));
    EXPECT_EQ(cargo->teams[0], 1);
    EXPECT_FALSE(first->IsLive());
    EXPECT_FALSE(second->IsLive());
}

TEST_F(CargoTest, CarrierThatLeavesSendsTheUnitBackToWaiting) {
    // Carrier and unit are both inside the region but 30 apart, far enough that the unit is still
    // walking when the carrier leaves.
    GameObject* carrier = Carrier(1, {0.0f, 0.0f, 15.0f});
    GameObject* unit = Unit(1, {0.0f, 0.0f, -15.0f});
    CargoTask* task = Waiting(unit);
    // One more tick turns the pending walk into the current sub-state.
    Tick(unit);
    ASSERT_EQ(task->GetSubState(), TASK_GOTO);
    // Any value but 2 fails the landed test, both in Approach and in a renewed search, so the unit
    // cannot pick this carrier again.
    Flight(carrier)->deploy = 3; // taking off
    Tick(unit, 2);
    EXPECT_EQ(task->GetSubState(), TASK_SHOOT);
    EXPECT_FALSE(task->IsAboard());
    EXPECT_EQ(CargoData::Get(carrier)->GetCount(), 0);
}

TEST_F(CargoTest, DroppedUnitWalksClearBesideTheCarrierThenIsDone) {
    // The carrier faces +x: its side is forward × up = (0, 0, 1).
    GameObject* carrier = Carrier(1, {100.0f, 0.0f, 100.0f});
    // 0.70710678 is the sine and cosine of 45 degrees, half the angle of the quarter turn about
    // the y axis.
    carrier->SetRotation(KedoQuaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    const KedoMatrix w = carrier->GetWorldMatrix();
    const KedoVector3 side(-w.front.z, 0.0f, w.front.x);
    GameObject* unit = Unit(1, {100.0f, 0.0f, 100.0f});
    // Naming the carrier and passing 1 as the last argument starts the task in its leaving phase,
    // unlike the bare order in Waiting.
    Ctrl(unit)->SetCommand(Order(CmdInfo::kCargo, int(carrier->GetSeqNo()), nullptr, 1));
    Tick(unit, 2);
    auto* task = static_cast<CargoTask*>(Ctrl(unit)->GetTask());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetPhase(), CargoTask::kLeaving);
    // 15 plus both visual radii (1 each: the larger of the dimensions' x and z).
    const float d = 15.0f + 2.0f * std::max(unit->GetDimensions().x, unit->GetDimensions().z);
    // With both radii at 1 the distance is 15 + 2 = 17, which puts the point at (100, 0, 117).
    const KedoVector3 expected = KedoVector3(100.0f, 0.0f, 100.0f) + side * d;
    EXPECT_NEAR(task->GetGotoPoint().x, expected.x, 1e-3f);
    EXPECT_NEAR(task->GetGotoPoint().z, expected.z, 1e-3f);
    // One unit off the point is well within the reach of 5, so the walk counts as finished without
    // being simulated.
    unit->SetPosition(KedoVector3(expected.x + 1.0f, 0.0f, expected.z));
    Tick(unit, 5);
    // The controller is asked and not the task, which may be gone once the CARGO state is left.
    EXPECT_NE(Ctrl(unit)->GetState(), Rv_Controller::CARGO);
}

TEST(CargoData, PopOnEmptyListsDoesNothing) {
    CargoData cargo(nullptr);
    cargo.Pop();
    EXPECT_EQ(cargo.GetCount(), 0);
    // All values differ, so an entry shifted in just one of the four lists would show.
    cargo.Add(1u, 2u, 3, 4);
    cargo.Add(5u, 6u, 7, 8);
    cargo.Pop();
    ASSERT_EQ(cargo.GetCount(), 1);
    EXPECT_EQ(cargo.classNames[0], 5u);
    EXPECT_EQ(cargo.labels[0], 6u);
    EXPECT_EQ(cargo.teams[0], 7);
    EXPECT_EQ(cargo.handles[0], 8);
    cargo.Pop();
    // The pop before this one removed the last entry, so this one meets lists that were emptied by
    // use and not just new ones.
    cargo.Pop();
    EXPECT_EQ(cargo.GetCount(), 0);
    // GetCount looks at the handles alone, so the other three lists are checked directly.
    EXPECT_TRUE(cargo.classNames.empty() && cargo.labels.empty() && cargo.teams.empty());
}
