/*
 * Drives the frame clock with simulated OS time, so that steps come out as exact millisecond
 * counts without real waiting. The clock's state is static and outlives each test, so the tests of
 * frame time begin with Init, and the system clock is compared with an earlier reading. The
 * playback test records a run into memory and repeats it at another pace, which shows that steps
 * come from the journal and not from the live clock.
 */
#include "engine/core/KedoTime.h"

#include "engine/core/KedoJournal.h"
#include "engine/core/KedoJournalTestStream.h"
#include "host/os/OS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class ClockTest : public testing::Test {
protected:
    void SetUp() override {
        host::os::SetDeterministic(true);
        // As at program start: Init does not clear the wait of an earlier pause, which the first
        // Resume after it would add to the step.
        KedoTime::dwWait = 0;
    }
    // Runs after a failed test as well, so a journal stream left open does not reach the next
    // test.
    void TearDown() override { CloseRecording(); }
    static void Wait(int64_t ms) { host::os::AdvanceTime(host::os::MillisecondsToTicks(ms)); }
};

TEST_F(ClockTest, SysClockCountsMillisecondsOfTheTimeBase) {
    const unsigned int before = KedoTime::GetSysClock();
    Wait(1000);
    EXPECT_EQ(KedoTime::GetSysClock(), before + 1000);
    // Fractions of a millisecond accumulate instead of being lost at each reading.
    const host::os::Time half = host::os::MillisecondsToTicks(1) / 2;
    // The first half leaves the count at 1000.5 ms, which reads as 1000; the second completes the
    // millisecond.
    host::os::AdvanceTime(half);
    EXPECT_EQ(KedoTime::GetSysClock(), before + 1000);
    host::os::AdvanceTime(half);
    EXPECT_EQ(KedoTime::GetSysClock(), before + 1001);
}

TEST_F(ClockTest, InitIsPausedWithNominalStep) {
    KedoTime::Init();
    EXPECT_TRUE(KedoTime::IsPaused());
    EXPECT_FLOAT_EQ(KedoTime::GetStep(), 0.1f);
    EXPECT_EQ(KedoTime::GetTimeMs(), 0u);
    Wait(16);
    KedoTime::Update();
    // Init leaves the clock paused, so the 16 ms show up in the step but not in game time.
    EXPECT_EQ(KedoTime::dwStep, 16u);
    EXPECT_EQ(KedoTime::GetTimeMs(), 0u);
    EXPECT_EQ(KedoTime::dwFrame, 1u);
}

TEST_F(ClockTest, RunningClockAdvancesByStep) {
    KedoTime::Init();
    KedoTime::Start(5000);
    EXPECT_FLOAT_EQ(KedoTime::GetTime(), 5.0f);
    EXPECT_TRUE(KedoTime::IsPaused()); // Start leaves the paused state alone
    // With a wait of 0, Resume takes the present as the last reading, so the next step is just the
    // 20 ms that follow.
    KedoTime::Resume();
    Wait(20);
    KedoTime::Update();
    EXPECT_EQ(KedoTime::GetTimeMs(), 5020u);
    EXPECT_FLOAT_EQ(KedoTime::GetTime(), 5.02f);
    EXPECT_FLOAT_EQ(KedoTime::GetStep(), 0.02f);
    EXPECT_FLOAT_EQ(KedoTime::fStepInv, 50.0f);
}

TEST_F(ClockTest, PausedIntervalIsDropped) {
    KedoTime::Init();
    KedoTime::Resume();
    // Brings the last reading up to the present, so that Pause finds exactly the 10 ms waited
    // below.
    KedoTime::Update();
    const uint32_t time = KedoTime::GetTimeMs();
    Wait(10);
    KedoTime::Pause();
    Wait(2000);
    KedoTime::Resume();
    Wait(6);
    KedoTime::Update();
    // 10 ms before the pause plus 6 after the resume; the 2000 between them are left out.
    EXPECT_EQ(KedoTime::dwStep, 16u);
    EXPECT_EQ(KedoTime::GetTimeMs(), time + 16);
}

TEST_F(ClockTest, PausedClockMeasuresStepButKeepsTime) {
    KedoTime::Init();
    // Start sets the time to 100 but does not resume, so the 33 ms must not be added.
    KedoTime::Start(100);
    Wait(33);
    KedoTime::Update();
    EXPECT_EQ(KedoTime::dwStep, 33u);
    EXPECT_EQ(KedoTime::GetTimeMs(), 100u);
}

TEST_F(ClockTest, ZeroStepHasInfiniteInverse) {
    KedoTime::Init();
    KedoTime::Update();
    // No time passes between the two updates, so both read the same clock value and the step is 0.
    KedoTime::Update();
    EXPECT_EQ(KedoTime::dwStep, 0u);
    EXPECT_EQ(KedoTime::GetStep(), 0.0f);
    EXPECT_TRUE(std::isinf(KedoTime::fStepInv));
    EXPECT_GT(KedoTime::fStepInv, 0.0f);
}

TEST_F(ClockTest, PlaybackRepeatsRecordedSteps) {
    std::vector<uint8_t> bytes;
    // True opens the stream for recording; the same bytes are opened with false for playback
    // below.
    KedoJournal::SetStream(new MemoryJournalStream(&bytes), true);
    KedoTime::Init();
    KedoTime::Resume();
    const int waits[] = {16, 17, 50};
    uint32_t steps[3];
    for (int i = 0; i < 3; ++i) {
        Wait(waits[i]);
        KedoTime::Update();
        steps[i] = KedoTime::dwStep;
    }
    CloseRecording();

    // A replay on a machine that runs at another pace sees the recorded steps.
    KedoJournal::SetStream(new MemoryJournalStream(&bytes), false);
    // Init, Resume and each Update pass one reading through the journal, so playback must make the
    // same calls in the same order as the recording.
    KedoTime::Init();
    KedoTime::Resume();
    for (int i = 0; i < 3; ++i) {
        // Only 1 ms passes per frame here, so a step taken from the live clock would be 1 instead
        // of 16, 17 or 50.
        Wait(1);
        KedoTime::Update();
        EXPECT_EQ(KedoTime::dwStep, steps[i]) << i;
    }
    // Fixed values guard against a recording whose steps were wrong to begin with, which playback
    // would match all the same.
    EXPECT_EQ(steps[0], 16u);
    EXPECT_EQ(steps[2], 50u);
}

TEST(ClockText, ToString) {
    struct Case {
        float seconds;
        const char* text;
    };
    // 59.9 and 3599.9 show that seconds are cut off and not rounded up into the next minute or
    // hour. 3725 is 3600 + 2 * 60 + 5, which needs zero padding in both lower fields.
    const Case cases[] = {
        {0.0f, "0:00"},     {59.9f, "0:59"},      {60.0f, "1:00"},      {754.0f, "12:34"},
        {3599.9f, "59:59"}, {3600.0f, "1:00:00"}, {3725.0f, "1:02:05"}, {36000.0f, "10:00:00"},
    };
    for (const Case& c : cases) {
        char out[36];
        KedoTime::ToString(c.seconds, out);
        EXPECT_STREQ(out, c.text) << c.seconds;
    }
}

} // namespace
