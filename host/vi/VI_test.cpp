/*
 * Drives the video interface through waits and poll points, mostly on virtual time, and checks
 * which retraces happen and what each one does. The fixture resets the os and vi state, selects
 * deterministic time and installs a presenter that writes to a Log; the retrace callbacks write to
 * the same Log, so one list shows the order of everything. Tests then change the mode, buffers,
 * blanking or callbacks, let time pass, and compare the count, the clock or the list. The last
 * test does without the fixture because it checks the state before a time mode is chosen.
 */
#include "host/vi/VI.h"

#include "host/os/OS.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace host;

// Everything the retrace path does, in order, as text: "pre 1", "show A 640x480", "post 1".
struct Log {
    std::vector<std::string> events;
    // Add fills the three lists together. NextShown clears only events, so the indexes match only
    // in a test that has not cleared it.
    std::vector<int> maskLevels;
    std::vector<std::thread::id> threads;
    void Add(std::string event) {
        events.push_back(std::move(event));
        maskLevels.push_back(os::InterruptMaskLevel());
        threads.push_back(std::this_thread::get_id());
    }
};
// Retrace callbacks receive a count and no context, so they find the log here. It is set only
// while a fixture test runs, and Pre and Post use it unchecked.
Log* g_log = nullptr;

// Only the addresses matter, as names for the buffers; no test reads the contents.
char g_bufferA[16], g_bufferB[16];

std::string Name(const void* frameBuffer) {
    if (!frameBuffer) return "black";
    if (frameBuffer == g_bufferA) return "A";
    if (frameBuffer == g_bufferB) return "B";
    return "?";
}

// The context is the Log handed to SetPresenter. A null frame buffer, which the interface passes
// while black, is logged as "black".
void Present(void* context, const void* frameBuffer, uint16_t width, uint16_t height) {
    static_cast<Log*>(context)->Add("show " + Name(frameBuffer) + " " + std::to_string(width) + "x" +
                                    std::to_string(height));
}
void Pre(uint32_t count) {
    g_log->Add("pre " + std::to_string(count));
}
void Post(uint32_t count) {
    g_log->Add("post " + std::to_string(count));
}

class VITest : public ::testing::Test {
protected:
    void SetUp() override {
        os::ResetForTests();
        vi::ResetForTests();
        // Chosen before any wait, so the retrace timer takes its first time from the virtual
        // clock.
        os::SetDeterministic(true);
        g_log = &log;
        // Has to follow the vi reset, which removes the presenter.
        vi::SetPresenter(Present, &log);
    }
    void TearDown() override {
        g_log = nullptr;
        // Drops the presenter and callbacks before the log they write to is destroyed with the
        // fixture.
        vi::ResetForTests();
        os::ResetForTests();
    }
    // The frame shown by the next retrace.
    std::string NextShown() {
        log.events.clear();
        vi::WaitForRetrace();
        // The last event is the presenter's as long as no post-retrace callback is set; a
        // pre-retrace callback logs before it. With no presenter and no callbacks the list is
        // empty.
        return log.events.empty() ? "nothing" : log.events.back();
    }
    Log log;
};

TEST_F(VITest, DeterministicWaitAdvancesOneFieldPerRetrace) {
    const struct {
        const vi::RenderModeObj* mode;
        int64_t fieldTicks;
    } cases[] = {
        // 60/1.001 fields a second and 50 a second, on the 40.5 MHz time base.
        {&vi::Ntsc480IntDf, 675675},
        {&vi::Eurgb60Hz480IntDf, 675675},
        {&vi::Pal528IntDf, 810000},
    };
    for (const auto& c : cases) {
        vi::Configure(c.mode);
        EXPECT_EQ(vi::FieldTicks(), c.fieldTicks);
        // For a later mode it also uses up the field already scheduled at the old length: on the
        // change to PAL this wait still ends after 675675 ticks, and only the next retrace is set
        // 810000 ahead.
        vi::WaitForRetrace(); // starts the timer: the first wait is one field from its start as well
        for (int i = 0; i < 5; ++i) {
            const os::Time before = os::GetTime();
            const uint32_t count = vi::GetRetraceCount();
            vi::WaitForRetrace();
            EXPECT_EQ(vi::GetRetraceCount(), count + 1);
            EXPECT_EQ(os::GetTime() - before, c.fieldTicks);
        }
    }
}

