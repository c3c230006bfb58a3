/*
 * These tests run the attack task against scripted positions and a clock moved by hand, and check
 * the sub-state, steering, throttle and triggers that result. Some give the unit's controller an
 * order and tick it, so the controller makes the task; the others build the task directly and call
 * Execute themselves. In the direct form the first Execute passes the start state,
 * DetermineNextPattern picks the list entry, and the second Execute enters it. A change of
 * sub-state is first asked for and then taken in a later update, so many tests look at the next
 * sub-state. The ring counter and the weapon's hittable flag are shared, so tests set them before
 * use.
 */
#include "engine/core/KedoRand.h"
#include "game/ai/AiGridFixture_test.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/AiUnitFixture_test.h"
#include "game/ai/world/Rv_OffensiveController.h"
#include "game/ai/world/Rv_StationaryController.h"
#include "game/ai/world/tasks/Rv_AttackTask.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

using aiunittest::AiUnitTest;
using aiunittest::TestWeaponClass;

// Wraps the unit fixture with what the attack tests share: an armed unit, access to its running
// attack task, and distances on the ground plane that ignore height.
class AttackTest : public AiUnitTest {
protected:
    // An armed unit whose weapon reaches the given range.
    GameObject* Armed(int team, const KedoVector3& p, float range = 400.0f, float radius = 1.0f,
                      unsigned int also = 0) {
        GameObject* u = Unit(team, p, radius, also);
        Weapon(u, 0);
        Ctrl(u)->firingRange = range;
        return u;
    }
    // The cast is unchecked, so it holds only while the controller's current task is an attack
    // task, as it is under an attack order.
    static Rv_AttackTask* TaskOf(GameObject* u) { return static_cast<Rv_AttackTask*>(Ctrl(u)->GetTask()); }
    static float Flat(const KedoVector3& a, const KedoVector3& b) { return std::sqrt(gDistSqXZ(a, b)); }
};

TEST_F(AttackTest, PatternsRunInClassOrderCyclicallyEachWithItsDuration) {
    GameObject* u = Armed(1, {0, 0, 0});
    GameObject* enemy = Unit(2, {0, 0, 50});
    // An entry of -1 is a legal list member: it asks for no new sub-state but still takes its turn
    // and its 3 s.
    const AttackPatternDesc list[] = {{TASK_SHOOT, 5.0f, 0}, {TASK_ENCIRCLE, 10.0f, 0}, {-1, 3.0f, 0}};
    auto* task = new (true) Rv_AttackTask(Ctrl(u), list, 3, enemy, nullptr);
    gameSimWorld->simTime = 20.0f;
    struct Step {
        int next;
        float deadline;
    } steps[] = {{TASK_SHOOT, 25.0f}, {TASK_ENCIRCLE, 30.0f}, {-1, 23.0f}, {TASK_SHOOT, 25.0f}};
    // The clock stays at 20 s throughout, which shows that a deadline counts from the current time
    // and not from the previous deadline: the second entry gives 20 + 10 = 30, not 25 + 10. The
    // fourth step wraps round to the first entry.
    for (const Step& s : steps) {
        task->DetermineNextPattern();
        EXPECT_EQ(task->GetNextSubState(), s.next);
        EXPECT_FLOAT_EQ(task->GetPatternDeadline(), s.deadline);
    }
    task->Release();
    // The default list: one strafing run with no time limit.
    EXPECT_EQ(Ctrl(u)->patternCount, 1);
    EXPECT_EQ(Ctrl(u)->patterns[0].subState, TASK_KAMIKAZE);
    auto* single = new (true) Rv_AttackTask(Ctrl(u), Ctrl(u)->patterns, 1, enemy, nullptr);
    single->DetermineNextPattern();
    EXPECT_EQ(single->GetNextSubState(), TASK_KAMIKAZE);
    // FLT_MAX stands for no limit, since the simulation time does not reach it and the run is not
    // ended by its deadline.
    EXPECT_EQ(single->GetPatternDeadline(), FLT_MAX);
    single->Release();
    // Without patterns the task has nothing to do.
    auto* none = new (true) Rv_AttackTask(Ctrl(u), list, 0, enemy, nullptr);
    // With a count of 0 one Execute is enough to finish the task, although the list pointer itself
    // is valid.
    none->Execute();
    EXPECT_TRUE(none->Done());
    none->Release();
}

TEST_F(AttackTest, TheUnitApproachesUntilHalfItsEngageRangeAndOnTargetThenRunsAndReturnsWhenFar) {
    GameObject* u = Armed(1, {0, 0, 0}, 1000.0f);
    GameObject* enemy = Unit(2, {0, 0, 500});
    Rv_Controller* c = Ctrl(u);
    c->SetCommand(Order(CmdInfo::kAttackTarget, int(enemy->GetSeqNo())));
    Tick(u, 10);
    ASSERT_EQ(c->GetState(), Rv_Controller::ATTACK);
    EXPECT_EQ(TaskOf(u)->GetSubState(), TASK_GOTO) << "500 m is beyond half the engage range of 800";
    // 390 m is just under the 400 m at which the approach ends, and the weapon is on target, so
    // the pattern may start.
    enemy->SetPosition(KedoVector3(0.0f, 0.0f, 390.0f));
    Tick(u, 3);
    EXPECT_EQ(TaskOf(u)->GetSubState(), TASK_KAMIKAZE);
    // Going back to the approach takes more than leaving it: the pattern starts inside 400 m but
    // is given up only beyond the full 800 m. The gap keeps a unit near one limit from switching
    // to and fro.
    enemy->SetPosition(KedoVector3(0.0f, 0.0f, 820.0f));
    Tick(u, 3);
    EXPECT_EQ(TaskOf(u)->GetSubState(), TASK_GOTO);
    // The target gone, nothing fires in that update and the order ends.
    enemy->SetPosition(KedoVector3(0.0f, 0.0f, 100.0f));
    Tick(u, 5);
    // The first update after the kill must already hold fire and ask for the end of the task; the
    // three further updates let the controller finish the order and fall back to waiting.
    enemy->Kill();
    Tick(u);
    EXPECT_FALSE(c->firePrimary);
    EXPECT_EQ(TaskOf(u)->GetNextSubState(), TASK_DONE);
    Tick(u, 3);
    EXPECT_EQ(c->GetState(), Rv_Controller::WAIT);
}

