/*
 * Checks the attack task in two ways: some tests build an Rv_AttackTask and step it by hand with
 * Execute, others give the unit an order and let its controller's updates run the task. Tests of a
 * single attack run call Execute for START, then DetermineNextPattern and Execute again to enter
 * the pattern. Positions and simulation time are set directly, so thresholds can be tested from
 * both sides. The last two tests cover which enemies a controller fights, and when.
 */
#include "engine/core/KedoRand.h"
#include "game/ai/AiTargeting.h"
#include "game/ai/AiUnitFixture_test.h"
#include "game/ai/Path.h"
#include "game/ai/PathPoint.h"
#include "game/ai/Rv_AttackTask.h"
#include "game/ai/Rv_OffensiveController.h"
#include "game/ai/Rv_StationaryController.h"

#include <cfloat>
#include <cmath>

namespace {

using aiunittest::AiUnitTest;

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
    // The cast is unchecked: call this only while the controller's current task is an attack task.
    static Rv_AttackTask* TaskOf(GameObject* u) { return static_cast<Rv_AttackTask*>(Ctrl(u)->GetTask()); }
    static float Flat(const KedoVector3& a, const KedoVector3& b) { return std::sqrt(gDistSqXZ(a, b)); }
};

TEST_F(AttackTest, PatternsRunInClassOrderCyclicallyEachWithItsDuration) {
    GameObject* u = Armed(1, {0, 0, 0});
    GameObject* enemy = Unit(2, {0, 0, 50});
    const AttackPatternDesc list[] = {{TASK_SHOOT, 5.0f, 0}, {TASK_ENCIRCLE, 10.0f, 0}, {-1, 3.0f, 0}};
    auto* task = new (true) Rv_AttackTask(Ctrl(u), list, 3, enemy, nullptr);
    gameSimWorld->simTime = 20.0f;
    struct Step {
        int next;
        float deadline;
    } steps[] = {{TASK_SHOOT, 25.0f}, {TASK_ENCIRCLE, 30.0f}, {-1, 23.0f}, {TASK_SHOOT, 25.0f}};
    // Time stands at 20, so each deadline is 20 plus the entry's own duration. The -1 entry shows
    // that the list's substate is handed on unchanged, the fourth step that the list starts again.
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
    EXPECT_EQ(single->GetPatternDeadline(), FLT_MAX);
    single->Release();
    // Without patterns the task has nothing to do.
    auto* none = new (true) Rv_AttackTask(Ctrl(u), list, 0, enemy, nullptr);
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
    // 390 m is inside the 400 m limit. The target has also moved 110 m, enough for a new approach,
    // but DoState tests for starting the attack first.
    enemy->SetPosition(KedoVector3(0.0f, 0.0f, 390.0f));
    Tick(u, 3);
    EXPECT_EQ(TaskOf(u)->GetSubState(), TASK_KAMIKAZE);
    // Beyond the full engage range of 800 m the run is dropped; between 400 and 800 m distance
    // alone would not end it.
    enemy->SetPosition(KedoVector3(0.0f, 0.0f, 820.0f));
    Tick(u, 3);
    EXPECT_EQ(TaskOf(u)->GetSubState(), TASK_GOTO);
    // The target gone, nothing fires in that update and the order ends.
    enemy->SetPosition(KedoVector3(0.0f, 0.0f, 100.0f));
    Tick(u, 5);
    enemy->Kill();
    Tick(u);
    EXPECT_FALSE(c->firePrimary);
    EXPECT_EQ(TaskOf(u)->GetNextSubState(), TASK_DONE);
    Tick(u, 3);
    EXPECT_EQ(c->GetState(), Rv_Controller::WAIT);
}

TEST_F(AttackTest, AUnitThatCannotMoveSkipsTheApproach) {
    GameObject* u = Armed(1, {0, 0, 0}, 1000.0f, 1.0f, CalcLowerCRC("StationaryPhysics", 0));
    GameObject* enemy = Unit(2, {0, 0, 600});
    Ctrl(u)->SetCommand(Order(CmdInfo::kAttackTarget, int(enemy->GetSeqNo())));
    // At 600 m a mobile unit would still be approaching; with StationaryPhysics the START step
    // chooses a pattern directly, whatever the distance.
    Tick(u, 4);
    EXPECT_EQ(TaskOf(u)->GetSubState(), TASK_KAMIKAZE);
}

