// Orders: what each call hands to the controller of a unit or team.
#include "game/missions/utility/MissionUtility.h"

#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/tasks/CargoData.h"
#include "game/app/CmdInfo.h"
#include "game/missions/MissionWorld_test.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using namespace missiontest;

namespace {

// Records what MissionUtility's order calls deliver, by attaching a RecordingController where a
// unit's or team's own controller would be. OrderTest gives one tank such a recorder and loads a
// three-point path named "road". The tests then make a script call and read the recorder's order
// list and its count of received orders. The recorder follows the shared queue flag: with it clear
// a new order replaces the list, with it set the order is added at the end. Every recorded order
// holds one reference on its path, and the points are copied on arrival so that they can be
// compared later.
struct Order {
    int command;
    int target;
    long flags;
    Path* path; // one reference, while the order lives
    std::vector<KedoVector3> points;
};

// A controller that keeps the orders it is given, queued or replacing, as the unit AI does.
class RecordingController : public Rv_Controller {
public:
    explicit RecordingController(KedoObject* object) : Rv_Controller(object) {}
    // Orders still in the list hold path references, which have to be given back before the list
    // goes away.
    ~RecordingController() override { Clear(); }
    void SetCommand(const CmdInfo& cmd) override {
        // The flag is read while the order arrives, so it must be set before the script call is
        // made. Clearing here cannot destroy the incoming path, because the caller still holds its
        // own reference.
        if (!MissionUtility::GetQueueFlag()) Clear();
        Order order{cmd.command, cmd.target, cmd.flags, cmd.path, {}};
        if (cmd.path) {
            // The caller releases a temporary path as soon as the order is sent; without this
            // reference the stored pointer would dangle.
            cmd.path->AddRef();
            for (int i = 0; i < cmd.path->GetPointCount(); ++i)
                order.points.push_back(cmd.path->GetPoint(i).position);
        }
        orders.push_back(order);
        // The count also includes orders that were replaced or finished, so it shows that a call
        // sent nothing even when the list is not empty.
        ++received;
    }
    // The unit finished its current order.
    void Done() {
        // There must be at least one order. The reference is released before the entry is removed,
        // as the entry holds the only copy of the pointer.
        if (orders.front().path) orders.front().path->Release();
        orders.pop_front();
    }
    void Clear() {
        while (!orders.empty()) Done();
    }
    std::deque<Order> orders;
    int received = 0;
};

class OrderTest : public MissionWorldTest {
protected:
    void SetUp() override {
        // The base class has to set up the world first, since the path and the unit are created in
        // it.
        MissionWorldTest::SetUp();
        // The points have indices 0 to 2, so 3 is the first index past the end. Points 1 and 2
        // share x = 50 and differ only in z.
        Paths(PathFileWriter(6, 1).Path("road", 3).Point(0, 0, 0).Point(50, 0, 0).Point(50, 0, 50));
        unit = Unit("tank", {0, 0, 0});
        recorder = Attach(Object(unit));
    }
    static RecordingController* Attach(KedoObject* object) {
        auto* controller = new (true) RecordingController(object);
        object->AttachUserData(controller);
        // The object holds its own reference after the attachment, so the creating one is given
        // back. The returned pointer stays valid as long as the object keeps the controller.
        controller->Release();
        return controller;
    }
    // Needs at least one recorded order, which is why tests check the count or the list size with
    // ASSERT where none might have arrived.
    const Order& Last() const { return recorder->orders.back(); }
    int unit = 0;
    RecordingController* recorder = nullptr;
};

TEST_F(OrderTest, CodesAndFlagWords) {
    const int target = Unit("tank", {30, 0, 0});
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing and
        // get the handles as arguments.
        void (*call)(int unit, int target);
        int command;
        long flags;
        bool hasPath;
    };
    // The numbers are written out instead of taken from CmdInfo, so a changed constant makes the
    // test fail. Flags add up from single bits: 40 is both weapons off, 20 both on, 64 a single
    // point as goal. Fire and Stop share command 1 and are told apart by the path and the flags.
    const Case cases[] = {
        {"Goto path true", [](int u, int) { MissionUtility::Goto(u, "road", true); }, 3, 0, true},
        {"Goto path false", [](int u, int) { MissionUtility::Goto(u, "road", false); }, 3, 1, true},
        {"GotoDirect", [](int u, int) { MissionUtility::GotoDirect(u, "road", true); }, 3, 2, true},
        {"GotoFire p s", [](int u, int) { MissionUtility::GotoFire(u, "road", true, true, true, false); }, 3,
         4, true},
        {"GotoFire none", [](int u, int) { MissionUtility::GotoFire(u, "road", true, false, false, false); },
         3, 40, true},
        {"Goto point", [](int u, int) { MissionUtility::Goto(u, "road", 1); }, 3, 64, true},
        {"Goto target", [](int u, int t) { MissionUtility::Goto(u, t); }, 3, 0, false},
        {"Follow", [](int u, int t) { MissionUtility::Follow(u, t); }, 4, 0, false},
        {"Patrol", [](int u, int) { MissionUtility::Patrol(u, "road", 20.0f, false); }, 5, 1, true},
        {"Defend point", [](int u, int) { MissionUtility::Defend(u, "road", 2, 30.0f); }, 7, 0, true},
        {"Attack", [](int u, int t) { MissionUtility::AttackTarget(u, t, true, true, true, true); }, 6, 20,
         false},
        {"Attack held", [](int u, int t) { MissionUtility::AttackTarget(u, t, false, false, true, true); }, 6,
         40, false},
        {"Fire", [](int u, int) { MissionUtility::Fire(u, true, false, false); }, 1, 9, true},
        {"Garbage", [](int u, int) { MissionUtility::Garbage(u, "road", true); }, 13, 0, true},
        {"Stop", [](int u, int) { MissionUtility::Stop(u); }, 1, 0, false},
        {"Wait", [](int u, int) { MissionUtility::Wait(u); }, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = recorder->received;
        c.call(unit, target);
        // Comparing the count proves that exactly one order arrived; otherwise Last() might still
        // show the order of the previous case.
        ASSERT_EQ(recorder->received, before + 1);
        EXPECT_EQ(Last().command, c.command);
        EXPECT_EQ(Last().flags, c.flags);
        EXPECT_EQ(Last().path != nullptr, c.hasPath);
    }
}

// Each call lacks something different: the path, the point, the target, the unit, permission for
// teams, or a controller. One check of the total at the end covers them all.
TEST_F(OrderTest, MissingInputsSendNothing) {
    const int target = Unit("tank", {30, 0, 0});
    MissionUtility::Goto(unit, "nosuchpath", true);
    MissionUtility::Goto(unit, "road", 3); // past the last point
    MissionUtility::Goto(unit, 99999);
    MissionUtility::Follow(unit, 99999);
    MissionUtility::AttackTarget(unit, 99999, true, true, true, true);
    MissionUtility::Goto(99999, "road", true);
    MissionUtility::Garbage(MakeTeam({unit}), "road", true); // no team for this order
    MissionUtility::Goto(target, "road", true);              // no controller
    EXPECT_EQ(recorder->received, 0);
}

TEST_F(OrderTest, TemporaryPathsLiveAsLongAsTheirOrder) {
    MissionUtility::Goto(unit, "road", 1);
    ASSERT_EQ(recorder->orders.size(), 1u);
    Path* path = Last().path;
    ASSERT_EQ(Last().points.size(), 1u);
    EXPECT_FLOAT_EQ(Last().points[0].x, 50.0f);
    EXPECT_EQ(Last().target, 0);
    // The creating reference was released inside sGoto, so a count of 2 would mean a leak and the
    // path would outlive its order.
    EXPECT_EQ(path->GetRefCount(), 1); // only the order holds it
    // Fire aims 100 units along the unit's front.
    MissionUtility::Fire(unit, true, false, false);
    const KedoVector3 ahead =
        Object(unit)->GetWorldPosition() + Object(unit)->GetWorldDirection({0.0f, 0.0f, 1.0f}) * 100.0f;
    EXPECT_NEAR(Last().points[0].z, ahead.z, 1e-3f);
    EXPECT_NEAR(Last().points[0].x, ahead.x, 1e-3f);
}

TEST_F(OrderTest, TeamsTakeOrdersThroughTheirOwnController) {
    const int other = Unit("tank", {10, 0, 0});
    const int flock = MakeTeam({unit, other});
    // The team gets a recorder of its own, separate from the one on its first member, to show
    // which of the two receives an order.
    RecordingController* teamController = Attach(TeamOf(flock));
    MissionUtility::Patrol(flock, "road", 25.0f, true);
    EXPECT_EQ(teamController->received, 1);
    // Ranges are kept squared, so 25 is stored as 625.
    EXPECT_FLOAT_EQ(teamController->patrolRange, 625.0f);
    EXPECT_FLOAT_EQ(recorder->patrolRange, 500.0f * 500.0f); // the member keeps its default range
    EXPECT_EQ(recorder->received, 0);
    // The order went to the team's controller, but the important flag is set on its members.
    EXPECT_TRUE(PhysicsManager::Get()->GetImportantFlag(Object(unit)));
    EXPECT_TRUE(PhysicsManager::Get()->GetImportantFlag(Object(other)));
    // The attack target may be a registered team.
    MissionUtility::AttackTarget(unit, flock, true, true, true, true);
    EXPECT_EQ(Last().target, flock);
    EXPECT_EQ(Last().flags, 20);

    // A queued stop leaves the members important; an unqueued one lets them rest.
    MissionUtility::SetQueueFlag(true);
    MissionUtility::Stop(flock);
    EXPECT_TRUE(PhysicsManager::Get()->GetImportantFlag(Object(unit)));
    // The flag outlasts the calls, so it has to be cleared by hand before the unqueued stop.
    MissionUtility::SetQueueFlag(false);
    MissionUtility::Stop(flock);
    EXPECT_FALSE(PhysicsManager::Get()->GetImportantFlag(Object(unit)));
    EXPECT_FALSE(PhysicsManager::Get()->GetImportantFlag(Object(other)));
}

TEST_F(OrderTest, QueuedOrdersRunInTurn) {
    MissionUtility::SetQueueFlag(true);
    MissionUtility::Goto(unit, "road", 0);
    MissionUtility::Goto(unit, "road", 1);
    MissionUtility::Goto(unit, "road", 2);
    ASSERT_EQ(recorder->orders.size(), 3u);
    // These are the x values of points 0, 1 and 2. Finishing the front order with Done brings up
    // the next one.
    for (float x : {0.0f, 50.0f, 50.0f}) {
        EXPECT_FLOAT_EQ(recorder->orders.front().points[0].x, x);
        recorder->Done();
    }
    MissionUtility::SetQueueFlag(false);
    MissionUtility::Goto(unit, "road", 0);
    MissionUtility::Goto(unit, "road", 2);
    ASSERT_EQ(recorder->orders.size(), 1u);
    // A z of 50 occurs only at point 2, which proves that the second order replaced the first.
    EXPECT_FLOAT_EQ(recorder->orders.front().points[0].z, 50.0f);
}

TEST_F(OrderTest, RangesAndAnimations) {
    MissionUtility::SetAttackRange(unit, 50);
    MissionUtility::SetFiringRange(unit, 50);
    // Defending itself is a valid order, so no second unit is needed to set the range. 4 is stored
    // as 16 and 50 as 2500 for the attack range, while the firing range stays 50.
    MissionUtility::Defend(unit, unit, 4.0f);
    EXPECT_FLOAT_EQ(recorder->attackRange, 2500.0f);
    EXPECT_FLOAT_EQ(recorder->firingRange, 50.0f);
    EXPECT_FLOAT_EQ(recorder->defendRange, 16.0f);

    MessagePort& port = Object(unit)->GetPhysics()->GetInputPort();
    // Messages left from the unit's creation would otherwise be popped first and upset the order
    // checked below.
    port.Flush();
    MissionUtility::SetAnimation(unit, "Wave", 2.0f, 3);
    unsigned int channel = 0;
    MessagePort::Value value = 0;
    ASSERT_TRUE(port.Pop(channel, value));
    EXPECT_EQ(channel, 10u);
    // The name was given as "Wave" and is compared in lower case, which shows that case does not
    // matter.
    EXPECT_EQ(value, MessagePort::Value(CalcLowerCRC("wave", 0)));
    ASSERT_TRUE(port.Pop(channel, value));
    EXPECT_EQ(channel, 11u);
    EXPECT_FLOAT_EQ(MessagePort::ToFloat(value), 2.0f);
    ASSERT_TRUE(port.Pop(channel, value));
    EXPECT_EQ(channel, 12u);
    EXPECT_EQ(value, 3u);
    // The cast is needed because a braced list of a string literal and a bare nullptr has no
    // common element type to deduce.
    for (const char* stop : {"", static_cast<const char*>(nullptr)}) {
        MissionUtility::SetAnimation(unit, stop, 1.0f, 1);
        ASSERT_TRUE(port.Pop(channel, value));
        EXPECT_EQ(channel, 10u);
        EXPECT_EQ(value, 0u);
        // The port must be empty now: stopping sends the name channel alone, without rate and
        // count.
        EXPECT_FALSE(port.Pop(channel, value));
    }
}

} // namespace

