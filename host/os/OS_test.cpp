/*
 * Checks the os layer through its public calls: arena and heaps, cache listeners, virtual and real
 * time, interrupt callbacks, and the panic, report and reset paths. The layer keeps its state for
 * the whole process, so the fixture resets it around each of its tests. Heap tests go from the
 * arena bounds through InitAlloc to CreateHeap, in that order. Interrupt tests post callbacks that
 * append to two shared vectors, which are then compared with the expected order and mask levels.
 * Calls that end the process run inside EXPECT_EXIT, which confines the exit to a child process.
 */
#include "host/os/OS.h"
#include "host/os/ReportsHeard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace os = host::os;

namespace {

class OSTest : public ::testing::Test {
protected:
    void SetUp() override { os::ResetForTests(); }
    void TearDown() override { os::ResetForTests(); }

    // A heap over the whole arena, as the engine makes it.
    os::HeapHandle MakeHeap(uint32_t capacity) {
        // InitAlloc has to come before CreateHeap and returns the raised bottom of the arena, so
        // the heap starts above the bookkeeping. The 2 is the number of heaps that can exist at
        // once.
        uint8_t* lo = static_cast<uint8_t*>(os::InitAlloc(os::GetArenaLo(), os::GetArenaHi(), 2));
        return os::CreateHeap(lo, lo + capacity);
    }
};

// ---- Memory ---------------------------------------------------------------------------------------

TEST_F(OSTest, ArenaIsRealMemoryOfTheConsoleSize) {
    auto* lo = static_cast<uint8_t*>(os::GetArenaLo());
    auto* hi = static_cast<uint8_t*>(os::GetArenaHi());
    EXPECT_EQ(os::GetConsoleSimulatedMemSize(), 24u << 20);
    ASSERT_EQ(static_cast<uint32_t>(hi - lo), 24u << 20);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lo) % 32, 0u);
    // Both ends are usable memory (the video driver keeps its buffers there).
    lo[0] = 1;
    // hi is one past the end, so the last usable byte is hi[-1].
    hi[-1] = 2;
    EXPECT_EQ(lo[0] + hi[-1], 3);
}

TEST_F(OSTest, DevelopmentMemorySizeAppliesOnlyBeforeTheArenaIsMade) {
    // This has to precede the first GetArenaLo, since asking for the arena is what fixes its size.
    os::SetConsoleSimulatedMemSize(48u << 20);
    auto* lo = static_cast<uint8_t*>(os::GetArenaLo());
    EXPECT_EQ(static_cast<uint32_t>(static_cast<uint8_t*>(os::GetArenaHi()) - lo), 48u << 20);
    os::SetConsoleSimulatedMemSize(24u << 20); // too late: the arena is in use
    EXPECT_EQ(os::GetConsoleSimulatedMemSize(), 48u << 20);
    os::SetConsoleSimulatedMemSize(12345); // not a console size
    EXPECT_EQ(os::GetConsoleSimulatedMemSize(), 48u << 20);
}

TEST_F(OSTest, FindBlockGivesTheBlockHoldingAnAddress) {
    os::HeapHandle heap = MakeHeap(1 << 20);
    auto* a = static_cast<uint8_t*>(os::AllocFromHeap(heap, 100));
    auto* b = static_cast<uint8_t*>(os::AllocFromHeap(heap, 7));
    const void* start = nullptr;
    uint32_t bytes = 0;
    // a + 99 is the last of the 100 bytes asked for. The size reported is the one asked for, not
    // the 128 it is rounded up to.
    ASSERT_TRUE(os::FindBlock(a + 99, &start, &bytes));
    EXPECT_EQ(start, a);
    EXPECT_EQ(bytes, 100u);
    ASSERT_TRUE(os::FindBlock(b, &start, &bytes));
    EXPECT_EQ(bytes, 7u);
    // Either answer is allowed here, a miss or some other block, as long as the address is not
    // credited to a.
    const bool past = os::FindBlock(a + 100, &start, &bytes); // just past the block
    EXPECT_TRUE(!past || start != a);
    int onTheStack = 0;
    EXPECT_FALSE(os::FindBlock(&onTheStack, &start, &bytes));
    os::FreeToHeap(heap, a);
    const bool freed = os::FindBlock(a, &start, &bytes);
    EXPECT_TRUE(!freed || start != a);
    os::FreeToHeap(heap, b);
}