// At 600 m a mobile unit would still be approaching, as the limit is 400 m. A unit with stationary
// physics could not close that gap, so it must enter its pattern at once.
TEST_F(AttackTest, AUnitThatCannotMoveSkipsTheApproach) {
    GameObject* u = Armed(1, {0, 0, 0}, 1000.0f, 1.0f, CalcLowerCRC("StationaryPhysics", 0));
    GameObject* enemy = Unit(2, {0, 0, 600});
    Ctrl(u)->SetCommand(Order(CmdInfo::kAttackTarget, int(enemy->GetSeqNo())));
    Tick(u, 4);
    EXPECT_EQ(TaskOf(u)->GetSubState(), TASK_KAMIKAZE);
}

// Checks the geometry of one planned run at three altitudes. 15 m still counts as low, because the
// higher course needs more than 15 m.
TEST_F(AttackTest, AStrafingRunPassesBesideTheTargetAndOvershootsByTheUnitsSize) {
    for (float altitude : {0.0f, 15.0f, 20.0f}) {
        // Collision radii 2 and 1: effective half widths 3 and 2.
        GameObject* u = Armed(1, {0, 0, -100}, 1000.0f, 1.0f);
        GameObject* enemy = Unit(2, {0, 0, 0}, 2.0f);
        PhysicsOf(u)->altitude = altitude;
        KedoSeed(unsigned(altitude) + 3);
        auto* task = new (true) Rv_AttackTask(Ctrl(u), Ctrl(u)->patterns, 1, enemy, nullptr);
        task->Execute(); // START
        task->DetermineNextPattern();
        task->Execute(); // enters KAMIKAZE: one run planned
        ASSERT_EQ(task->GetSubState(), TASK_KAMIKAZE);
        // The clock range of a run is twice its k, so half the root of the stored square gives
        // back the k this run was planned with. A new call of GetKamikazeDist might give another
        // value.
        const float k = 0.5f * std::sqrt(task->GetClockRangeSq());
        EXPECT_GE(k, 19.5f - 1e-3f);
        EXPECT_LE(k, 26.0f + 1e-3f);
        const bool high = altitude > 15.0f;
        const KedoVector3 g = task->GetGotoPoint();
        // The pass point lies beside the target at the side offset; the run goes on beyond it.
        const float side = high ? k : 0.5f * k, out = high ? 3.5f * k : k;
        const float along = std::sqrt(side * side + 100.0f * 100.0f); // unit to pass point
        // The goto point lies on the line from the unit through the pass point, so its sideways
        // offset grows in proportion to the length. For k = 20 flown low, along is about 100.5 and
        // the offset is 10 * (1 + 20 / 100.5), about 12 m. The absolute value is taken because the
        // run may pass on either side.
        EXPECT_NEAR(std::fabs(g.x), side * (1.0f + out / along), 0.01f);
        EXPECT_NEAR(Flat(g, KedoVector3(0, 0, -100)), along + out, 0.01f);
        task->Release();
    }
    // Many runs: k always between 19.5 and 26 m.
    GameObject* u = Armed(1, {0, 0, -100});
    GameObject* enemy = Unit(2, {0, 0, 0}, 2.0f);
    auto* task = new (true) Rv_AttackTask(Ctrl(u), Ctrl(u)->patterns, 1, enemy, nullptr);
    task->Execute();
    for (int i = 0; i < 200; ++i) {
        const float k = task->GetKamikazeDist();
        ASSERT_GE(k, 19.5f);
        ASSERT_LE(k, 26.0f);
    }
    task->Release();
}

// The horizontal offset between unit and target is zero here, so it gives no direction to build a
// course from. The goto point must still be finite and lie more than 1 m away from the target.
TEST_F(AttackTest, AStrafingRunRightAboveTheTargetKeepsAFiniteCourse) {
    GameObject* u = Armed(1, {0, 30, 0}, 1000.0f);
    GameObject* enemy = Unit(2, {0, 0, 0}, 2.0f);
    auto* task = new (true) Rv_AttackTask(Ctrl(u), Ctrl(u)->patterns, 1, enemy, nullptr);
    task->Execute();
    task->DetermineNextPattern();
    task->Execute();
    const KedoVector3 g = task->GetGotoPoint();
    EXPECT_TRUE(std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.z));
    EXPECT_GT(Flat(g, KedoVector3(0, 0, 0)), 1.0f);
    task->Release();
}