TEST_F(AttackTest, AStrafingRunPassesBesideTheTargetAndOvershootsByTheUnitsSize) {
    // The high layout needs an altitude above 15, so the first two values use the low offsets and
    // 20 the high ones.
    for (float altitude : {0.0f, 15.0f, 20.0f}) {
        // Collision radii 2 and 1: effective half widths 3 and 2.
        GameObject* u = Armed(1, {0, 0, -100}, 1000.0f, 1.0f);
        GameObject* enemy = Unit(2, {0, 0, 0}, 2.0f);
        PhysicsOf(u)->altitude = altitude;
        KedoSeed(unsigned(altitude) + 3);
        auto* task = new (true) Rv_AttackTask(Ctrl(u), Ctrl(u)->patterns, 1, enemy, nullptr);
        task->Execute(); // START
        // Replaces whatever substate START asked for, so the run begins without the drive toward
        // the target.
        task->DetermineNextPattern();
        task->Execute(); // enters KAMIKAZE: one run planned
        ASSERT_EQ(task->GetSubState(), TASK_KAMIKAZE);
        // clockRangeSq is the square of 2k, so half its root gives back the k drawn for this run.
        const float k = 0.5f * std::sqrt(task->GetClockRangeSq());
        EXPECT_GE(k, 19.5f - 1e-3f);
        EXPECT_LE(k, 26.0f + 1e-3f);
        const bool high = altitude > 15.0f;
        const KedoVector3 g = task->GetGotoPoint();
        // The pass point lies beside the target at the side offset; the run goes on beyond it.
        const float side = high ? k : 0.5f * k, out = high ? 3.5f * k : k;
        const float along = std::sqrt(side * side + 100.0f * 100.0f); // unit to pass point
        // Similar triangles: going on past the pass point by out stretches the sideways offset in
        // the same proportion. With k = 20 at low altitude, side is 10 and along about 100.5, so x
        // is about 12. The absolute value is needed because the side is drawn at random.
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

TEST_F(AttackTest, AStrafingRunRightAboveTheTargetKeepsAFiniteCourse) {
    // No horizontal distance separates the two, so the side direction has to come from the unit's
    // own right instead of a division by a zero length.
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
    EXPECT_NEAR(Flat(task->GetGotoPoint(), KedoVector3(0, 0, 0)), 75.0f, 1e-3f);
    struct Step {
        float z;
        bool replans;
    } steps[] = {{-70.0f, false}, {-51.0f, false}, {-49.0f, true}, {-89.0f, false}, {-91.0f, true}};
    // The band for a range of 100 runs from 50 to 90 m, so 51 and 49, like 89 and 91, lie on
    // either side of an edge.
    for (const Step& s : steps) {
        u->SetPosition(KedoVector3(0.0f, 0.0f, s.z));
        // Longer than the 1 s after a plan during which DoBombardChecks does not test the band.
        gameSimWorld->simTime += 1.5f;
        task->Execute();
        EXPECT_EQ(task->GetNextSubState() == TASK_BOMBARD, s.replans) << s.z;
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
    // Still inbound: the target is 10 m ahead along the line of entry, the dot product is
    // positive, and nextSubState stays at -1, no change asked for.
    u->SetPosition(KedoVector3(0.0f, 0.0f, -10.0f));
    task->Execute();
    EXPECT_EQ(task->GetNextSubState(), -1);
    u->SetPosition(KedoVector3(0.0f, 0.0f, 5.0f)); // past the target
    const float passed = gameSimWorld->simTime;
    // This update finds the target behind, with a dot product of 100 times -5, and sets the timer
    // 4 s ahead; the next two times lie on either side of it.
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
    // Gives up the test's own reference; the later uses of c rely on the turret keeping the
    // controller alive.
    c->Release();
    Weapon(turret, 0);
    c->Update(1.0f / 60.0f);
    EXPECT_EQ(c->GetState(), Rv_Controller::STOP);
    GameObject* far = Unit(2, {0, 0, 500}); // within the engage range of 800, beyond the reach of 400
    EXPECT_EQ(gChooseAttackTarget(c), nullptr);
    GameObject* near = Unit(2, {0, 0, 300});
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
    EXPECT_EQ(c->GetState(), Rv_Controller::SUBATTACK);
    EXPECT_TRUE(c->ExecutingSubCommand());
    EXPECT_EQ(c->subCommand, Rv_Controller::WAIT);
    auto* path = new (true) Path(0u, 0, 0, 0, 0.0f);
    PathPoint far;
    far.position = KedoVector3(-500.0f, 0.0f, -500.0f);
    path->Append(far);
    // The enemy has not moved from 200 m, so it is the goto order that must keep the unit from
    // fighting.
    c->SetCommand(Order(CmdInfo::kGoto, 0, path, 0));
    // Repeated because a fight could start in any later update, not just the first.
    for (int i = 0; i < 20; ++i) {
        c->Update(1.0f / 60.0f);
        EXPECT_EQ(c->GetState(), Rv_Controller::GOTO) << i;
        EXPECT_EQ(c->subCommand, 0);
    }
    path->Release();
}

} // namespace