// Thousands of blocks of small and large sizes, freed in a scattered order and asked for again:
// the heap must keep charging exactly and know, for any address, which live block holds it.
TEST_F(OSTest, ManyBlocksFreedInAnyOrderKeepExactChargesAndLookups) {
    os::HeapHandle heap = MakeHeap(16 << 20);
    struct Live {
        uint8_t* block;
        uint32_t size;
    };
    std::vector<Live> live;
    uint64_t charged = 0;
    // The expected cost of a block: at least one byte, rounded up to 32, plus a 32-byte header.
    // Size 0 costs 32 + 32 = 64, and size 33 costs 64 + 32 = 96.
    auto charge = [](uint32_t size) { return (std::max(size, 1u) + 31) / 32 * 32 + 32; };
    auto alloc = [&](uint32_t size) {
        auto* b = static_cast<uint8_t*>(os::AllocFromHeap(heap, size));
        ASSERT_NE(b, nullptr) << size;
        // Writes each byte asked for, so the block must be real writable memory, one byte of it
        // even for size 0.
        std::memset(b, 0x5A, std::max(size, 1u));
        live.push_back({b, size});
        charged += charge(size);
    };
    // Compares the heap's total with the running sum, then looks up each live block by its first,
    // middle and last byte (0, 50 and 99 for size 100) and by the byte just past it.
    auto check = [&] {
        ASSERT_EQ(os::HeapUsedBytes(heap), charged);
        for (const Live& l : live) {
            const uint32_t asked = std::max(l.size, 1u);
            for (uint32_t offset : {0u, asked / 2, asked - 1}) {
                const void* start = nullptr;
                uint32_t bytes = 0;
                ASSERT_TRUE(os::FindBlock(l.block + offset, &start, &bytes)) << l.size << " +" << offset;
                ASSERT_EQ(start, l.block);
                ASSERT_EQ(bytes, asked);
            }
            const void* start = nullptr;
            uint32_t bytes = 0;
            const bool past = os::FindBlock(l.block + asked, &start, &bytes);
            ASSERT_TRUE(!past || start != l.block) << l.size;
        }
    };
    // Sizes on both sides of the class edges and of the largest size kept in classes.
    const uint32_t sizes[] = {0, 1, 31, 32, 33, 100, 480, 2047, 2048, 2049, 4000, 9000};
    // 7 shares no factor with the 12 sizes, so each run of 12 allocations uses every size once, in
    // mixed order: 0, 2047, 31, 2049 and so on. One such run is charged 20384 bytes, so the 250
    // runs take 5096000, well within the 16 MB heap.
    for (int i = 0; i < 3000; ++i) alloc(sizes[(i * 7) % std::size(sizes)]);
    check();
    // Free every third block, starting from the middle, then some again (refused, nothing changes).
    std::vector<Live> freed;
    // Starts at index 1500 and wraps from 2997 to 0. As 3000 is a multiple of 3, the 1000 steps
    // meet 1000 different blocks, leaving 2000 live.
    for (size_t i = live.size() / 2, n = 0; n < live.size(); i = (i + 3) % live.size(), n += 3) {
        if (!live[i].block) continue;
        os::FreeToHeap(heap, live[i].block);
        charged -= charge(live[i].size);
        // The copy is taken before the pointer is cleared, because the repeated frees below need
        // the old address.
        freed.push_back(live[i]);
        live[i].block = nullptr;
    }
    // Cleared entries must go before check(), which looks up the address of every entry left in
    // the list.
    std::erase_if(live, [](const Live& l) { return !l.block; });
    check();
    // Repeats 200 of the 1000 frees. This must happen before anything is allocated again: an
    // address handed out anew would be a live block, and freeing it would be valid.
    for (size_t i = 0; i < freed.size(); i += 5) os::FreeToHeap(heap, freed[i].block);
    ASSERT_EQ(os::HeapUsedBytes(heap), charged);
    // Blocks asked for again, of other sizes in the same classes: the sizes asked now are the ones
    // reported.
    for (int i = 0; i < 1000; ++i) alloc(sizes[(i * 5) % std::size(sizes)] / 2 + 1);
    // The new sizes run from 1 (0 / 2 + 1) to 4501 (9000 / 2 + 1). A reused block that still
    // reported its earlier size would fail here.
    check();
    for (const Live& l : live) os::FreeToHeap(heap, l.block);
    EXPECT_EQ(os::HeapUsedBytes(heap), 0u);
}