TEST_F(AttackTest, BombardHoldsJustInsideTheAttackRangeAndPlansAgainOutsideItsBand) {
    GameObject* u = Armed(1, {0, 0, -200}, 100.0f);
    GameObject* enemy = Unit(2, {0, 0, 0});
    const AttackPatternDesc list[] = {{TASK_BOMBARD, -1.0f, 0}};
    auto* task = new (true) Rv_AttackTask(Ctrl(u), list, 1, enemy, nullptr);
    Tick(u); // finds the weapon
    task->Execute();
    task->DetermineNextPattern();
    task->Execute();
    ASSERT_EQ(task->GetSubState(), TASK_BOMBARD);
    // With an attack range of 100 m the stand-off point lies 75 m from the target, so a unit that
    // arrives there has its target in reach.
    EXPECT_NEAR(Flat(task->GetGotoPoint(), KedoVector3(0, 0, 0)), 75.0f, 1e-3f);
    struct Step {
        float z;
        bool replans;
    } steps[] = {{-70.0f, false}, {-51.0f, false}, {-49.0f, true}, {-89.0f, false}, {-91.0f, true}};
    // The distances bracket both edges of the band: the near edge lies between 49 and 51 m, the
    // far edge between 89 and 91 m. Inside the band the unit keeps the point it has, even when it
    // is not at 75 m.
    for (const Step& s : steps) {
        u->SetPosition(KedoVector3(0.0f, 0.0f, s.z));
        gameSimWorld->simTime += 1.5f;
        task->Execute();
        EXPECT_EQ(task->GetNextSubState() == TASK_BOMBARD, s.replans) << s.z;
        // This second Execute takes the request, so that the next step starts without one pending
        // and its result is its own.
        task->Execute(); // a new stand-off point when asked
    }
    task->Release();
}

TEST_F(AttackTest, ABuzzPassTurnsOutboundOncePastTheTargetAndTheNextStartsFourSecondsLater) {
    GameObject* u = Armed(1, {0, 0, -100});
    GameObject* enemy = Unit(2, {0, 0, 0});
    const AttackPatternDesc list[] = {{TASK_BUZZ, -1.0f, 0}};
    auto* task = new (true) Rv_AttackTask(Ctrl(u), list, 1, enemy, nullptr);
    task->Execute();
    task->DetermineNextPattern();
    task->Execute();
    ASSERT_EQ(task->GetSubState(), TASK_BUZZ);
    u->SetPosition(KedoVector3(0.0f, 0.0f, -10.0f));
    task->Execute();
    EXPECT_EQ(task->GetNextSubState(), -1);
    u->SetPosition(KedoVector3(0.0f, 0.0f, 5.0f)); // past the target
    // The four seconds run from the update that sees the unit past the target, not from the start
    // of the pass, so the time is noted just before that update.
    const float passed = gameSimWorld->simTime;
    task->Execute();
    gameSimWorld->simTime = passed + 3.9f;
    task->Execute();
    EXPECT_EQ(task->GetNextSubState(), -1);
    gameSimWorld->simTime = passed + 4.1f;
    task->Execute();
    EXPECT_EQ(task->GetNextSubState(), TASK_BUZZ);
    task->Release();
}

TEST_F(AttackTest, AStationaryUnitConsidersOnlyEnemiesItsPrimaryReaches) {
    GameObject* turret = Unit(1, {0, 0, 0});
    auto* c = new (true) Rv_StationaryController(turret, nullptr);
    turret->AttachUserData(c);
    // The controller is still used after this release, which works because the unit holds its own
    // reference once it is attached. Releasing it before attaching would destroy it.
    c->Release();
    Weapon(turret, 0);
    // One update lets the controller find its weapon; the reach that limits the choice of targets
    // comes from that weapon.
    c->Update(1.0f / 60.0f);
    EXPECT_EQ(c->GetState(), Rv_Controller::STOP);
    GameObject* far = Unit(2, {0, 0, 500}); // within the engage range of 800, beyond the reach of 400
    EXPECT_EQ(gChooseAttackTarget(c), nullptr);
    GameObject* near = Unit(2, {0, 0, 300});
    // The unit at 500 m is still in the world, so the choice has to pass it over and take the one
    // at 300 m, inside the reach of 400 m.
    EXPECT_EQ(gChooseAttackTarget(c), near);
    (void)far;
}

TEST_F(AttackTest, AnOffensiveUnitFightsWhileWaitingButNotWhileItGoesSomewhere) {
    GameObject* u = Unit(1, {0, 0, 0});
    auto* c = new (true) Rv_OffensiveController(u, 1);
    u->AttachUserData(c);
    c->Release();
    Weapon(u, 0);
    Unit(2, {0, 0, 200});
    KedoSeed(5);
    c->Update(1.0f / 60.0f);
    c->Update(1.0f / 60.0f);
    // The fight is nested in the waiting: the state is SUBATTACK while the sub-command remembers
    // WAIT as what the unit was doing.
    EXPECT_EQ(c->GetState(), Rv_Controller::SUBATTACK);
    EXPECT_TRUE(c->ExecutingSubCommand());
    EXPECT_EQ(c->subCommand, Rv_Controller::WAIT);
    auto* path = new (true) Path(0u, 0, 0, 0, 0.0f);
    PathPoint far;
    far.position = KedoVector3(-500.0f, 0.0f, -500.0f);
    path->Append(far);
    c->SetCommand(Order(CmdInfo::kGoto, 0, path, 0));
    // The enemy stays 200 m away, so a single update that let the fight interrupt the drive would
    // show up here. The sub-command must be cleared too, or the unit would still count as waiting
    // underneath.
    for (int i = 0; i < 20; ++i) {
        c->Update(1.0f / 60.0f);
        EXPECT_EQ(c->GetState(), Rv_Controller::GOTO) << i;
        EXPECT_EQ(c->subCommand, 0);
    }
    path->Release();
}

// A task of one pattern, entered the way the pattern list enters it.
Rv_AttackTask* StartPattern(Rv_Controller* c, GameObject* enemy, int pattern, float duration = -1.0f,
                            int parameter = 0) {
    // The list is a local that ends with this function; the task goes on without it because it
    // keeps its patterns in an array of its own. With the default duration of -1 the tests can let
    // seconds pass without the pattern timing out.
    const AttackPatternDesc list[] = {{pattern, duration, parameter}};
    auto* task = new (true) Rv_AttackTask(c, list, 1, enemy, nullptr);
    task->Execute(); // START: the approach
    task->DetermineNextPattern();
    // Entering a pattern also runs it once, so callers can read the steering and triggers straight
    // after this function. The caller owns the returned task and must release it.
    task->Execute(); // enters the pattern
    EXPECT_EQ(task->GetSubState(), pattern);
    return task;
}

