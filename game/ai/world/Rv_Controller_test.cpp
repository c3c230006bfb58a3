/*
 * Drives a unit's controller one update at a time and checks what comes out: its state, its
 * current command, the orders left in its port and the messages sent to physics, weapons and other
 * ports. The fixture's queue switch decides whether SetCommand appends an order or replaces what
 * is waiting, so tests set it before posting. An order is posted first and takes effect in a later
 * Tick. Draining a port also empties it, so a test that looks at one update drains the earlier
 * messages first.
 */
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/AiUnitFixture_test.h"
#include "game/ai/world/tasks/Rv_Task.h"
#include "game/ai/world/tasks/SitFireTask.h"
#include "game/app/EventTrace.h"
#include "game/app/Team.h"

#include <cstdio>
#include <string>

namespace {

using aiunittest::AiUnitTest;
using aiunittest::Drain;
using aiunittest::Message;
using State = Rv_Controller::State;

// The caller owns the returned path's single reference and must release it; orders that carry the
// path add references of their own.
Path* OnePointPath(const KedoVector3& p) {
    auto* path = new (true) Path(0u, 0, 0, 0, 0.0f);
    PathPoint point;
    point.position = p;
    path->Append(point);
    return path;
}

// Port values are compared in packed form, so an expected float has to go through the same
// conversion as a sent one.
MessagePort::Value F(float v) {
    return MessagePort::FromFloat(v);
}

class UnitControllerTest : public AiUnitTest {};

TEST_F(UnitControllerTest, AnOrderWithoutTheQueueSwitchReplacesEverythingAndIsTakenAtTheNextUpdate) {
    GameObject* u = Unit(1, {0, 0, 0});
    Rv_Controller* c = Ctrl(u);
    Path* path = OnePointPath({0, 0, 50});
    queue = true;
    c->SetCommand(Order(CmdInfo::kStop, 0, path, 1));
    c->SetCommand(Order(CmdInfo::kWait));
    Tick(u, 5);
    // The stop order's task never ends, so the queued wait stays queued.
    EXPECT_EQ(c->GetState(), Rv_Controller::STOP);
    // Two orders were posted and the stop order was taken, which leaves one.
    EXPECT_EQ(c->GetPort().GetCount(), 1);
    queue = false;
    // With the switch off, the patrol order pushes out the queued wait and the next wait pushes
    // out the patrol order, so the port holds one order instead of three.
    c->SetCommand(Order(CmdInfo::kPatrol));
    c->SetCommand(Order(CmdInfo::kWait));
    EXPECT_EQ(c->GetPort().GetCount(), 1);
    // One update is enough to break off the stop task, although that task would never end by
    // itself.
    Tick(u);
    EXPECT_EQ(c->GetState(), Rv_Controller::WAIT);
    EXPECT_EQ(c->GetCurrentCommand().command, CmdInfo::kWait);
    EXPECT_EQ(c->GetPort().GetCount(), 0);
    path->Release();
}

TEST_F(UnitControllerTest, QueuedOrdersRunOneAfterAnotherAsEachTaskEnds) {
    GameObject* u = Unit(1, {0, 0, 0});
    Rv_Controller* c = Ctrl(u);
    queue = true;
    c->SetCommand(Order(CmdInfo::kAttackTarget, 4242)); // a target that is not there
    c->SetCommand(Order(CmdInfo::kCargo, 0));
    c->SetCommand(Order(CmdInfo::kWait));
    // The attack finds no target in the update that took it and is seen done in the next, which
    // asks for WAIT; the update after that enters WAIT and takes the cargo order at once. The cargo
    // order has no task, so the wait behind it is taken one update later.
    const State expected[] = {Rv_Controller::ATTACK, Rv_Controller::ATTACK, Rv_Controller::CARGO,
                              Rv_Controller::WAIT, Rv_Controller::WAIT};
    // Checking after each single update pins down how many updates every change takes, not just
    // the order of the states.
    for (State s : expected) {
        Tick(u);
        EXPECT_EQ(c->GetState(), s);
    }
    // WAIT is also entered when a task ends without a successor, so the state alone does not prove
    // that the wait order was taken.
    EXPECT_EQ(c->GetCurrentCommand().command, CmdInfo::kWait);
    EXPECT_EQ(c->GetPort().GetCount(), 0);
}

TEST_F(UnitControllerTest, TheTwentyNinthQueuedOrderIsLostWithItsPathReference) {
    GameObject* u = Unit(1, {0, 0, 0});
    Rv_Controller* c = Ctrl(u);
    Path* path = OnePointPath({0, 0, 10});
    queue = true;
    // The port holds 28 orders, so the last of these 29 is refused.
    for (int i = 0; i < 29; ++i) c->SetCommand(Order(CmdInfo::kGoto, 0, path, 0));
    EXPECT_EQ(c->GetPort().GetCount(), 28);
    // One reference is the test's own and 28 belong to the queued orders; a refused order that
    // kept its reference would make it 30.
    EXPECT_EQ(path->GetRefCount(), 1 + 28);
    // Flushing has to give back the references of orders that were never carried out.
    c->GetPort().Flush();
    EXPECT_EQ(path->GetRefCount(), 1);
    path->Release();
}

TEST_F(UnitControllerTest, AnOrderOfCodeZeroBlocksTheQueueUntilForced) {
    GameObject* u = Unit(1, {0, 0, 0});
    Rv_Controller* c = Ctrl(u);
    c->QueueCommand(Order(CmdInfo::kNoCommand));
    c->QueueCommand(Order(CmdInfo::kStop));
    // The order of code zero stays at the head and is not taken, so the stop order behind it waits
    // too and the unit remains in WAIT.
    Tick(u, 3);
    EXPECT_EQ(c->GetPort().GetCount(), 2);
    EXPECT_EQ(c->GetState(), Rv_Controller::WAIT);
    EXPECT_FALSE(c->IsExecutingPriorityTask());
    // The priority mark is set by the forcing itself, before any update has run.
    c->ForceCommand(Order(CmdInfo::kNoCommand));
    EXPECT_TRUE(c->IsExecutingPriorityTask());
    Tick(u);
    EXPECT_EQ(c->GetState(), Rv_Controller::NO_STATE);
    // Neither the earlier order of code zero nor the stop order behind it survives the forced one.
    EXPECT_EQ(c->GetPort().GetCount(), 0);
}

TEST_F(UnitControllerTest, LandAndTakeOffAndUnknownCodesLeaveTheUnitStatelessWithTriggersReleased) {
    for (int code : {int(CmdInfo::kLandAndTakeoff), 14, 1000, -3}) {
        SCOPED_TRACE(code);
        GameObject* u = Unit(1, {0, 0, 0});
        Rv_Controller* c = Ctrl(u);
        MessagePort& port = PhysicsPort(u);
        Path* path = OnePointPath({-50, 0, 0});
        c->SetCommand(Order(CmdInfo::kStop, 0, path, 1)); // fires its primary
        Tick(u);
        ASSERT_EQ(c->GetState(), Rv_Controller::STOP);
        // The fifth message of an update carries the primary trigger, here pressed by the stop
        // order. This is the baseline for the release checked below.
        EXPECT_EQ(Drain(port)[4], Message(5, 1));
        auto* physics = PhysicsOf(u);
        // Distinct values make it visible that a unit without a state sends its previous controls
        // again instead of zeroes.
        physics->last[0] = 0.5f, physics->last[3] = -0.25f; // its last controls
        c->SetCommand(Order(code));
        Tick(u);
        EXPECT_EQ(c->GetState(), Rv_Controller::NO_STATE);
        EXPECT_FALSE(c->IsCurCmd(""));
        // The messages of the update that changed the state are thrown away, so that the next Tick
        // shows a full update spent without one.
        Drain(port);
        Tick(u);
        const std::vector<Message> sent = Drain(port);
        ASSERT_EQ(sent.size(), 9u);
        EXPECT_EQ(sent[0], Message(0, F(0.5f)));
        EXPECT_EQ(sent[3], Message(3, F(-0.25f)));
        // The primary trigger was 1 under the stop order and must not stay pressed once the state
        // is gone.
        EXPECT_EQ(sent[4], Message(5, 0));
        EXPECT_EQ(sent[5], Message(6, 0));
        path->Release();
    }
}

TEST_F(UnitControllerTest, AGotoThatFiresKeepsFiringInTheWaitThatFollowsUntilTheNextOrder) {
    GameObject* u = Unit(1, {0, 0, 0});
    Rv_Controller* c = Ctrl(u);
    MessagePort& port = PhysicsPort(u);
    // There is no path to follow, so the goto ends by itself and the unit drops into WAIT without
    // a new order.
    c->SetCommand(Order(CmdInfo::kGoto, 0, nullptr, CmdInfo::kPrimaryOn));
    // The four updates reach from the goto into the wait after it, and the trigger has to be
    // pressed in all of them.
    for (int i = 0; i < 4; ++i) {
        Tick(u);
        EXPECT_EQ(Drain(port)[4], Message(5, 1)) << i;
    }
    EXPECT_EQ(c->GetState(), Rv_Controller::WAIT);
    // Unlike the WAIT entered above, this one comes from an order, and that order does not ask for
    // fire.
    c->SetCommand(Order(CmdInfo::kWait));
    Tick(u);
    EXPECT_EQ(Drain(port)[4], Message(5, 0));
}

TEST_F(UnitControllerTest, IsCurCmdNamesTheCurrentOrTheWaitingOrder) {
    // Upper-case and lower-case spellings of a name are both accepted as a match.
    struct Case {
        int code;
        const char* name;
        bool current;
    } cases[] = {
        {CmdInfo::kCargo, "Cargo", true},
        {CmdInfo::kGarbage, "GARBAGE", true},
        {CmdInfo::kAttackTarget, "attacktarget", true},
        {CmdInfo::kCargo, "Garbage", false},
        {CmdInfo::kLandAndTakeoff, "", false},
        {CmdInfo::kStop, "Wait", false},
    };
    GameObject* u = Unit(1, {0, 0, 0});
    Rv_Controller* ctrl = Ctrl(u);
    // No update runs inside this loop, so the answer comes from the order still waiting in the
    // port, which the next pass replaces.
    for (const Case& c : cases) {
        ctrl->SetCommand(Order(c.code));
        EXPECT_EQ(ctrl->IsCurCmd(c.name), c.current) << c.name;
    }
    // The order being carried out; a queued one behind a busy order is not about to be taken.
    Path* path = OnePointPath({0, 0, 50});
    ctrl->SetCommand(Order(CmdInfo::kStop, 0, path, 0));
    // The stop order must be taken and its task under way before the cargo order is queued behind
    // it.
    Tick(u, 2);
    queue = true;
    ctrl->SetCommand(Order(CmdInfo::kCargo));
    EXPECT_TRUE(ctrl->IsCurCmd("Stop"));
    EXPECT_FALSE(ctrl->IsCurCmd("Cargo"));
    path->Release();
}

TEST_F(UnitControllerTest, EachTakenOrderIsTraced) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EventTrace::SetOutput(file);
    GameObject* u = Unit(1, {0, 0, 0});
    Ctrl(u)->SetCommand(Order(CmdInfo::kCargo));
    Tick(u);
    Ctrl(u)->SetCommand(Order(CmdInfo::kLandAndTakeoff));
    Tick(u);
    // Tracing is detached before the file is closed, since a later trace would otherwise write to
    // a closed stream.
    EventTrace::SetOutput(nullptr);
    std::rewind(file);
    std::string text;
    for (int ch; (ch = std::fgetc(file)) != EOF;) text += char(ch);
    std::fclose(file);
    const std::string seq = std::to_string(u->GetSeqNo());
    // The line feed is part of the search text, so a longer code that merely starts with these
    // digits does not match.
    EXPECT_NE(text.find("order " + seq + " 12\n"), std::string::npos) << text;
    EXPECT_NE(text.find("order " + seq + " 11\n"), std::string::npos) << text;
}