TEST_F(VITest, TimePassedElsewhereOnlyCompletesTheCurrentField) {
    vi::WaitForRetrace();
    const os::Time fieldStart = os::GetTime();
    // The next retrace keeps its scheduled time, so the wait adds only 675675 - 1000 = 674675
    // ticks.
    os::AdvanceTime(1000);
    vi::WaitForRetrace();
    EXPECT_EQ(os::GetTime() - fieldStart, vi::FieldTicks());
}

TEST_F(VITest, RetracesHappenAtPollPointsWithoutAWait) {
    vi::WaitForRetrace();
    const uint32_t count = vi::GetRetraceCount();
    log.events.clear();
    // Lands exactly on the third retrace's time, which counts as reached, so one poll produces
    // three retraces and the presenter runs for each.
    os::AdvanceTime(3 * vi::FieldTicks());
    os::PollInterrupts();
    EXPECT_EQ(vi::GetRetraceCount(), count + 3);
    EXPECT_EQ(log.events.size(), 3u);
}

TEST_F(VITest, CallbacksRunPreThenShowThenPostOnTheGameThreadMasked) {
    // Setting a callback returns the one it replaces: none after the reset.
    EXPECT_EQ(vi::SetPreRetraceCallback(Pre), nullptr);
    EXPECT_EQ(vi::SetPostRetraceCallback(Post), nullptr);
    vi::WaitForRetrace();
    vi::WaitForRetrace();
    const std::vector<std::string> expected = {"pre 1", "show black 640x480", "post 1",
                                               "pre 2", "show black 640x480", "post 2"};
    EXPECT_EQ(log.events, expected);
    // Every event, the presenter's included, must have been logged with interrupts masked and on
    // the thread that waited.
    for (int level : log.maskLevels) EXPECT_GT(level, 0);
    for (std::thread::id id : log.threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(vi::SetPreRetraceCallback(nullptr), &Pre);
    EXPECT_EQ(vi::SetPostRetraceCallback(nullptr), &Post);
}

TEST_F(VITest, CallbacksWaitWhileTheGameMasksInterrupts) {
    vi::SetPreRetraceCallback(Pre);
    const bool enabled = os::DisableInterrupts();
    // The wait can end while masked because the count goes up when the retrace is produced, not
    // when its handler runs.
    vi::WaitForRetrace(); // the retrace is counted, its callbacks wait for the unmask
    EXPECT_EQ(vi::GetRetraceCount(), 1u);
    EXPECT_TRUE(log.events.empty());
    os::RestoreInterrupts(enabled);
    // Stops the test here on an empty list, since front() needs an element.
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.front(), "pre 1");
}

TEST_F(VITest, FrameBufferChangesReachTheScreenAtTheRetraceAfterFlush) {
    vi::SetBlack(false);
    vi::SetNextFrameBuffer(g_bufferA);
    EXPECT_EQ(NextShown(), "show black 640x480"); // written but not flushed
    vi::Flush();
    EXPECT_EQ(NextShown(), "show A 640x480");
    vi::SetNextFrameBuffer(g_bufferB);
    // Buffer B is written but not flushed, so A stays on screen.
    EXPECT_EQ(NextShown(), "show A 640x480");
    vi::Flush();
    vi::SetBlack(true); // written after the flush, before the retrace: latched with it
    EXPECT_EQ(NextShown(), "show black 640x480");
    // The buffer is not set again: B was latched together with black, so it appears once blanking
    // ends.
    vi::SetBlack(false);
    vi::Flush();
    EXPECT_EQ(NextShown(), "show B 640x480");
    // With no new flush the retrace shows the same buffer again.
    EXPECT_EQ(NextShown(), "show B 640x480");
}