TEST_F(AttackTest, CirclingAttackersTakeTheFourRingsInTurnAndSteerAlongTheTangent) {
    // Collision radii 2 and 1: effective half widths 3 and 2.
    GameObject* enemy = Unit(2, {0, 0, 0}, 2.0f);
    // The counter is shared by all attack tasks and outlives them, so it is set here; otherwise
    // earlier tests would decide which ring comes first.
    Rv_AttackTask::sStrafeDistFactor = 1;
    const int factors[] = {1, 2, 3, 4, 1};
    // Each radius is the target's half width of 3 m plus 10 m times the ring factor: 3 + 10 = 13
    // for the first and 3 + 40 = 43 for the fourth. After 4 the factor returns to 1.
    const float radii[] = {13.0f, 23.0f, 33.0f, 43.0f, 13.0f};
    for (int i = 0; i < 5; ++i) {
        GameObject* u = Armed(1, {0, 0, -30});
        Tick(u);
        Rv_AttackTask* task = StartPattern(Ctrl(u), enemy, TASK_ENCIRCLE);
        EXPECT_EQ(task->GetRingFactor(), factors[i]);
        EXPECT_FLOAT_EQ(task->GetCircleStrafeDist(), radii[i]);
        // A unit that neither strafes nor walks drives to its ring point, facing the target.
        const KedoVector3 ring(0.0f, 0.0f, -radii[i]);
        // The unit stands at z = -30, so its ring point is on the same side of the target: 13 m
        // out for the first ring, which means driving closer, and 33 m out for the third, which
        // means backing away.
        EXPECT_NEAR(Flat(PhysicsOf(u)->steerTo, ring), 0.0f, 1e-3f) << i;
        EXPECT_NEAR(Flat(PhysicsOf(u)->facing, KedoVector3(0.0f, 0.0f, 30.0f)), 0.0f, 1e-3f) << i;
        task->Release();
    }
    // A walker walks the ring: the point 20 m along the tangent from its ring point, facing along the
    // tangent (the target lies along +z, so the tangent is -x times the circle's direction), at its
    // top speed.
    GameObject* walker = Armed(1, {0, 0, -30});
    walker->SetCategory(2);
    Tick(walker);
    Rv_AttackTask* task = StartPattern(Ctrl(walker), enemy, TASK_ENCIRCLE);
    const float c = float(task->GetCircleDirection());
    // The five units before took rings 1, 2, 3, 4 and 1, so the walker gets the second, 23 m out.
    // The expected point is then 20 m to one side at z = -23, on the side given by the circle's
    // direction.
    const KedoVector3 expected(-20.0f * c, 0.0f, -task->GetCircleStrafeDist());
    EXPECT_NEAR(Flat(PhysicsOf(walker)->steerTo, expected), 0.0f, 1e-3f);
    EXPECT_NEAR(Flat(PhysicsOf(walker)->facing, KedoVector3(-c, 0.0f, 0.0f)), 0.0f, 1e-6f);
    EXPECT_EQ(PhysicsOf(walker)->facing.y, 0.0f);
    EXPECT_FLOAT_EQ(PhysicsOf(walker)->destSpeed, PhysicsOf(walker)->top);
    task->Release();
}

TEST_F(AttackTest, AStrafingCirclerSlowsAheadOfItsAimAndSpeedsUpBehindIt) {
    GameObject* enemy = Unit(2, {0, 0, 0}, 2.0f);
    struct Case {
        KedoVector3 position; // the unit faces +z
        float speed;          // its horizontal speed
        bool hittable;
        bool ahead; // the target lies to the right, beyond the first tolerance
    } cases[] = {
        {{-5, 0, -12}, 6.0f, true, true},  // 13 m away, 0.38 to the right
        {{0, 0, -13}, 3.0f, true, false},  // straight ahead
        {{0, 0, -13}, 8.0f, true, false},  // twice 8 is above the top speed of 10
        {{0, 0, -13}, 0.2f, true, false},  // never below a tenth of the top speed
        {{-5, 0, -12}, 1.0f, true, true},  // half of 1 is below a tenth of the top speed
        {{0, 0, -13}, 3.0f, false, false}, // not aimed: top speed
        {{0, 0, -40}, 3.0f, true, false},  // beyond twice the ring's 13 m: top speed
    };
    for (const Case& k : cases) {
        // Each case needs the first ring of 13 m, because the distances in the table and the 26 m
        // limit below are made for it.
        Rv_AttackTask::sStrafeDistFactor = 1;
        GameObject* u = Armed(1, k.position);
        PhysicsOf(u)->strafes = true;
        PhysicsOf(u)->velocity = KedoVector3(k.speed, 0.0f, 0.0f);
        weaponClass.hittable = k.hittable;
        Tick(u);
        Rv_AttackTask* task = StartPattern(Ctrl(u), enemy, TASK_ENCIRCLE);
        gameSimWorld->simTime += 0.1f;
        task->Execute();
        // The task picks the direction of the circle, so the expected speed is worked out from it:
        // a target to the right is ahead of the movement only when the direction is positive.
        const float c = float(task->GetCircleDirection());
        float want = 10.0f;
        if (k.hittable && k.position.z > -26.0f) {
            const float factor = k.ahead && c > 0.0f ? 0.5f : 2.0f;
            // Half or twice the present speed is kept between 1 and 10, a tenth of the top speed
            // and all of it. A speed of 6 gives 3 when the target is ahead, else 12 cut to 10; a
            // speed of 0.2 gives 0.4, raised to 1.
            want = std::clamp(k.speed * factor, 1.0f, 10.0f);
        }
        EXPECT_FLOAT_EQ(PhysicsOf(u)->destSpeed, want) << k.position.x << " " << k.speed << " c " << c;
        task->Release();
    }
    weaponClass.hittable = true;
}