TEST_F(OSTest, InitAllocTakesAlignedBookkeepingFromTheBottom) {
    auto* lo = static_cast<uint8_t*>(os::GetArenaLo());
    auto* newLo = static_cast<uint8_t*>(os::InitAlloc(lo, os::GetArenaHi(), 2));
    EXPECT_GT(newLo, lo);
    // Both bottoms are multiples of 32, so the bookkeeping for two heaps takes between 32 and 256
    // bytes.
    EXPECT_LE(newLo - lo, 256);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(newLo) % 32, 0u);
}

TEST_F(OSTest, HeapHandsOutAlignedDistinctBlocksAndChargesThem) {
    os::HeapHandle heap = MakeHeap(1 << 20);
    ASSERT_NE(heap, os::kNoHeap);
    EXPECT_EQ(os::HeapCapacity(heap), 1u << 20);
    std::vector<void*> blocks;
    for (uint32_t size : {1u, 31u, 32u, 33u, 1000u}) {
        void* b = os::AllocFromHeap(heap, size);
        ASSERT_NE(b, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 32, 0u) << size;
        std::memset(b, 0xAB, size);
        blocks.push_back(b);
    }
    // Sizes rounded up to 32 plus a 32-byte header each.
    EXPECT_EQ(os::HeapUsedBytes(heap), (32 + 32 + 32 + 64 + 1024) + 5 * 32u);
    for (void* b : blocks) os::FreeToHeap(heap, b);
    EXPECT_EQ(os::HeapUsedBytes(heap), 0u);
}

TEST_F(OSTest, HeapRefusesWhatWouldExceedItsCapacityAndRecoversOnFree) {
    os::HeapHandle heap = MakeHeap(1024);
    void* a = os::AllocFromHeap(heap, 480); // charged 512
    void* b = os::AllocFromHeap(heap, 480); // charged 512: exactly full
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(os::HeapUsedBytes(heap), 1024u);
    // Even one byte would be charged 64, and nothing is left.
    EXPECT_EQ(os::AllocFromHeap(heap, 1), nullptr);
    EXPECT_EQ(os::AllocFromHeap(heap, 0xFFFFFFFFu), nullptr); // no overflow in the rounding
    os::FreeToHeap(heap, a);
    // The freed 512 bytes are exactly what another block of 480 is charged, so it fits again.
    EXPECT_NE(os::AllocFromHeap(heap, 480), nullptr);
}

TEST_F(OSTest, HeapRefusesForeignAndDoubleFrees) {
    os::HeapHandle heap = MakeHeap(4096);
    void* a = os::AllocFromHeap(heap, 64);
    int local = 0;
    os::FreeToHeap(heap, &local); // not a block of this heap: refused, nothing freed
    os::FreeToHeap(heap, nullptr);
    // The block of 64 and its header are still charged: neither refused free changed the total.
    EXPECT_EQ(os::HeapUsedBytes(heap), 96u);
    os::FreeToHeap(heap, a);
    os::FreeToHeap(heap, a); // a second free is refused, not passed on to the host
    EXPECT_EQ(os::HeapUsedBytes(heap), 0u);
}