TEST_F(UnitControllerTest, EachPortKindGetsItsMessagesAndAHeroesWeaponsNoTriggers) {
    for (bool hero : {false, true}) {
        SCOPED_TRACE(hero);
        // The class checksum in the last argument is the one difference between the two passes;
        // everything else is set up alike.
        GameObject* u = Unit(1, {0, 0, 0}, 1.0f, hero ? CalcLowerCRC("VaelPhysics", 0) : 0u);
        GameObject* enemy = Unit(2, {0, 0, 20});
        Rv_Controller* c = Ctrl(u);
        MessagePort& physics = PhysicsPort(u);
        WeaponPhysics* gun = Weapon(u, 0);
        // These three ports live for one pass of the loop, so the controller must have let go of
        // them before the pass ends.
        MessagePort turret(nullptr, nullptr, PORT_TURRET, 28);
        MessagePort other(nullptr, nullptr, PORT_CONTROLLER, 28);
        MessagePort fourth(nullptr, nullptr, PORT_TYPE(4), 28);
        c->SetOutputPort(&turret, 900);
        c->SetOutputPort(&other, 901);
        c->SetOutputPort(&fourth, 902);
        Tick(u, 2); // the sit task finds the enemy and fires at it
        // What the first two updates sent is discarded, so the counts below belong to the third
        // update alone.
        Drain(physics), Drain(gun->GetInputPort()), Drain(turret), Drain(other), Drain(fourth);
        PhysicsOf(u)->last[1] = 0.75f; // a sitting unit stops strafing
        PhysicsOf(u)->last[2] = 0.8f;  // and eases its pitch
        Tick(u);
        ASSERT_EQ(c->GetTarget(), enemy);
        // Message 13 carries the target as a pointer value, and 0 when there is no target.
        const MessagePort::Value e = reinterpret_cast<MessagePort::Value>(enemy);
        const std::vector<Message> p = Drain(physics);
        ASSERT_EQ(p.size(), 9u);
        EXPECT_EQ(p[1], Message(1, F(0.0f)));
        // The pitch is scaled by 0.75 per update rather than cut off: 0.8 becomes 0.6.
        EXPECT_EQ(p[2], Message(2, F(0.8f * 0.75f)));
        EXPECT_EQ(p[4], Message(5, 1));
        EXPECT_EQ(p[7], Message(8, 0));
        EXPECT_EQ(p[8], Message(13, e));
        const std::vector<Message> w = Drain(gun->GetInputPort());
        // An ordinary weapon gets three trigger messages followed by 13 and 14, a hero's weapon
        // just the last two.
        ASSERT_EQ(w.size(), hero ? 2u : 5u);
        if (!hero) {
            EXPECT_EQ(w[0], Message(5, 1));
        }
        // Counting from the back finds the target message in both cases, whether or not triggers
        // precede it.
        EXPECT_EQ(w[w.size() - 2], Message(13, e));
        EXPECT_EQ(w.back().first, 14u);
        EXPECT_EQ(Drain(turret), (std::vector<Message>{{8, 1}, {13, e}}));
        EXPECT_EQ(Drain(other), (std::vector<Message>{{13, e}}));
        EXPECT_EQ(Drain(fourth), (std::vector<Message>{{1, F(0.0f)}}));
        // Killing the controller releases the triggers and the target on the ports checked here
        // and then detaches all outputs.
        c->Kill();
        EXPECT_EQ(Drain(turret), (std::vector<Message>{{8, 0}, {13, 0}}));
        EXPECT_EQ(Drain(other), (std::vector<Message>{{13, 0}}));
        const std::vector<Message> released = Drain(gun->GetInputPort());
        const std::vector<Message> expected =
            hero ? std::vector<Message>{{13, 0}} : std::vector<Message>{{5, 0}, {6, 0}, {7, 0}, {13, 0}};
        EXPECT_EQ(released, expected);
        EXPECT_EQ(c->GetOutputCount(), 0);
    }
}

