/*
 * Checks the base task's machinery: the order of the Init, Clean and Do steps, the damage flag,
 * the lookup of sub-state names, and a simple task that fires at a point. A logging task records
 * each step with its sub-state number, so whole sequences can be compared. The damage test edits
 * the unit's status record between updates.
 */
#include "game/ai/world/AiUnitFixture_test.h"
#include "game/ai/world/tasks/Rv_Task.h"
#include "game/ai/world/tasks/SitFireTask.h"

#include <string>
#include <vector>

namespace {

using aiunittest::AiUnitTest;

// A task that logs its sub-state operations; entering START asks for SHOOT at once.
class LoggingTask : public Rv_Task {
public:
    explicit LoggingTask(Rv_Controller* owner) : Rv_Task(owner, nullptr) {
        // Without this the task would begin in DONE and Execute would log nothing.
        subState = nextSubState = TASK_START;
    }
    void Request(int s) { nextSubState = s; }
    std::vector<std::string> log;

protected:
    void InitState() override {
        log.push_back("init " + std::to_string(subState));
        if (subState == TASK_START) nextSubState = TASK_SHOOT;
    }
    void CleanState() override { log.push_back("clean " + std::to_string(subState)); }
    void DoState() override { log.push_back("do " + std::to_string(subState)); }
};

class TaskTest : public AiUnitTest {};

TEST_F(TaskTest, AnInitThatAsksForAnotherSubStateRunsNoDoInThatUpdate) {
    GameObject* u = Unit(1, {0, 0, 0});
    auto* task = new (true) LoggingTask(Ctrl(u));
    task->Execute();
    // The clean comes first although START was never entered, because old and new sub-state are
    // both START. There is no "do 1", as the init asked for SHOOT.
    EXPECT_EQ(task->log, (std::vector<std::string>{"clean 1", "init 1"}));
    task->Execute();
    EXPECT_EQ(task->log, (std::vector<std::string>{"clean 1", "init 1", "clean 1", "init 4", "do 4"}));
    task->Request(TASK_DONE);
    task->Execute(); // entering DONE ends the task without a Do
    EXPECT_TRUE(task->Done());
    // A finished task must add nothing more to the log.
    const size_t n = task->log.size();
    task->Execute();
    EXPECT_EQ(task->log.size(), n);
    task->Release();
}

TEST_F(TaskTest, TheTookDamageFlagComparesWithThePreviousExecute) {
    GameObject* u = Unit(1, {0, 0, 0});
    StatusData* status = StatusData::Get(u);
    auto* task = new (true) LoggingTask(Ctrl(u));
    task->Execute();
    EXPECT_FALSE(task->TookDamage());
    // The first row counts as damage against the unit's starting values. Repeating it clears the
    // flag, losing 10 hull sets it again, and the rise to 95 and 45 does not.
    struct Step {
        float hull, shield;
        bool took;
    } steps[] = {{100, 40, true}, {100, 40, false}, {90, 40, true}, {95, 45, false}, {95, 45, false}};
    for (const Step& s : steps) {
        status->hull = s.hull;
        status->shield = s.shield;
        task->Execute();
        EXPECT_EQ(task->TookDamage(), s.took) << s.hull << " " << s.shield;
    }
    task->Release();
}

// Lower and mixed case spellings must match, since both sides hash in lower case. DONE has a name
// in the table but lies outside the searched range, so it gives -1 like an unknown word.
TEST(SubTaskNames, AreFoundByCaseBlindCrcExceptDone) {
    struct Case {
        const char* name;
        int value;
    } cases[] = {{"NO_STATE", 0},
                 {"kamikaze", TASK_KAMIKAZE},
                 {"Bombard", TASK_BOMBARD},
                 {"BUZZ", 7},
                 {"in_formation", TASK_IN_FORMATION},
                 {"DONE", -1},
                 {"strafe", -1},
                 {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(gFindSubTask(CalcLowerCRC(c.name, 0)), c.value) << c.name;
}

TEST_F(TaskTest, ASitFireTaskFiresAtPointsLeftOfAboutElevenDegreesRightAndTurnsToThem) {
    struct Case {
        KedoVector3 point;
        bool fires;
        // For points ahead this is the sine of the angle to the point: 19 / sqrt(19 * 19 + 100 *
        // 100) = 0.1867. For points behind the unit it is a full 1 or -1, even where the sine is
        // small, as at (-10, 0, -100).
        float steer;
    } cases[] = {
        {{0, 0, 100}, true, 0.0f},     {{-100, 0, 0}, true, -1.0f},    {{-10, 0, -100}, true, -1.0f},
        {{19, 0, 100}, true, 0.1867f}, {{21, 0, 100}, false, 0.2055f}, {{100, 0, -10}, false, 1.0f},
    };
    for (const Case& c : cases) {
        GameObject* u = Unit(1, {0, 0, 0});
        Rv_Controller* ctrl = Ctrl(u);
        auto* task = new (true) SitFireTask(ctrl, c.point);
        // Cleared first, so a set trigger can only come from this Execute.
        ctrl->firePrimary = false;
        task->Execute();
        EXPECT_EQ(ctrl->firePrimary, c.fires) << c.point.x << " " << c.point.z;
        EXPECT_NEAR(ctrl->steer, c.steer, 1e-3f) << c.point.x << " " << c.point.z;
        task->Release();
    }
}

} // namespace