TEST_F(OSTest, HeapSlotsAreLimitedAndReusableAfterDestroy) {
    // MakeHeap is not used here, because both heaps must come from a single InitAlloc call.
    auto* lo = static_cast<uint8_t*>(os::InitAlloc(os::GetArenaLo(), os::GetArenaHi(), 2));
    os::HeapHandle a = os::CreateHeap(lo, lo + 1024);
    os::HeapHandle b = os::CreateHeap(lo + 1024, lo + 2048);
    ASSERT_NE(a, os::kNoHeap);
    ASSERT_NE(b, os::kNoHeap);
    EXPECT_NE(a, b);
    // The range is valid and free, but both slots are taken.
    EXPECT_EQ(os::CreateHeap(lo + 2048, lo + 4096), os::kNoHeap);
    EXPECT_EQ(os::CreateHeap(lo + 8, lo + 8), os::kNoHeap); // empty range

    ASSERT_NE(os::AllocFromHeap(a, 100), nullptr); // freed by DestroyHeap
    // SetCurrentHeap returns the heap that was current before, here none.
    EXPECT_EQ(os::SetCurrentHeap(a), os::kNoHeap);
    // Destroying the current heap also clears the current heap, and the old handle then refuses
    // allocations instead of reaching released memory.
    os::DestroyHeap(a);
    EXPECT_EQ(os::GetCurrentHeap(), os::kNoHeap);
    EXPECT_EQ(os::AllocFromHeap(a, 16), nullptr);
    // With b still alive, this succeeds only because destroying a gave its slot back.
    EXPECT_NE(os::CreateHeap(lo, lo + 512), os::kNoHeap);
}

TEST_F(OSTest, CreateHeapNeedsInitAlloc) {
    auto* lo = static_cast<uint8_t*>(os::GetArenaLo());
    // The range itself is good; without InitAlloc there is no slot to put a heap in.
    EXPECT_EQ(os::CreateHeap(lo, lo + 1024), os::kNoHeap);
}

TEST_F(OSTest, CacheMaintenanceReachesListenersUntilRemoved) {
    struct Seen {
        std::vector<os::CacheOp> ops;
        uint32_t bytes = 0;
    } seen;
    // The lambda captures nothing, so it can be passed as a plain function pointer; what it
    // records goes through ctx.
    auto listener = [](void* ctx, os::CacheOp op, void*, uint32_t bytes) {
        auto* s = static_cast<Seen*>(ctx);
        s->ops.push_back(op);
        s->bytes += bytes;
    };
    char buffer[64];
    os::DCFlushRange(buffer, 64); // nobody listens yet
    os::AddCacheListener(listener, &seen);
    // The sizes are distinct powers of two, so the sum tells which calls were heard: 1 + 2 + 4 =
    // 7, while the 8 sent after removal would make it 15.
    os::DCFlushRange(buffer, 1);
    os::DCInvalidateRange(buffer, 2);
    os::DCStoreRange(buffer, 4);
    os::RemoveCacheListener(listener, &seen);
    os::DCStoreRange(buffer, 8);
    EXPECT_EQ(seen.ops,
              (std::vector<os::CacheOp>{os::CacheOp::Flush, os::CacheOp::Invalidate, os::CacheOp::Store}));
    EXPECT_EQ(seen.bytes, 7u);
}

// ---- Time -----------------------------------------------------------------------------------------