TEST_F(UnitControllerTest, TheFirstUpdateSizesTheUnitAndFindsItsWeaponsByTriggerGroup) {
    // The limits belong to the smaller size: 2.0 still gives 1 and 2.1 gives 2, 8.0 still gives 2
    // and 8.1 gives 4.
    struct Case {
        float radius;
        int footprint;
    } cases[] = {{0.5f, 1}, {2.0f, 1}, {2.1f, 2}, {8.0f, 2}, {8.1f, 4}, {30.0f, 4}};
    for (const Case& c : cases) {
        GameObject* u = Unit(1, {0, 0, 0}, c.radius);
        Tick(u);
        EXPECT_EQ(Ctrl(u)->footprint, c.footprint) << c.radius;
    }
    GameObject* u = Unit(1, {0, 0, 0});
    // The weapons are added in reverse group order, so a lookup that went by position would pick
    // the wrong ones.
    WeaponPhysics* special = Weapon(u, 2);
    WeaponPhysics* secondary = Weapon(u, 1);
    WeaponPhysics* primary = Weapon(u, 0);
    // A second weapon of group 0 must not displace the one found first.
    Weapon(u, 0);
    (void)special;
    Tick(u);
    // The controller keeps the weapon's game object, not its physics, hence the comparison with
    // the owner.
    EXPECT_EQ(Ctrl(u)->primaryWeapon, primary->GetOwner());
    EXPECT_EQ(Ctrl(u)->secondaryWeapon, secondary->GetOwner());
}