TEST_F(AttackTest, BullrushChargesPastHoldingItsSpecialTriggerThenBacksOffAtFullReverse) {
    GameObject* u = Armed(1, {0, 0, -50});
    GameObject* enemy = Unit(2, {0, 0, 0});
    PhysicsOf(u)->braking = 10.0f; // run-in within 20 m, special trigger within 25 m
    Rv_Controller* c = Ctrl(u);
    Tick(u);
    Rv_AttackTask* task = StartPattern(c, enemy, TASK_BULLRUSH);
    // The pattern's clock runs within 60 m of the target, kept as the square 3600, so the start at
    // 50 m already counts.
    EXPECT_FLOAT_EQ(task->GetClockRangeSq(), 3600.0f);
    struct Step {
        float z;
        float seconds; // simulation time passed before the update
        int phase;     // after the update
        bool special;
        bool replans; // asks for a new run-in
    } steps[] = {
        {-50.0f, 0.0f, 0, false, false}, {-22.0f, 0.0f, 0, true, false}, {-15.0f, 0.0f, 1, true, false},
        {10.0f, 7.0f, 1, true, false},   {20.0f, 1.5f, 2, false, false}, {20.0f, 0.1f, 2, false, false},
        {26.0f, 0.1f, 2, false, true},
    };
    // Phase 0 is the run-in, 1 the charge through the target and 2 the backing off. At 22 m only
    // the special trigger is in reach, at 15 m the charge begins too, and at 26 m on the far side
    // the unit has room for another run-in. The steps build on each other, so their order matters.
    for (const Step& s : steps) {
        u->SetPosition(KedoVector3(0.0f, 0.0f, s.z));
        gameSimWorld->simTime += s.seconds;
        // Trigger and throttle are cleared before each update, so what is read afterwards was set
        // by that update and is not left from the one before.
        c->fireSpecialTrigger = false;
        c->throttle = 0.0f;
        task->Execute();
        EXPECT_EQ(task->GetBullrushPhase(), s.phase) << s.z;
        EXPECT_EQ(c->fireSpecialTrigger, s.special) << s.z;
        EXPECT_EQ(task->GetNextSubState() == TASK_BULLRUSH, s.replans) << s.z;
        if (s.replans) break;
        // Charging it keeps the throttle at 0.6 or more; backing off it reverses at full.
        if (s.phase == 2)
            EXPECT_FLOAT_EQ(c->throttle, -1.0f);
        else
            EXPECT_GE(c->throttle, 0.6f);
    }
    task->Release();
}

TEST_F(AttackTest, ABullrushBlockedAheadReversesForThreeSecondsThenRunsInAgain) {
    // A wall of blocked cells across z = 16..24 m.
    std::vector<std::pair<int, int>> wall;
    // Cells are 8 m deep, so row 2 covers 16 to 24 m. The wall spans the whole width of the grid
    // and stands between the unit at z = 4 and its target at z = 100.
    for (int x = 0; x < 16; ++x) wall.emplace_back(x, 2);
    LoadOpenGrid(16, 16, wall);
    struct Case {
        float vz;       // moving toward the wall forwards, or backwards (facing away)
        float yaw;      // the unit's facing
        float throttle; // while backing out
    } cases[] = {{5.0f, 0.0f, -1.0f}, {5.0f, 3.14159265f, 1.0f}};
    for (const Case& k : cases) {
        GameObject* u = Armed(1, {40, 0, 4});
        GameObject* enemy = Unit(2, {40, 0, 100});
        // A turn about the vertical axis by the yaw, built from half the angle. A yaw of pi makes
        // the unit face away from the wall.
        u->SetRotation(KedoQuaternion(0.0f, std::sin(0.5f * k.yaw), 0.0f, std::cos(0.5f * k.yaw)));
        PhysicsOf(u)->braking = 10.0f;
        // The unit moves toward the wall in both cases, so the one facing away is driving
        // backwards into it.
        PhysicsOf(u)->velocity = KedoVector3(0.0f, 0.0f, k.vz);
        Rv_Controller* c = Ctrl(u);
        Tick(u);
        Rv_AttackTask* task = StartPattern(c, enemy, TASK_BULLRUSH);
        EXPECT_TRUE(task->IsStuck());
        // Backing out reverses the actual movement, not the facing: full reverse when the unit
        // drove in forwards, full throttle when it drove in backwards.
        EXPECT_FLOAT_EQ(c->throttle, k.throttle);
        EXPECT_FLOAT_EQ(c->steer, 0.1f);
        EXPECT_FALSE(c->fireSpecialTrigger);
        gameSimWorld->simTime += 2.9f;
        task->Execute();
        EXPECT_EQ(task->GetNextSubState(), -1);
        // The total is now 3.1 s, past the three seconds of backing out; at 2.9 s the unit was
        // still busy with it and asked for nothing.
        gameSimWorld->simTime += 0.2f;
        task->Execute();
        EXPECT_FALSE(task->IsStuck());
        EXPECT_EQ(task->GetNextSubState(), TASK_BULLRUSH);
        task->Release();
    }
}