TEST_F(OSTest, VirtualTimeMovesOnlyWhenAdvanced) {
    // Power-on time is virtual: nothing sleeps until a window asks for the wall clock.
    EXPECT_TRUE(os::IsDeterministic());
    EXPECT_EQ(os::GetTime(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(os::GetTime(), 0);
    os::AdvanceTime(os::MillisecondsToTicks(16));
    EXPECT_EQ(os::GetTime(), 16 * (os::kTimerClock / 1000));
    EXPECT_EQ(os::TicksToMilliseconds(os::GetTime()), 16);
    // GetTick is the low 32 bits of GetTime.
    EXPECT_EQ(os::GetTick(), static_cast<uint32_t>(os::GetTime()));
}

TEST_F(OSTest, TheCalendarStandsStillUntilTimeIsAdvancedThenFollowsTheRealDate) {
    // A headless run derives its random seed from the calendar: it must repeat.
    EXPECT_EQ(os::CalendarSeconds(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(os::CalendarSeconds(), 0);
    // Only whole seconds count: 2500 ms gives 2.
    os::AdvanceTime(os::MillisecondsToTicks(2500));
    EXPECT_EQ(os::CalendarSeconds(), 2);
    os::SetDeterministic(false);
    EXPECT_GT(os::CalendarSeconds(), 1700000000); // a date after 2023
}

TEST_F(OSTest, RealTimeNeverRunsBackwardsAcrossModeChanges) {
    os::SetDeterministic(false);
    os::Time t0 = os::GetTime();
    os::Time t1 = os::GetTime();
    EXPECT_GE(t1, t0);
    // Virtual time carries on from the real time already reached; going back to 0 would break the
    // order checked below.
    os::SetDeterministic(true);
    os::Time v = os::GetTime();
    EXPECT_GE(v, t1);
    os::AdvanceTime(1000);
    os::SetDeterministic(false);
    // Ticks added in virtual mode are kept when real time resumes, hence v + 1000 and not just v.
    EXPECT_GE(os::GetTime(), v + 1000);
}

// ---- Interrupts -----------------------------------------------------------------------------------

std::vector<int> gOrder;
// The mask level seen by each callback, filled in step with gOrder, so the same index in both
// describes one call.
std::vector<int> gLevels;

// The context pointer is never followed: it carries a small integer made by Tag, which Record
// turns back into a number.
void Record(void* ctx) {
    gOrder.push_back(static_cast<int>(reinterpret_cast<intptr_t>(ctx)));
    gLevels.push_back(os::InterruptMaskLevel());
}

void* Tag(int n) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(n));
}

class InterruptTest : public OSTest {
protected:
    // The vectors belong to the whole file and ResetForTests does not know them, so they are
    // cleared here to keep one test's callbacks out of the next.
    void SetUp() override {
        OSTest::SetUp();
        gOrder.clear();
        gLevels.clear();
    }
};

TEST_F(InterruptTest, CallbacksRunInPostingOrderMaskedAtAPoll) {
    os::PostInterrupt(Record, Tag(1));
    os::PostInterrupt(Record, Tag(2));
    os::PostInterrupt(Record, Tag(3));
    EXPECT_TRUE(gOrder.empty()); // posting never runs anything
    os::PollInterrupts();
    EXPECT_EQ(gOrder, (std::vector<int>{1, 2, 3}));
    // Each callback runs one level deep, since the poll masks interrupts around it.
    EXPECT_EQ(gLevels, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(os::InterruptMaskLevel(), 0);
    os::PollInterrupts();
    // The second poll adds nothing: a posted callback runs once.
    EXPECT_EQ(gOrder.size(), 3u);
}

TEST_F(InterruptTest, MaskedCallbacksWaitAndRunWhenUnmasked) {
    // The result is whether interrupts were enabled before the call, and is meant to be handed
    // back to RestoreInterrupts.
    bool enabled = os::DisableInterrupts();
    EXPECT_TRUE(enabled);
    os::PostInterrupt(Record, Tag(1));
    os::PollInterrupts();
    EXPECT_TRUE(gOrder.empty());
    EXPECT_FALSE(os::RestoreInterrupts(enabled)); // masked before this call
    EXPECT_EQ(gOrder, std::vector<int>{1});       // unmasking is a poll point

    os::DisableInterrupts();
    os::PostInterrupt(Record, Tag(2));
    // Reports the state before the call, masked, and like RestoreInterrupts runs what was waiting.
    EXPECT_FALSE(os::EnableInterrupts());
    EXPECT_EQ(gOrder, (std::vector<int>{1, 2}));
}

TEST_F(InterruptTest, DisableRestorePairsNest) {
    bool outer = os::DisableInterrupts();
    bool inner = os::DisableInterrupts();
    EXPECT_TRUE(outer);
    EXPECT_FALSE(inner);
    EXPECT_EQ(os::InterruptMaskLevel(), 2);
    os::PostInterrupt(Record, Tag(1));
    // inner is false, so this undoes only the second disable, from level 2 to 1, and the callback
    // keeps waiting. Restoring outer then reaches 0 and runs it.
    os::RestoreInterrupts(inner);
    EXPECT_EQ(os::InterruptMaskLevel(), 1);
    EXPECT_TRUE(gOrder.empty());
    os::RestoreInterrupts(outer);
    EXPECT_EQ(os::InterruptMaskLevel(), 0);
    EXPECT_EQ(gOrder, std::vector<int>{1});
}

TEST_F(InterruptTest, RestoringDisabledAtLevelZeroMasks) {
    // With no disable to undo, restoring the disabled state raises the level from 0 to 1. The
    // result is true because interrupts were enabled until then.
    EXPECT_TRUE(os::RestoreInterrupts(false));
    EXPECT_EQ(os::InterruptMaskLevel(), 1);
    EXPECT_FALSE(os::RestoreInterrupts(true));
    EXPECT_EQ(os::InterruptMaskLevel(), 0);
    EXPECT_TRUE(os::EnableInterrupts()); // already enabled: stays at 0
    EXPECT_EQ(os::InterruptMaskLevel(), 0);
}

void PostTwoMore(void* ctx) {
    Record(ctx);
    os::PostInterrupt(Record, Tag(10));
    os::PostInterrupt(Record, Tag(11));
    os::PollInterrupts(); // masked inside a callback: runs nothing now
}

TEST_F(InterruptTest, CallbacksPostedByCallbacksRunInTheSamePoll) {
    os::PostInterrupt(PostTwoMore, Tag(1));
    os::PostInterrupt(Record, Tag(2));
    os::PollInterrupts();
    // Callback 1 adds 10 and 11 behind 2, which was already queued, so 2 still runs before them.
    EXPECT_EQ(gOrder, (std::vector<int>{1, 2, 10, 11}));
}

// Entered at level 1, this drops to 0 with a callback pending and then masks twice, which would
// leave level 2.
void UnbalancedEnable(void* ctx) {
    Record(ctx);
    os::PostInterrupt(Record, Tag(5));
    os::EnableInterrupts();
    os::DisableInterrupts();
    os::DisableInterrupts();
}

TEST_F(InterruptTest, CallbackCannotLeaveTheMaskChangedOrReenter) {
    os::PostInterrupt(UnbalancedEnable, Tag(1));
    os::PollInterrupts();
    EXPECT_EQ(gOrder, (std::vector<int>{1, 5}));
    // Callback 5 also sees level 1, so the level was put back after the first callback and not
    // only at the end of the poll.
    EXPECT_EQ(gLevels, (std::vector<int>{1, 1}));
    EXPECT_EQ(os::InterruptMaskLevel(), 0);
}

int gSourceRuns = 0;
void CountingSource() {
    ++gSourceRuns;
    // The tag is the run number, so the order recorded also shows which run posted the callback.
    os::PostInterrupt(Record, Tag(gSourceRuns));
}

TEST_F(InterruptTest, PollSourcesRunOncePerPollBeforeTheCallbacks) {
    // The fixture clears only the two vectors, so this counter is reset by hand.
    gSourceRuns = 0;
    os::AddPollSource(CountingSource);
    os::AddPollSource(CountingSource); // registered once
    os::PollInterrupts();
    EXPECT_EQ(gSourceRuns, 1);
    // The callback posted by the source ran in the same poll, so sources come before the dispatch.
    EXPECT_EQ(gOrder, std::vector<int>{1});
    os::DisableInterrupts();
    os::EnableInterrupts(); // unmasking dispatches but does not run the sources
    EXPECT_EQ(gSourceRuns, 1);
}

// ---- Diagnostics ----------------------------------------------------------------------------------

struct PanicSeen : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throwing is the way back into the test: a handler that merely returns lets Panic end the
// process.
void ThrowingHandler(const char* file, int line, const char* message) {
    throw PanicSeen(std::string(file) + ":" + std::to_string(line) + ":" + message);
}

TEST_F(OSTest, PanicHandlerReceivesFileLineAndFormattedMessage) {
    // The previous handler is returned, and after the reset there is none.
    EXPECT_EQ(os::SetPanicHandler(ThrowingHandler), nullptr);
    try {
        os::Panic("Thing.cpp", 42, "bad %s %d", "value", 7);
        FAIL() << "Panic returned";
    } catch (const PanicSeen& e) {
        EXPECT_STREQ(e.what(), "Thing.cpp:42:bad value 7");
    }
    EXPECT_EQ(os::SetPanicHandler(nullptr), ThrowingHandler);
}

// A progress line is printed as a report is, but only a report counts as a fault (a benchmark
// that loads a mission must be able to pass), and a report stays counted while nobody hears it.
TEST(OSReportTest, NotesPrintButOnlyReportsCount) {
    // The count runs from the start of the program, so the test compares differences and not
    // totals.
    const unsigned long before = os::ReportsMade();
    testing::internal::CaptureStderr();
    os::Note("loading %s\n", "m01.wld");
    const std::string noted = testing::internal::GetCapturedStderr();
    EXPECT_EQ(noted, "loading m01.wld\n");
    EXPECT_EQ(os::ReportsMade(), before);

    testing::internal::CaptureStderr();
    os::SetReportsHeard(false);
    os::Note("unheard\n");
    os::Report("fault %d\n", 3);
    // Set back before the checks, so that later tests have their reports printed again.
    os::SetReportsHeard(true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(os::ReportsMade(), before + 1);
    // FirstReport keeps the first report of the whole program, so it is this one only if none came
    // before. It holds the formatted text although nobody heard it.
    if (before == 0) {
        EXPECT_STREQ(os::FirstReport(), "fault 3\n");
    }
}

void ReturningHandler(const char*, int, const char*) {}

TEST(OSDeathTest, DefaultPanicPrintsFileLineMessageAndExitsWithOne) {
    // These tests have no fixture, so they do the reset themselves.
    os::ResetForTests();
    // The last argument is a pattern matched against the child's stderr, so the dot and the
    // parentheses are escaped.
    EXPECT_EXIT(os::Panic("Thing.cpp", 42, "Not enough %s", "VM"), ::testing::ExitedWithCode(1),
                "Thing\\.cpp\\(42\\): Not enough VM");
}

TEST(OSDeathTest, PanicStillStopsWhenTheHandlerReturns) {
    os::ResetForTests();
    // The handler is set inside the statement, so it exists only in the child process and the
    // parent's stays as it was.
    EXPECT_EXIT(
        {
            os::SetPanicHandler(ReturningHandler);
            os::Panic("a.cpp", 1, "stop");
        },
        ::testing::ExitedWithCode(1), "a\\.cpp\\(1\\): stop");
}

TEST(OSDeathTest, ResetSystemEndsTheRunWithTheResetCode) {
    // The second argument becomes the exit code: 0 here, 3 below.
    EXPECT_EXIT(os::ResetSystem(os::ResetKind::Restart, 0, false), ::testing::ExitedWithCode(0), "restart");
    EXPECT_EXIT(os::ResetSystem(os::ResetKind::HotReset, 3, true), ::testing::ExitedWithCode(3), "");
}

} // namespace
