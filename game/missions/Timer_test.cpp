#include "game/missions/Timer.h"

#include "game/app/AppTestFixture_test.h"
#include "game/missions/utility/MissionUtility.h"

#include <gtest/gtest.h>

namespace {

class TimerTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        StartWorlds();
    }
    static void At(float seconds) { gameSimWorld->simTime = seconds; }
};

TEST_F(TimerTest, ReadsTheSimulationTimeSinceItBegan) {
    Timer t;
    At(5.0f);
    EXPECT_FLOAT_EQ(GetTime(t), 0.0f); // never begun
    At(10.0f);
    BeginTimer(t);
    At(12.5f);
    EXPECT_FLOAT_EQ(GetTime(t), 2.5f);
    StopTimer(t);
    At(19.0f);
    EXPECT_FLOAT_EQ(GetTime(t), 2.5f);
    StopTimer(t); // stopping a stopped timer changes nothing
    EXPECT_FLOAT_EQ(GetTime(t), 2.5f);
    At(20.0f);
    ResumeTimer(t);
    At(21.0f);
    EXPECT_FLOAT_EQ(GetTime(t), 3.5f);
    ResumeTimer(t); // resuming a running timer changes nothing
    EXPECT_FLOAT_EQ(float(t), 3.5f);
    BeginTimer(t); // beginning a running timer restarts it
    EXPECT_FLOAT_EQ(float(t), 0.0f);
}

TEST_F(TimerTest, AssigningKeepsWhetherItRuns) {
    Timer stopped;
    stopped = 5.0f;
    At(100.0f);
    EXPECT_FLOAT_EQ(float(stopped), 5.0f);
    EXPECT_TRUE(stopped.stopped);

    Timer running;
    At(25.0f);
    BeginTimer(running);
    At(30.0f);
    running = 5.0f;
    EXPECT_FLOAT_EQ(float(running), 5.0f);
    At(31.0f);
    EXPECT_FLOAT_EQ(float(running), 6.0f);
}

TEST_F(TimerTest, NoTurnsNoTime) {
    // The clock is the world's simulation time, which only turns advance: while none run (paused,
    // loading) a running timer stands still.
    Timer t;
    At(3.0f);
    BeginTimer(t);
    for (int frame = 0; frame < 10; ++frame) EXPECT_FLOAT_EQ(float(t), 0.0f);
    EXPECT_FLOAT_EQ(MissionUtility::GetTime(), 3.0f);
}

} // namespace