// A display loop hands over the finished buffer from its pre-retrace callback; it must be on
// screen at that same retrace.
void FlipToB(uint32_t) {
    vi::SetNextFrameBuffer(g_bufferB);
    vi::Flush();
}

TEST_F(VITest, BufferFlushedByThePreRetraceCallbackShowsAtThatRetrace) {
    vi::SetBlack(false);
    vi::SetNextFrameBuffer(g_bufferA);
    vi::Flush();
    EXPECT_EQ(NextShown(), "show A 640x480");
    // The callback runs before the latch within a retrace, so B replaces A at the very next one
    // and not one field later.
    vi::SetPreRetraceCallback(FlipToB);
    EXPECT_EQ(NextShown(), "show B 640x480");
}

TEST_F(VITest, PresenterGetsTheModeSizes) {
    vi::Configure(&vi::Pal528IntDf);
    vi::SetBlack(false);
    vi::SetNextFrameBuffer(g_bufferA);
    vi::Flush();
    EXPECT_EQ(NextShown(), "show A 640x528");
    // Retraces go on without a presenter, but nothing is logged.
    vi::SetPresenter(nullptr, nullptr);
    EXPECT_EQ(NextShown(), "nothing");
}

TEST_F(VITest, ConfigureKeepsTheModeAndRefusesBadOnes) {
    EXPECT_EQ(vi::GetRenderMode().tvMode, vi::kTvModeNtscInt);
    vi::Configure(&vi::Pal528IntDf);
    // Refers to the interface's own record, not a copy, so a later accepted Configure would show
    // through it.
    const vi::RenderModeObj& mode = vi::GetRenderMode();
    EXPECT_EQ(mode.tvMode, vi::kTvModePalInt);
    EXPECT_EQ(mode.efbHeight, 528);
    EXPECT_EQ(mode.xfbHeight, 528);
    const uint8_t filter[7] = {8, 8, 10, 12, 10, 8, 8};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(mode.vfilter[i], filter[i]);

    vi::RenderModeObj bad = vi::Ntsc480IntDf;
    // Format 7 is none of the known ones (0, 1, 2 and 5), so the mode is refused although its
    // sizes are good.
    bad.tvMode = vi::TvMode(static_cast<vi::TvFormat>(7), vi::kScanInterlaced);
    vi::Configure(&bad);
    bad = vi::Ntsc480IntDf;
    bad.xfbHeight = 0;
    vi::Configure(&bad);
    vi::Configure(nullptr);
    // After three refusals the PAL mode is still in force, for its code and for the field length
    // alike.
    EXPECT_EQ(vi::GetRenderMode().tvMode, vi::kTvModePalInt);
    EXPECT_EQ(vi::FieldTicks(), 810000);
}

TEST_F(VITest, RealTimeWaitEndsAfterOneRetrace) {
    os::SetDeterministic(false);
    vi::WaitForRetrace();
    vi::WaitForRetrace();
    // At least two and not exactly two: on the host clock a stall can let one wait produce several
    // retraces.
    EXPECT_GE(vi::GetRetraceCount(), 2u);
}

// A headless run repeats only when its virtual time starts at 0, which needs nobody to have read
// the host clock before the host chose deterministic mode.
TEST(VIStartUp, ReadsNoClockBeforeTheFirstWait) {
    os::ResetForTests();
    vi::ResetForTests();
    vi::Init();
    vi::Configure(&vi::Ntsc480IntDf);
    vi::SetNextFrameBuffer(g_bufferA);
    vi::SetBlack(false);
    vi::Flush();
    // The retrace timer starts at the first wait, so this poll must return without asking for the
    // time.
    os::PollInterrupts();
    os::SetDeterministic(true);
    EXPECT_EQ(os::GetTime(), 0);
    vi::WaitForRetrace();
    // The first retrace comes one full field after the timer starts, here at 0, so the clock reads
    // 675675.
    EXPECT_EQ(os::GetTime(), vi::FieldTicks());
    // No fixture cleans up after this test, so it resets both states itself.
    vi::ResetForTests();
    os::ResetForTests();
}

} // namespace