TEST_F(AttackTest, SimpleHoldsItsDistanceOnItsOwnSideOfTheTarget) {
    GameObject* enemy = Unit(2, {0, 0, 0}, 2.0f); // effective half width 3
    struct Case {
        int parameter;
        float distance;
    } cases[] = {{30, 33.0f}, {0, 13.0f}}; // the parameter, or five own half widths of 2
    for (const Case& k : cases) {
        GameObject* u = Armed(1, {60, 0, 80});
        Tick(u);
        Rv_AttackTask* task = StartPattern(Ctrl(u), enemy, TASK_SIMPLE, 20.0f, k.parameter);
        EXPECT_FLOAT_EQ(task->GetSimpleDist(), k.distance);
        // The unit at (60, 80) is 100 m away in the direction (0.6, 0.8), and that direction is
        // kept while only the distance changes. A parameter of 30 plus the target's half width of
        // 3 gives the point (19.8, 26.4).
        const KedoVector3 expected = KedoVector3(0.6f, 0.0f, 0.8f) * k.distance;
        EXPECT_NEAR(Flat(PhysicsOf(u)->steerTo, expected), 0.0f, 1e-3f);
        EXPECT_FLOAT_EQ(PhysicsOf(u)->destSpeed, 10.0f);
        task->Release();
    }
}

TEST_F(AttackTest, ALazyUnitMovesOnlyOutsideItsBandAndStopsNearItsMiddle) {
    GameObject* enemy = Unit(2, {0, 0, 0});
    GameObject* u = Armed(1, {0, 0, -20});
    Tick(u);
    Rv_AttackTask* task = StartPattern(Ctrl(u), enemy, TASK_LAZY);
    // The distance follows from a factor between 8 and 12 and so lies between 18 and 26 m. It is
    // read once and used for all the steps, which therefore are given as fractions of it.
    const float l = task->GetLazyDist();
    EXPECT_FLOAT_EQ(l, 2.0f + task->GetLazyFactor() * 2.0f);
    EXPECT_GE(task->GetLazyFactor(), 8.0f);
    EXPECT_LE(task->GetLazyFactor(), 12.0f);
    // Distances as fractions of L (for L = 22: 20 m, 15 m, 17.6 m, 20.9 m, 30.8 m).
    struct Step {
        float d;
        bool moving;
    } steps[] = {{20.0f / 22.0f, false}, {15.0f / 22.0f, true}, {0.8f, true},  {0.95f, false},
                 {1.3f, false},          {1.4f, true},          {1.15f, true}, {1.05f, false}};
    // Each result depends on whether the unit was already moving. At 1.3 a resting unit stays put,
    // while at 1.15 a moving one goes on until it is near the middle. Without this memory it would
    // start and stop over and over at the edge of its band.
    for (const Step& s : steps) {
        u->SetPosition(KedoVector3(0.0f, 0.0f, -s.d * l));
        const int steered = PhysicsOf(u)->fromDest;
        task->Execute();
        EXPECT_EQ(task->IsLazyMoving(), s.moving) << s.d;
        EXPECT_EQ(PhysicsOf(u)->fromDest > steered, s.moving) << s.d;
        if (s.moving) {
            // The destination is always the full distance on the unit's own side, so a unit that
            // is too close backs off to it and one too far away comes nearer.
            EXPECT_NEAR(Flat(PhysicsOf(u)->steerTo, KedoVector3(0, 0, -l)), 0.0f, 1e-3f);
        }
    }
    task->Release();
}

TEST_F(AttackTest, AMeleeUnitClosesToReachStrikesNowAndThenAndHoldsWithoutAWeapon) {
    GameObject* enemy = Unit(2, {0, 0, 0});
    TestWeaponClass claw("aiunit_claw");
    claw.range = 4.0f; // melee point at 1 + 3 + 1 = 5 m
    GameObject* u = Unit(1, {0, 0, -30});
    Weapon(u, 0, &claw);
    Rv_Controller* c = Ctrl(u);
    Tick(u);
    Rv_AttackTask* task = StartPattern(c, enemy, TASK_MELEE);
    EXPECT_FLOAT_EQ(task->GetMeleeDist(), 5.0f);
    EXPECT_NEAR(Flat(PhysicsOf(u)->steerTo, KedoVector3(0, 0, -5)), 0.0f, 1e-3f);
    // At the melee point it stands and turns to the target; few aimed updates strike.
    u->SetPosition(KedoVector3(0.5f, 0.0f, -5.0f));
    // The seed makes the random strikes repeatable, so the count below is the same in each run.
    KedoSeed(11);
    int strikes = 0;
    const int updates = 3000;
    for (int i = 0; i < updates; ++i) {
        const int steered = PhysicsOf(u)->fromDest;
        c->firePrimary = false;
        gameSimWorld->simTime += 1.0f / 60.0f;
        task->Execute();
        // The steering count must not change: a unit at its melee point is only turned toward the
        // target. At (0.5, -5) it is about 5.02 m away, so a few centimetres beyond the melee
        // distance do not set it driving again.
        ASSERT_EQ(PhysicsOf(u)->fromDest, steered);
        ASSERT_FLOAT_EQ(c->throttle, 0.0f);
        strikes += c->firePrimary ? 1 : 0;
    }
    // Of 3000 aimed updates more than 270 and fewer than 450 may strike, so the unit neither
    // strikes in every update nor stops striking.
    EXPECT_GT(strikes, updates * 9 / 100);
    EXPECT_LT(strikes, updates * 15 / 100);
    task->Release();
    // A unit without a primary weapon has no reach to close to: it holds where it is.
    GameObject* bare = Unit(1, {0, 0, -30});
    Tick(bare);
    Rv_AttackTask* unarmed = StartPattern(Ctrl(bare), enemy, TASK_MELEE);
    EXPECT_FLOAT_EQ(unarmed->GetMeleeDist(), 2.0f);
    // This unit starts 30 m away, far beyond its melee distance of 2 m, and still is not steered
    // at all.
    EXPECT_EQ(PhysicsOf(bare)->fromDest, 0);
    EXPECT_FLOAT_EQ(Ctrl(bare)->throttle, 0.0f);
    unarmed->Release();
}

