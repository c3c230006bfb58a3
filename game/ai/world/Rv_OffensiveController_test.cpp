/*
 * Drives offensive and flight controllers frame by frame in a simulated world and checks the
 * states they reach. The tests place units by hand, push gameSimWorld->simTime forward to make
 * timers run out, and then call Step so that the controller can react. Several tests run a table
 * of cases in the same world, so a case has to take its units out of play before the next one
 * starts.
 */
#include "engine/core/KedoRand.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/AiUnitFixture_test.h"
#include "game/ai/world/LandingController.h"
#include "game/ai/world/Rv_FlightController.h"
#include "game/ai/world/Rv_OffensiveController.h"

namespace {

using aiunittest::AiUnitTest;
using aiunittest::Drain;

class OffensiveTest : public AiUnitTest {
protected:
    // An armed unit driven by an offensive controller (the fixture's plain one is replaced).
    Rv_OffensiveController* Offensive(GameObject* u) {
        // The unit holds its own reference once the controller is attached, so the creation
        // reference is given up here and the returned pointer lives only as long as the unit keeps
        // it.
        auto* c = new (true) Rv_OffensiveController(u, 1);
        u->AttachUserData(c);
        c->Release();
        Weapon(u, 0);
        return c;
    }
    void Step(Rv_Controller* c, int n = 1) {
        for (int i = 0; i < n; ++i) {
            // The clock moves after the update, so the first update sees the present time and the
            // second sees it a sixtieth of a second later.
            c->Update(1.0f / 60.0f);
            gameSimWorld->simTime += 1.0f / 60.0f;
        }
    }
    // The caller receives the creation reference and must release the path, as the tests do at the
    // end of each case.
    static Path* Line(const KedoVector3& a, const KedoVector3& b) {
        auto* path = new (true) Path(0u, 0, 0, 0, 0.0f);
        PathPoint p;
        p.position = a;
        path->Append(p);
        p.position = b;
        path->Append(p);
        return path;
    }
};

// The path runs along z = 0, so a unit's z is its distance from it: 50 passes the patrol range of
// 100, while 150 and 120 fail. In the last case both units are on the path and only the 900
// between them prevents the fight.
TEST_F(OffensiveTest, APatrolEngagesOnlyNearItsPathWithinEngageRangeAndResumesAtTheClosestPoint) {
    struct Case {
        const char* what;
        KedoVector3 unit, enemy;
        bool engages;
    } cases[] = {
        {"both near the path", {0, 0, 0}, {300, 0, 50}, true},
        {"the enemy strays from it", {0, 0, 0}, {300, 0, 150}, false},
        {"the unit strays from it", {0, 0, 120}, {300, 0, 0}, false},
        {"beyond the engage range", {0, 0, 0}, {900, 0, 0}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        gResetAlliances();
        GameObject* u = Unit(1, k.unit);
        Rv_OffensiveController* c = Offensive(u);
        c->SetPatrolRange(100.0f);
        Path* path = Line({-100, 0, 0}, {1000, 0, 0});
        c->SetCommand(Order(CmdInfo::kPatrol, 0, path));
        Step(c, 2);
        ASSERT_EQ(c->GetState(), Rv_Controller::PATROL);
        GameObject* enemy = Unit(2, k.enemy);
        // Puts the unit back so that the distances of the case hold whatever the first steps did.
        u->SetPosition(k.unit);
        // The pause is 1.5 s plus a random part of up to 1 s, so 2.5 s covers every draw.
        gameSimWorld->simTime += 2.5f; // past the next search
        Step(c, 2);
        EXPECT_EQ(c->GetState() == Rv_Controller::SUBATTACK, k.engages);
        if (k.engages) {
            EXPECT_EQ(c->subCommand, Rv_Controller::PATROL);
            // The enemy leaves the path: once the anchors are taken again the patrol resumes, at
            // the path point closest to the unit.
            enemy->SetPosition(KedoVector3(300.0f, 0.0f, 400.0f));
            // Anchors last one second at most, so after 1.1 s the enemy is measured afresh: 400
            // from the path against a range of 100.
            gameSimWorld->simTime += 1.1f;
            Step(c, 2);
            EXPECT_EQ(c->GetState(), Rv_Controller::PATROL);
            EXPECT_EQ(c->subCommand, 0);
            EXPECT_NE(c->flagWord & CmdInfo::kJoinClosest, 0);
        }
        // The units are not destroyed here; leaving their teams keeps them from being chosen as
        // enemies in the next case.
        enemy->SetTeam(0);
        u->SetTeam(0);
        path->Release();
    }
}

TEST_F(OffensiveTest, AFightingUnitTurnsOnAPlayerWhoHitItWithinTheLastSecond) {
    struct Case {
        float ago; // since the player's hit
        bool turns;
    } cases[] = {{0.5f, true}, {1.2f, false}};
    for (const Case& k : cases) {
        gResetAlliances();
        GameObject* u = Unit(1, {0, 0, 0});
        Rv_OffensiveController* c = Offensive(u);
        GameObject* computer = Unit(2, {0, 0, 100});
        Step(c, 3);
        ASSERT_EQ(c->GetState(), Rv_Controller::SUBATTACK);
        ASSERT_EQ(c->GetEnemy(), computer);
        // The player stands farther off than the present target, and a fighting unit does not
        // search, so only the shot can cause the switch.
        GameObject* player = Unit(2, {0, 0, 300});
        player->SetPlayerIndex(0);
        gSetShotData(u, player, nullptr, 10.0f);
        // The first update after this sees the hit exactly this old.
        gameSimWorld->simTime += k.ago;
        Step(c, 2);
        EXPECT_EQ(c->GetEnemy() == player, k.turns) << k.ago;
        EXPECT_EQ(c->targetHandle == int(player->GetSeqNo()), k.turns);
        EXPECT_EQ(c->GetState(), Rv_Controller::SUBATTACK);
        computer->SetTeam(0), player->SetTeam(0), u->SetTeam(0);
    }
}

TEST_F(OffensiveTest, WithNobodyInRangeItSearchesAgainAfterOneAndAHalfToTwoAndAHalfSecondsOrWhenHit) {
    for (int seed = 1; seed <= 20; ++seed) {
        gResetAlliances();
        GameObject* u = Unit(1, {0, 0, 0});
        Rv_OffensiveController* c = Offensive(u);
        // Each seed gives another random pause, so the bounds are tried on twenty draws.
        KedoSeed(unsigned(seed));
        const float searched = gameSimWorld->simTime + 1.0f / 60.0f; // the second update searches
        Step(c, 2);
        ASSERT_EQ(c->GetState(), Rv_Controller::WAIT);
        EXPECT_GE(c->GetNextSearchTime(), searched + 1.5f - 1e-4f);
        EXPECT_LT(c->GetNextSearchTime(), searched + 2.5f + 1e-4f);
        u->SetTeam(0);
    }
    GameObject* u = Unit(1, {0, 0, 0});
    Rv_OffensiveController* c = Offensive(u);
    Step(c, 2);
    // The enemy appears after the empty search, so it must go unnoticed until the timer runs out.
    GameObject* enemy = Unit(2, {0, 0, 200});
    const float next = c->GetNextSearchTime();
    while (gameSimWorld->simTime + 0.05f < next) {
        Step(c);
        ASSERT_EQ(c->GetState(), Rv_Controller::WAIT);
    }
    // The loop stops with at most 0.05 s left, about three frames; six steps pass that and leave
    // updates for the search and the change of state.
    Step(c, 6);
    EXPECT_EQ(c->GetState(), Rv_Controller::SUBATTACK);
    // Hit by an enemy, it looks at once.
    GameObject* v = Unit(1, {0, 0, 500});
    Rv_OffensiveController* d = Offensive(v);
    enemy->SetPosition(KedoVector3(0.0f, 0.0f, 1500.0f)); // out of everyone's range
    Step(d, 2);
    ASSERT_EQ(d->GetState(), Rv_Controller::WAIT);
    enemy->SetPosition(KedoVector3(0.0f, 0.0f, 700.0f));
    gSetShotData(v, enemy, nullptr, 5.0f);
    Step(d, 2);
    EXPECT_EQ(d->GetState(), Rv_Controller::SUBATTACK);
    // A successful search leaves the timer alone, so a time still ahead shows that the hit, not
    // the timer, started this search.
    EXPECT_LT(gameSimWorld->simTime, d->GetNextSearchTime());
}

// These three states are not among those DoSubTask accepts, so it returns before any search.
TEST_F(OffensiveTest, NoFightOfItsOwnStartsWhileAnOrderedStateRuns) {
    struct Case {
        int code;
        Rv_Controller::State state;
    } cases[] = {{CmdInfo::kFollow, Rv_Controller::FOLLOW},
                 {CmdInfo::kAttackTarget, Rv_Controller::ATTACK},
                 {CmdInfo::kStop, Rv_Controller::STOP}};
    for (const Case& k : cases) {
        gResetAlliances();
        GameObject* u = Unit(1, {0, 0, 0});
        Rv_OffensiveController* c = Offensive(u);
        GameObject* friendUnit = Unit(1, {0, 0, -400});
        GameObject* enemy = Unit(2, {0, 0, 200});
        Path* path = Line({0, 0, -300}, {0, 0, -600});
        const int target = k.code == CmdInfo::kFollow         ? int(friendUnit->GetSeqNo())
                           : k.code == CmdInfo::kAttackTarget ? int(enemy->GetSeqNo())
                                                              : 0;
        c->SetCommand(Order(k.code, target, k.code == CmdInfo::kStop ? path : nullptr));
        // Half a second is enough to show this, since a new controller's first search is already
        // due.
        for (int i = 0; i < 30; ++i) {
            Step(c);
            ASSERT_EQ(c->GetState(), k.state) << i;
            ASSERT_FALSE(c->ExecutingSubCommand());
        }
        enemy->SetTeam(0), friendUnit->SetTeam(0), u->SetTeam(0);
        path->Release();
    }
}

// A landing that the test steps: running until told otherwise.
class HeldLanding : public LandingController {
public:
    // The result tells the flight controller whether to go on, so a test ends the manoeuvre by
    // clearing running.
    bool Update() override { return running; }
    void TakeOff() override { tookOff = true; }
    bool running = true;
    bool tookOff = false;
};

TEST_F(OffensiveTest, AFlyerWaitsLandedWhenItsLandingSetsItDownAndHoveringOtherwise) {
    struct Case {
        int deploy;   // the physics' deploy state when the landing reports
        bool running; // whether the landing controller still runs
        Rv_Controller::State after;
    } cases[] = {{2, true, Rv_Controller::WAIT_LANDED}, {0, false, Rv_Controller::WAIT}};
    for (const Case& k : cases) {
        GameObject* u = Unit(1, {0, 30, 0});
        auto* c = new (true) Rv_FlightController(u, nullptr);
        u->AttachUserData(c);
        c->Release();
        MessagePort& physics = PhysicsPort(u);
        c->SetCommand(Order(CmdInfo::kLand, 0, nullptr, 50));
        Step(c);
        ASSERT_EQ(c->GetState(), Rv_Controller::LAND);
        auto* landing = new (true) HeldLanding;
        c->SetLandingController(landing);
        // The controller's reference keeps the landing alive from here; once the landing has ended
        // the controller drops it, so the pointer is not used after that.
        landing->Release();
        Step(c, 3);
        EXPECT_EQ(c->GetState(), Rv_Controller::LAND); // still descending
        EXPECT_TRUE(c->IsCurCmd("Land"));
        landing->running = k.running;
        PhysicsOf(u)->deployState = k.deploy;
        Step(c, 2);
        EXPECT_EQ(c->GetState(), k.after);
        EXPECT_FALSE(c->IsCurCmd("Land"));
        EXPECT_EQ(c->GetLandingController(), nullptr);
        // Empties the port first, so that the nine messages counted below come from a single
        // update.
        Drain(physics);
        Step(c);
        const auto messages = Drain(physics);
        ASSERT_EQ(messages.size(), 9u);
        // The eighth message carries 1 for a landed unit and 0 for a hovering one.
        EXPECT_EQ(messages[7], aiunittest::Message(8, k.after == Rv_Controller::WAIT_LANDED ? 1 : 0));
    }
    // Taking off through the landing controller it was handed.
    GameObject* u = Unit(1, {0, 0, 0});
    auto* c = new (true) Rv_FlightController(u, nullptr);
    u->AttachUserData(c);
    c->Release();
    auto* landing = new (true) HeldLanding;
    c->SetLandingController(landing);
    landing->Release();
    c->SetCommand(Order(CmdInfo::kTakeoff));
    Step(c, 2);
    EXPECT_TRUE(landing->tookOff);
    EXPECT_EQ(c->GetState(), Rv_Controller::TAKEOFF);
    // TAKEOFF lasts while the landing controller reports that it is running; after that the flyer
    // waits in the air.
    landing->running = false;
    Step(c, 2);
    EXPECT_EQ(c->GetState(), Rv_Controller::WAIT);
    EXPECT_FALSE(c->IsCurCmd("Takeoff"));
}

} // namespace