// The parameter is cut to its integer part, so 2.9 arrives as 2 and -1.5 as -1. A missing path and
// a missing point behave differently: the first sends an order without points, the second sends
// none.
TEST_F(OrderTest, LandingOrdersCarryTheParameterAsFlags) {
    const struct {
        const char* what;
        void (*call)(int unit);
        int orders;
        long flags;
        std::size_t points;
    } cases[] = {
        {"2.9 gives 2", [](int u) { MissionUtility::Land(u, "road", 0, 2.9f); }, 1, 2, 1},
        {"-1.5 gives -1", [](int u) { MissionUtility::Land(u, "road", 0, -1.5f); }, 1, -1, 1},
        {"a missing path lands where the unit is", [](int u) { MissionUtility::Land(u, "nowhere", 0, 3.0f); },
         1, 3, 0},
        {"a point past the end orders nothing", [](int u) { MissionUtility::Land(u, "road", 3, 3.0f); }, 0, 0,
         0},
        {"at a position",
         [](int u) {
             MissionUtility::Land(u, Vector{5, 6, 7}, Quat{}, 4.5f);
         },
         1, 4, 1},
        {"a team is no unit", [](int u) { MissionUtility::Land(MakeTeam({u}), "road", 0, 1.0f); }, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = recorder->received;
        c.call(unit);
        ASSERT_EQ(recorder->received, before + c.orders);
        // When nothing was sent, Last() would return the order of an earlier case, so the
        // remaining checks are skipped.
        if (!c.orders) continue;
        EXPECT_EQ(Last().command, CmdInfo::kLand);
        EXPECT_EQ(Last().flags, c.flags);
        EXPECT_EQ(Last().points.size(), c.points);
        EXPECT_TRUE(PhysicsManager::Get()->GetImportantFlag(Object(unit)));
    }
    MissionUtility::Land(unit, Vector{5, 6, 7}, Quat{}, 0.0f);
    ASSERT_EQ(Last().points.size(), 1u);
    // The height of 6 shows that the given position arrives as the single point of the order's
    // path.
    EXPECT_FLOAT_EQ(Last().points[0].y, 6.0f);
}

TEST_F(OrderTest, LandAndTakeOffQueuesTheTakeOffForTheAiAndSendsOneOrderForAPlayer) {
    MissionUtility::SetQueueFlag(false);
    MissionUtility::LandAndTakeOff(unit, "road", 1, 2.0f);
    // The call sets the flag for its second order and has to restore the value it found.
    EXPECT_FALSE(MissionUtility::GetQueueFlag());
    // Two entries remain only because the take-off was queued; unqueued, it would have replaced
    // the landing.
    ASSERT_EQ(recorder->orders.size(), 2u);
    EXPECT_EQ(recorder->orders[0].command, CmdInfo::kLand);
    EXPECT_FLOAT_EQ(recorder->orders[0].points.at(0).x, 50.0f);
    EXPECT_EQ(recorder->orders[1].command, CmdInfo::kTakeoff);
    EXPECT_EQ(recorder->orders[1].path, nullptr);

    // The take-off is queued even when the landing point does not exist.
    const int before = recorder->received;
    // Index 7 is past the end of the path, so the landing part sends nothing and the count rises
    // by one instead of two.
    MissionUtility::CarrierDropoff(unit, "road", 7, 2.0f);
    ASSERT_EQ(recorder->received, before + 1);
    EXPECT_EQ(Last().command, CmdInfo::kTakeoff);

    const int flown = Unit("tank", {10, 0, 0});
    RecordingController* player = Attach(Object(flown));
    // A player index of 0 or more is what selects the single-order form; the new tank gets its own
    // recorder so the two cases cannot mix.
    Object(flown)->SetPlayerIndex(1);
    MissionUtility::LandAndTakeOff(flown, "road", 2, 3.7f);
    ASSERT_EQ(player->received, 1);
    EXPECT_EQ(recorder->received, before + 1) << "the AI unit's orders are untouched";
    EXPECT_EQ(player->orders.back().command, CmdInfo::kLandAndTakeoff);
    // The landing parameter 3.7 is cut to 3, in the same way as for a plain landing.
    EXPECT_EQ(player->orders.back().flags, 3);
    EXPECT_EQ(player->orders.back().points.size(), 1u);
}

TEST_F(OrderTest, TakeOffAndCargoAndTheImportantFlag) {
    PhysicsManager* physics = PhysicsManager::Get();
    MissionUtility::TakeOff(unit);
    EXPECT_EQ(Last().command, CmdInfo::kTakeoff);
    EXPECT_TRUE(physics->GetImportantFlag(Object(unit)));
    MissionUtility::SetQueueFlag(true);
    // The flag is still set from the take-off, so this shows that a queued stopping order does not
    // clear it. The same call unqueued does so below.
    MissionUtility::Cargo(unit);
    EXPECT_EQ(Last().command, CmdInfo::kCargo);
    EXPECT_TRUE(physics->GetImportantFlag(Object(unit))) << "a queued cargo order leaves the flag";
    MissionUtility::SetQueueFlag(false);
    MissionUtility::Cargo(unit);
    EXPECT_FALSE(physics->GetImportantFlag(Object(unit)));
}

TEST_F(OrderTest, CargoQueriesTakeTheirHandlesInOrder) {
    const int carrier = Unit("tank", {10, 0, 0});
    const int cargo = Unit("tank", {20, 0, 0});
    auto* record = new (true) CargoData(Object(carrier));
    Object(carrier)->AttachUserData(record);
    // As with the recorder, the unit keeps its own reference, so the record can still be read
    // after RemoveCargo.
    record->Release();
    // Only the last argument, the cargo's handle, matters for these checks.
    record->Add(1, 2, 3, cargo);
    // The cargo comes first and the carrier second; the swapped call below would also succeed if
    // the two were mixed up.
    EXPECT_TRUE(MissionUtility::IsLoaded(cargo, carrier));
    EXPECT_FALSE(MissionUtility::IsLoaded(carrier, cargo)) << "the cargo carries nothing";
    EXPECT_FALSE(MissionUtility::IsLoaded(cargo, 99999));
    MissionUtility::RemoveCargo(carrier);
    EXPECT_FALSE(MissionUtility::IsLoaded(cargo, carrier));
    EXPECT_EQ(record->GetCount(), 0);

    PhysicsManager* physics = PhysicsManager::Get();
    // IsDropped looks only at this flag, so setting it by hand stands for being carried, without a
    // real carrier.
    physics->SetFrozenFlag(Object(cargo), true);
    EXPECT_FALSE(MissionUtility::IsDropped(cargo)) << "hung under a carrier";
    physics->SetFrozenFlag(Object(cargo), false);
    EXPECT_TRUE(MissionUtility::IsDropped(cargo));
    EXPECT_FALSE(MissionUtility::IsDropped(99999));
    // A tank has no carrier physics: nothing is hung under it.
    MissionUtility::CarrierAddCargo(carrier, "buggy", cargo, "buggy", true);
    // Attaching is refused before the part names are looked up, so the cargo's frozen flag stays
    // clear.
    EXPECT_TRUE(MissionUtility::IsDropped(cargo));
    EXPECT_FALSE(MissionUtility::IsLanded(carrier));
}
