/*
 * Runs the defense task against fixture units, first by calling Execute directly and then through
 * a controller given defend orders. The direct tests move the clock and the unit by hand and read
 * back the sub-state, the destination and the facing. The controller tests tick the whole unit and
 * watch its state and its trigger. Since a sub-state is requested in one update and entered in the
 * next, many checks need two updates.
 */
#include "engine/core/KedoRand.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/AiTargeting.h"
#include "game/ai/world/AiUnitFixture_test.h"
#include "game/ai/world/tasks/Rv_DefenseTask.h"

#include <cmath>

namespace {

using aiunittest::AiUnitTest;

class DefenseTest : public AiUnitTest {
protected:
    // Distance on the ground plane, so the altitude added to a guarded place does not count.
    static float Flat(const KedoVector3& a, const KedoVector3& b) { return std::sqrt(gDistSqXZ(a, b)); }
    // The cast is unchecked: call it only while the controller's current task is a defense task.
    static Rv_DefenseTask* TaskOf(GameObject* u) { return static_cast<Rv_DefenseTask*>(Ctrl(u)->GetTask()); }
};

TEST_F(DefenseTest, AGuardWandersOnItsCircleAndComesBackByPathFromBeyondItsLeash) {
    GameObject* u = Unit(1, {20, 0, 0}, 5.0f);
    auto* task = new (true) Rv_DefenseTask(Ctrl(u), KedoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(task->GetWanderRadius(), 35.0f);
    EXPECT_FLOAT_EQ(task->GetLeashRadius(), 65.0f);
    // A fixed seed makes the random angle of the wander spot repeatable.
    KedoSeed(3);
    task->Execute(); // START asks for SHOOT
    task->Execute(); // a wander point on the circle
    ASSERT_EQ(task->GetSubState(), TASK_SHOOT);
    // Copied, because the getter returns a reference to a field that the next spot overwrites.
    const KedoVector3 first = task->GetWanderDestination();
    EXPECT_NEAR(Flat(first, KedoVector3(0, 0, 0)), 35.0f, 1e-3f);
    EXPECT_EQ(task->GetGotoPoint().x, first.x);
    // It drives straight at the wander point at half speed.
    EXPECT_FLOAT_EQ(PhysicsOf(u)->destSpeed, 5.0f);
    // Every 10 s a new spot.
    gameSimWorld->simTime += 9.9f;
    task->Execute();
    // 9.9 s is still short of the 10 s timer, and -1 means that nothing is requested.
    EXPECT_EQ(task->GetNextSubState(), -1);
    // Now 10.1 s have passed. The next Execute only requests SHOOT again; the one after it picks
    // the spot.
    gameSimWorld->simTime += 0.2f;
    task->Execute();
    EXPECT_EQ(task->GetNextSubState(), TASK_SHOOT);
    task->Execute();
    EXPECT_NEAR(Flat(task->GetWanderDestination(), KedoVector3(0, 0, 0)), 35.0f, 1e-3f);
    // Within the leash it keeps wandering; beyond it it goes back to the point itself.
    struct Step {
        float x;
        int sub; // after the update
    } steps[] = {{65.0f, TASK_SHOOT}, {70.0f, TASK_GOTO}, {31.0f, TASK_GOTO}, {29.0f, TASK_SHOOT}};
    // 65 lies exactly on the leash, which still counts as inside. 70 is beyond it and starts the
    // return. At 31 the squared distance 961 is not yet under 900, at 29 it is 841 and wandering
    // resumes.
    for (const Step& s : steps) {
        u->SetPosition(KedoVector3(s.x, 0.0f, 0.0f));
        // The first call requests the change and the second enters it.
        task->Execute();
        task->Execute();
        EXPECT_EQ(task->GetSubState(), s.sub) << s.x;
        if (s.sub == TASK_GOTO) {
            EXPECT_NEAR(Flat(task->GetWanderDestination(), KedoVector3(0, 0, 0)), 0.0f, 1e-3f);
        }
    }
    task->Release();
}

TEST_F(DefenseTest, AGuardFacesAVehicleItEscortsAndLooksAwayFromABuildingOrAPoint) {
    struct Case {
        int category; // of the guarded object; -1 guards a point
        bool faces;
    } cases[] = {{1, true}, {4, false}, {-1, false}};
    for (const Case& k : cases) {
        // The unit stands 20 m down the z axis from the guarded place, so facing it gives a
        // positive z and looking away a negative one.
        GameObject* u = Unit(1, {0, 0, -20});
        GameObject* guarded = Unit(1, {0, 0, 0});
        if (k.category >= 0) guarded->SetCategory(k.category);
        auto* task = k.category >= 0 ? new (true) Rv_DefenseTask(Ctrl(u), guarded)
                                     : new (true) Rv_DefenseTask(Ctrl(u), KedoVector3(0.0f, 0.0f, 0.0f));
        task->Execute();
        // The first Execute only leaves START; this one wanders and sets the facing.
        task->Execute();
        const KedoVector3 f = PhysicsOf(u)->facing;
        EXPECT_FLOAT_EQ(f.y, 0.0f);
        EXPECT_EQ(f.z > 0.0f, k.faces) << k.category;
        // A moving vehicle: each new wander point is taken around where it is then.
        if (k.category == 1) {
            guarded->SetPosition(KedoVector3(500.0f, 0.0f, 0.0f));
            // The unit moves along with the vehicle and stays inside the leash, so the timer
            // causes the new spot rather than a return.
            u->SetPosition(KedoVector3(500.0f, 0.0f, -20.0f));
            gameSimWorld->simTime += 10.1f;
            task->Execute();
            task->Execute();
            EXPECT_NEAR(Flat(task->GetWanderDestination(), KedoVector3(500, 0, 0)), task->GetWanderRadius(),
                        1e-2f);
        }
        task->Release();
    }
}

TEST_F(DefenseTest, AGuardFiresAtPassingEnemiesWithoutLeavingItsPost) {
    GameObject* u = Unit(1, {0, 0, 0});
    Weapon(u, 0);
    Rv_Controller* c = Ctrl(u);
    c->SetCommand(Order(CmdInfo::kDefend, 0, nullptr));
    Unit(2, {0, 0, 200});
    int fired = 0;
    for (int i = 0; i < 120; ++i) {
        Tick(u);
        fired += c->firePrimary ? 1 : 0;
        ASSERT_EQ(c->GetState(), Rv_Controller::DEFEND);
        // The circle is 30 m plus the sizes, and 2 m are allowed for those. Chasing the enemy 200
        // m away would push the destination far past this.
        ASSERT_LE(Flat(TaskOf(u)->GetGotoPoint(), KedoVector3(0, 0, 0)), 32.0f);
    }
    // More than half of the 120 ticks must fire, so one lucky shot is not enough.
    EXPECT_GT(fired, 60);
    EXPECT_EQ(c->GetTask()->GetAttackHelper().GetTarget() != nullptr, true);
}

TEST_F(DefenseTest, DestroyingTheGuardedObjectEndsTheTaskWithoutFiringInThatUpdate) {
    GameObject* u = Unit(1, {0, 0, 0});
    Weapon(u, 0);
    GameObject* guarded = Unit(1, {10, 0, 0});
    Unit(2, {0, 0, 100});
    Rv_Controller* c = Ctrl(u);
    c->SetCommand(Order(CmdInfo::kDefend, int(guarded->GetSeqNo())));
    // Enough ticks for the order to start the task and for the unit to be firing before the object
    // goes.
    Tick(u, 30);
    ASSERT_EQ(c->GetState(), Rv_Controller::DEFEND);
    EXPECT_TRUE(c->firePrimary);
    guarded->Kill();
    Tick(u);
    EXPECT_FALSE(c->firePrimary);
    // DoState returned before Fire and left DONE as a request, so the task still exists here. The
    // following ticks enter DONE and let the controller fall back to WAIT.
    EXPECT_EQ(TaskOf(u)->GetNextSubState(), TASK_DONE);
    Tick(u, 3);
    EXPECT_EQ(c->GetState(), Rv_Controller::WAIT);
    // A defend order along a path guards the path's first point.
    auto* path = new (true) Path(0u, 0, 0, 0, 0.0f);
    PathPoint p;
    p.position = KedoVector3(300.0f, 0.0f, 0.0f);
    path->Append(p);
    c->SetCommand(Order(CmdInfo::kDefend, 0, path));
    Tick(u, 3);
    ASSERT_EQ(c->GetState(), Rv_Controller::DEFEND);
    EXPECT_NEAR(Flat(TaskOf(u)->GetGuardedPlace(), KedoVector3(300, 0, 0)), 0.0f, 1e-3f);
    path->Release();
}

} // namespace