TEST_F(AttackTest, RetreatAndFleeHeadTwoHundredMetresAwayRenewedEveryFiveSeconds) {
    struct Case {
        int pattern;
        bool facesTarget;
        bool fires;
    } cases[] = {{TASK_RETREAT, true, true}, {TASK_FLEE, false, false}};
    for (const Case& k : cases) {
        GameObject* enemy = Unit(2, {0, 0, 0});
        GameObject* u = Armed(1, {30, 0, -40});
        Rv_Controller* c = Ctrl(u);
        Tick(u);
        c->firePrimary = false;
        Rv_AttackTask* task = StartPattern(c, enemy, k.pattern);
        // The unit is 50 m from the target in the direction (0.6, -0.8). Two hundred metres along
        // it adds (120, -160) to its position (30, -40), which gives (150, -200).
        EXPECT_NEAR(Flat(task->GetGotoPoint(), KedoVector3(150, 0, -200)), 0.0f, 1e-3f);
        const KedoVector3 facing = task->GetFleeFacing();
        // Both patterns take the same course and differ only in facing and fire: a retreating unit
        // looks back at the target and shoots, a fleeing one looks where it goes and holds fire.
        EXPECT_NEAR(Flat(facing, k.facesTarget ? KedoVector3(-30, 0, 40) : KedoVector3(30, 0, -40)), 0.0f,
                    1e-3f);
        EXPECT_EQ(c->firePrimary, k.fires);
        // The unit is moved at once, but its goto point must stay until 5 s have passed. At 5.1 s
        // it is planned from the new position: 100 m out plus 200 m gives z = -300.
        u->SetPosition(KedoVector3(0.0f, 0.0f, -100.0f));
        gameSimWorld->simTime += 4.9f;
        task->Execute();
        EXPECT_NEAR(Flat(task->GetGotoPoint(), KedoVector3(150, 0, -200)), 0.0f, 1e-3f);
        gameSimWorld->simTime += 0.2f;
        task->Execute();
        EXPECT_NEAR(Flat(task->GetGotoPoint(), KedoVector3(0, 0, -300)), 0.0f, 1e-3f);
        task->Release();
    }
}

TEST_F(AttackTest, AnExplicitSecondaryFiresOnlyDuringTheSecondaryPattern) {
    GameObject* enemy = Unit(2, {0, 0, 0});
    GameObject* u = Armed(1, {0, 0, -50});
    Weapon(u, 1);
    Rv_Controller* c = Ctrl(u);
    c->explicitSecondary = true;
    Tick(u);
    const AttackPatternDesc list[] = {{TASK_SHOOT, 2.0f, 0}, {TASK_SECONDARY, 2.0f, 0}};
    auto* task = new (true) Rv_AttackTask(c, list, 2, enemy, nullptr);
    task->Execute();
    task->DetermineNextPattern();
    struct Step {
        float seconds;
        int pattern;
        bool secondary;
    } steps[] = {// the update whose clock runs out still fires as the pattern did
                 {0.1f, TASK_SHOOT, false},    {2.0f, TASK_SHOOT, false},    {0.1f, TASK_SECONDARY, true},
                 {1.8f, TASK_SECONDARY, true}, {0.3f, TASK_SECONDARY, true}, {0.1f, TASK_SHOOT, false}};
    // The updates fall at 0.1, 2.1, 2.2, 4.0, 4.3 and 4.4 s after the start. The first limit of 2
    // s has passed at 2.1, but the secondary pattern appears only in the update after that; the
    // same delay shows at 4.3 and 4.4.
    for (const Step& s : steps) {
        gameSimWorld->simTime += s.seconds;
        c->fireSecondary = false;
        task->Execute();
        EXPECT_EQ(task->GetSubState(), s.pattern) << gameSimWorld->simTime;
        EXPECT_EQ(c->fireSecondary, s.secondary) << gameSimWorld->simTime;
    }
    // Leaving the secondary pattern takes back the permission it gave. If it stayed, the secondary
    // would go on firing during the next pattern of the list.
    EXPECT_FALSE(task->GetAttackHelper().secondaryAllowed);
    task->Release();
}

TEST_F(AttackTest, StandingAndShootingThenCirclingEachRunTheirClockTimeThenTheListStartsAgain) {
    GameObject* u = Armed(1, {0, 0, -300});
    GameObject* enemy = Unit(2, {0, 0, 0}); // both half widths 2: the first ring is 12 m
    Rv_Controller* c = Ctrl(u);
    // The controller's own list is replaced before the order is given, because the order is what
    // makes the task that runs it.
    c->patterns[0] = AttackPatternDesc{TASK_SHOOT, 5.0f, 0};
    c->patterns[1] = AttackPatternDesc{TASK_ENCIRCLE, 10.0f, 0};
    c->patternCount = 2;
    Rv_AttackTask::sStrafeDistFactor = 1;
    c->SetCommand(Order(CmdInfo::kAttackTarget, int(enemy->GetSeqNo())));
    Tick(u, 3);
    ASSERT_EQ(TaskOf(u)->GetSubState(), TASK_SHOOT);
    const float shooting = gameSimWorld->simTime;
    while (TaskOf(u)->GetSubState() == TASK_SHOOT) Tick(u);
    // The tolerance covers the updates lost at the change of pattern, since the change takes
    // effect only in a later update.
    EXPECT_NEAR(gameSimWorld->simTime - shooting, 5.0f, 0.1f);
    ASSERT_EQ(TaskOf(u)->GetSubState(), TASK_ENCIRCLE);
    // Far from the ring the clock stands still; near it, 10 s of circling.
    Tick(u, 600);
    // At 300 m the unit is far outside the clock range of its 12 m ring, so these 600 updates use
    // up none of the 10 s.
    EXPECT_EQ(TaskOf(u)->GetSubState(), TASK_ENCIRCLE);
    // At 20 m the clock starts to run, and from here the circling gets its full duration although
    // much time has already passed.
    u->SetPosition(KedoVector3(0.0f, 0.0f, -20.0f));
    const float circling = gameSimWorld->simTime;
    while (TaskOf(u)->GetSubState() == TASK_ENCIRCLE) Tick(u);
    EXPECT_NEAR(gameSimWorld->simTime - circling, 10.0f, 0.1f);
    EXPECT_EQ(TaskOf(u)->GetSubState(), TASK_SHOOT);
}