TEST_F(UnitControllerTest, ATeamBroadcastForcesTheOrderOnEveryMemberWithAControllerAndSkipsTheRest) {
    GameObject* a = Unit(1, {0, 0, 0});
    GameObject* b = Unit(1, {10, 0, 0});
    GameObject* bare = Make("bare", {20, 0, 0}); // no controller at all
    auto* team = new (true) Team("broadcast_team");
    auto* tc = new (true) TeamController(team);
    team->AttachUserData(tc);
    // From here on the team keeps its controller alive; tc is still used below.
    tc->Release();
    gameSimWorld->GetTeamControllerManager()->AddTeam(team);
    // The member without a controller stands in the middle, so a broadcast that stopped there
    // would miss b.
    for (GameObject* m : {a, bare, b}) team->AddMember(m);
    queue = true; // a broadcast forces whatever the scripts' switch says
    // This order is still waiting when the broadcast arrives and must be gone afterwards, as the
    // empty port shows.
    Ctrl(a)->SetCommand(Order(CmdInfo::kWait));
    BroadcastStopCommand(tc);
    Tick(a), Tick(b);
    for (GameObject* m : {a, b}) {
        EXPECT_EQ(Ctrl(m)->GetState(), Rv_Controller::STOP);
        EXPECT_EQ(Ctrl(m)->GetPort().GetCount(), 0);
    }
    BroadcastCommand(tc, Order(CmdInfo::kWait));
    Tick(a), Tick(b);
    EXPECT_EQ(Ctrl(a)->GetState(), Rv_Controller::WAIT);
    EXPECT_EQ(Ctrl(b)->GetState(), Rv_Controller::WAIT);
    BroadcastCommand(nullptr, Order(CmdInfo::kWait)); // no team: nothing happens
    team->Release();
}

} // namespace