TEST_F(AttackTest, AnApproachIsPlannedAgainWhenTheTargetDrivesOffOrTheUnitArrivesOutOfReach) {
    GameObject* u = Armed(1, {0, 0, 0}, 1000.0f);
    GameObject* enemy = Unit(2, {0, 0, 600});
    weaponClass.hittable = false; // never in reach, so the approach goes on
    Rv_Controller* c = Ctrl(u);
    c->SetCommand(Order(CmdInfo::kAttackTarget, int(enemy->GetSeqNo())));
    Tick(u, 4);
    ASSERT_EQ(TaskOf(u)->GetSubState(), TASK_GOTO);
    EXPECT_NEAR(Flat(TaskOf(u)->GetApproachPoint(), KedoVector3(0, 0, 600)), 0.0f, 1e-3f);
    struct Step {
        KedoVector3 enemy, unit;
        bool replans;
    } steps[] = {
        {{90, 0, 600}, {0, 0, 0}, false},  // 90 m from where it was when planned
        {{0, 0, 701}, {0, 0, 0}, true},    // beyond 100 m
        {{0, 0, 701}, {0, 0, 695}, true},  // the unit is within 10 m of its goto point
        {{0, 0, 701}, {0, 0, 680}, false}, // 21 m short of it
    };
    for (const Step& s : steps) {
        enemy->SetPosition(s.enemy);
        u->SetPosition(s.unit);
        Tick(u);
        // One update must be enough to ask for the new approach. It is checked here, before the
        // next update takes the request and clears it.
        EXPECT_EQ(TaskOf(u)->GetNextSubState() == TASK_GOTO, s.replans) << s.enemy.z << " " << s.unit.z;
        if (s.replans) {
            // The approach point already is the target's new position in the update that asks, and
            // later drift is measured from there. That is why the target at z = 701 sets off no
            // further plan in the last step.
            EXPECT_NEAR(Flat(TaskOf(u)->GetApproachPoint(), s.enemy), 0.0f, 1e-3f);
        }
        Tick(u); // the new approach taken
    }
    weaponClass.hittable = true;
}

TEST_F(AttackTest, AStrafingRunEndsWhenTheUnitLingersNearItsGotoPointNotWhenItDrivesPast) {
    GameObject* u = Armed(1, {0, 0, -100}, 1000.0f);
    GameObject* enemy = Unit(2, {0, 0, 0}, 2.0f);
    Tick(u);
    Rv_AttackTask* task = StartPattern(Ctrl(u), enemy, TASK_KAMIKAZE);
    const KedoVector3 g = task->GetGotoPoint();
    // Near the goto point for 1.9 s, then away, then near again for more than 2 s.
    u->SetPosition(g + KedoVector3(5.0f, 0.0f, 0.0f));
    // 114 updates of a sixtieth of a second make 1.9 s, just short of the 2 s that end a run.
    for (int i = 0; i < 114; ++i) {
        gameSimWorld->simTime += 1.0f / 60.0f;
        task->Execute();
        ASSERT_EQ(task->GetNextSubState(), -1) << i;
    }
    // Fifteen metres from the goto point no longer counts as near, and one such update has to
    // start the count afresh. If the times were added up, the run would end a tenth of a second
    // after the unit comes back.
    u->SetPosition(g + KedoVector3(0.0f, 0.0f, 15.0f));
    gameSimWorld->simTime += 1.0f / 60.0f;
    task->Execute();
    u->SetPosition(g + KedoVector3(-5.0f, 0.0f, 0.0f));
    float near = -1.0f;
    while (task->GetNextSubState() == -1 && gameSimWorld->simTime < 20.0f) {
        gameSimWorld->simTime += 1.0f / 60.0f;
        // The count starts with the first update that sees the unit near again, so the time is
        // taken after the clock has moved on.
        if (near < 0.0f) near = gameSimWorld->simTime;
        task->Execute();
    }
    EXPECT_EQ(task->GetNextSubState(), TASK_KAMIKAZE);
    EXPECT_NEAR(gameSimWorld->simTime - near, 2.0f, 0.05f);
    task->Release();
}

TEST_F(AttackTest, OutOfReachBombardAndBuzzGoOnWhileAStrafingRunReturnsToTheApproach) {
    struct Case {
        int pattern;
        bool approaches;
    } cases[] = {{TASK_KAMIKAZE, true}, {TASK_BOMBARD, false}, {TASK_BUZZ, false}};
    for (const Case& k : cases) {
        GameObject* u = Armed(1, {0, 0, -100}, 100.0f);
        GameObject* enemy = Unit(2, {0, 0, 0});
        Tick(u);
        Rv_AttackTask* task = StartPattern(Ctrl(u), enemy, k.pattern);
        weaponClass.hittable = false;
        gameSimWorld->simTime += 4.5f; // nothing hittable for more than 4 s
        // 70 m lies inside the stand-off band for a range of 100 m, so the distance gives
        // bombarding no cause to plan again and the lost reach is the only thing tested.
        u->SetPosition(KedoVector3(0.0f, 0.0f, -70.0f));
        task->Execute();
        // The first update asks for the approach and this one takes it; after a single update the
        // strafing run would still show its old sub-state.
        task->Execute();
        EXPECT_EQ(task->GetSubState() == TASK_GOTO, k.approaches) << k.pattern;
        // The next case must enter its pattern with a weapon that can hit, so the flag is set back
        // inside the loop.
        weaponClass.hittable = true;
        task->Release();
    }
}

} // namespace
