/*
 * Checks how static and per-frame buffers are placed in their two areas, when bytes return to the
 * fill mark, and what happens at an overrun, a flush and a change of halves. The areas are state
 * shared by the whole process, so the fixture empties them around each of its tests, and the
 * expected offsets count from an empty area. Overruns are observed by turning the panic into an
 * exception. The last test stands outside the fixture and looks at the driver's own record of the
 * areas once the engine has started.
 */
#include "engine/render/gc/gcBuffer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/KedoStartup.h"
#include "engine/core/gcDriverMemory.h"
#include "host/os/OS.h"

namespace {

// Throwing leaves the gcBuffer constructor or GetBuffer before either moves its fill mark, which
// lets a test go on using the area after an overrun.
[[noreturn]] void ThrowingPanic(const char* file, int, const char* message) {
    throw std::runtime_error(std::string(file) + ": " + message);
}

class gcBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Also advances the flush generation and the frame serial, so a buffer left over from an
        // earlier test can't change the counts when it is freed.
        gcBuffer::ResetForTests();
        old = host::os::SetPanicHandler(ThrowingPanic);
    }
    void TearDown() override {
        host::os::SetPanicHandler(old);
        // Turns rewinding off again for whatever runs next in the process.
        gcBuffer::ResetForTests();
    }
    static uint32_t StaticFill() { return gcBuffer::GetAreaState().staticFill; }
    // Meaningful for static buffers only: the distance is taken from the start of the static area.
    static uint32_t Offset(gcBuffer* b) {
        return uint32_t(static_cast<uint8_t*>(b->GetBuffer()) - gcBuffer::GetAreaState().staticStart);
    }
    host::os::PanicHandler old = nullptr;
};

TEST_F(gcBufferTest, StaticBuffersAreLaidOutOn32ByteBoundaries) {
    struct Case {
        unsigned long size;
        uint32_t offset; // where it starts after the buffers before it
    };
    // Each offset is the sum of the earlier sizes rounded up to 32: 33 takes 64 bytes, so the next
    // starts at 64 + 64 = 128, and 100 takes 128, so the last starts at 256.
    const Case cases[] = {{1, 0}, {32, 32}, {33, 64}, {100, 128}, {64, 256}};
    gcBuffer* made[5];
    for (int i = 0; i < 5; ++i) {
        made[i] = new gcBuffer(0, cases[i].size);
        EXPECT_EQ(Offset(made[i]), cases[i].offset) << "size " << cases[i].size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(made[i]->GetBuffer()) % 32, 0u);
        // The size stays as requested; only the space taken in the area is rounded.
        EXPECT_EQ(made[i]->GetSize(), cases[i].size);
    }
    EXPECT_EQ(StaticFill(), 320u);
    EXPECT_EQ(gcBuffer::GetAreaState().staticCount, 5);
    for (gcBuffer* b : made) b->Release();
    EXPECT_EQ(StaticFill(), 0u) << "the last static buffer gone empties the area";
}

TEST_F(gcBufferTest, RewindingGivesBackOnlyTheMostRecentBuffer) {
    gcBufferEnableRewind(true);
    gcBuffer* a = new gcBuffer(0, 64);
    // 40 bytes take 64, so c starts at 128 and the fill is 64 + 64 + 32 = 160.
    gcBuffer* b = new gcBuffer(0, 40);
    gcBuffer* c = new gcBuffer(0, 32);
    ASSERT_EQ(StaticFill(), 160u);
    b->Release(); // not the last: its bytes lie under c
    EXPECT_EQ(StaticFill(), 160u);
    gcBuffer* d = new gcBuffer(0, 32);
    EXPECT_EQ(Offset(d), 160u) << "a new buffer never overlaps a live one";
    d->Release(); // the last: back to where it started
    EXPECT_EQ(StaticFill(), 160u);
    c->Release();
    EXPECT_EQ(StaticFill(), 128u) << "b's bytes stay used: they lie under c until a goes";
    a->Release();
    EXPECT_EQ(StaticFill(), 0u);
}

TEST_F(gcBufferTest, WithoutRewindingFreedBytesStayUsedUntilTheAreaEmpties) {
    gcBuffer* a = new gcBuffer(0, 64);
    gcBuffer* b = new gcBuffer(0, 64);
    b->Release();
    // Rewinding is off after the fixture's reset, so even the most recent buffer leaves the mark
    // alone.
    EXPECT_EQ(StaticFill(), 128u);
    a->Release();
    EXPECT_EQ(StaticFill(), 0u);
}

TEST_F(gcBufferTest, ResizeGivesBackTheTailOfTheMostRecentBuffer) {
    gcBuffer* a = new gcBuffer(0, 0); // open-ended: a display list's limit
    EXPECT_EQ(a->GetSize(), gcBuffer::kOpenEndedBytes);
    EXPECT_EQ(StaticFill(), gcBuffer::kOpenEndedBytes);
    a->Resize(100);
    EXPECT_EQ(a->GetSize(), 100u);
    // 100 rounds up to 128, and the mark moves back from 0x40000 to there.
    EXPECT_EQ(StaticFill(), 128u);
    gcBuffer* b = new gcBuffer(0, 64);
    a->Resize(10); // no longer the last: only its size changes
    EXPECT_EQ(a->GetSize(), 10u);
    EXPECT_EQ(StaticFill(), 192u);
    b->Release();
    a->Release();
}

TEST_F(gcBufferTest, StaticOverrunIsFatalAndLeavesTheAreaAsItWas) {
    const uint32_t capacity = gcBuffer::GetAreaState().staticCapacity;
    gcBuffer* a = new gcBuffer(0, capacity - 32);
    testing::internal::CaptureStderr();
    // 33 bytes need 64 where 32 are left, hence the reported capacity + 32.
    EXPECT_THROW(new gcBuffer(0, 33), std::runtime_error);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("***** static buffer over-run, used " + std::to_string(capacity + 32) + " of " +
                       std::to_string(capacity) + " bytes *****"),
              std::string::npos)
        << out;
    EXPECT_EQ(StaticFill(), capacity - 32);
    EXPECT_EQ(gcBuffer::GetAreaState().staticCount, 1);
    gcBuffer* exact = new gcBuffer(0, 32); // exactly full
    EXPECT_EQ(StaticFill(), capacity);
    exact->Release();
    a->Release();
}

TEST_F(gcBufferTest, PerFrameRequestsFillAHalfExactlyAndOneByteMoreIsFatal) {
    const uint32_t half = gcBuffer::GetAreaState().halfBytes;
    gcBuffer* a = new gcBuffer(1, half - 64);
    gcBuffer* b = new gcBuffer(1, 64);
    ASSERT_NE(a->GetBuffer(), nullptr);
    ASSERT_NE(b->GetBuffer(), nullptr) << "a request that exactly fills the half succeeds";
    EXPECT_EQ(gcBuffer::GetAreaState().frameFill, half);

    gcBuffer::StartFrame();
    gcBuffer* c = new gcBuffer(1, half - 64);
    // 65 bytes round up to 96, so the request ends at half - 64 + 96 = half + 32, counted from the
    // start of the current half.
    gcBuffer* d = new gcBuffer(1, 65);
    ASSERT_NE(c->GetBuffer(), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_THROW(d->GetBuffer(), std::runtime_error);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("***** dynamic buffer over-run, used " + std::to_string(half + 32) + " of " +
                       std::to_string(half) + " bytes *****"),
              std::string::npos)
        << out;
    for (gcBuffer* x : {a, b, c, d}) x->Release();
}

TEST_F(gcBufferTest, HalvesAlternateAtEachPresentation) {
    const gcBuffer::AreaState s = gcBuffer::GetAreaState();
    gcBuffer* b = new gcBuffer(1, 48);
    EXPECT_EQ(b->GetBuffer(), s.frameStart);
    EXPECT_EQ(b->GetBuffer(), s.frameStart) << "the memory stays the same for the rest of the frame";
    gcBuffer* other = new gcBuffer(1, 8);
    // The 48 bytes of b occupy 64.
    EXPECT_EQ(other->GetBuffer(), s.frameStart + 64);

    gcBuffer::StartFrame();
    EXPECT_EQ(gcBuffer::GetAreaState().frame, 1);
    EXPECT_EQ(b->GetBuffer(), s.frameStart + s.halfBytes) << "fresh memory from the other half";
    gcBuffer::StartFrame();
    EXPECT_EQ(gcBuffer::GetAreaState().frame, 0);
    EXPECT_EQ(b->GetBuffer(), s.frameStart);
    EXPECT_EQ(gcBuffer::GetAreaState().staticFill, 0u) << "per-frame buffers take nothing static";
    b->Release();
    other->Release();
}

TEST_F(gcBufferTest, FlushEmptiesTheStaticAreaAndLaterFreesDoNotDisturbIt) {
    gcBuffer* old = new gcBuffer(0, 64);
    testing::internal::CaptureStderr();
    gcBufferFlush();
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("gcBufferFlush, buffer not empty on call to flush!"),
        std::string::npos);
    EXPECT_EQ(StaticFill(), 0u);
    gcBuffer* fresh = new gcBuffer(0, 32);
    gcBuffer* second = new gcBuffer(0, 32);
    old->Release(); // from before the flush: not counted any more
    // The old buffer carries the earlier generation, so its destructor returns before lowering the
    // count; otherwise 1 would remain.
    EXPECT_EQ(gcBuffer::GetAreaState().staticCount, 2);
    EXPECT_EQ(StaticFill(), 64u);
    second->Release();
    fresh->Release();
    EXPECT_EQ(StaticFill(), 0u);
}

TEST(gcDriverMemoryTest, PublishesTheSpanOfBothAreas) {
    // The areas are read from the driver directly, because gcBuffer chooses its areas once, at
    // first use, and may already have settled on its fallback arrays.
    KedoStartup::InitEngine();
    const gcDriverArea fixed = gcDriverGetStaticArea();
    const gcDriverArea frame = gcDriverGetDynamicArea();
    ASSERT_NE(fixed.start, nullptr);
    EXPECT_EQ(gSaveArenaLo, fixed.start);
    EXPECT_EQ(gDynBuffer, frame.start);
    const uintptr_t end = reinterpret_cast<uintptr_t>(frame.start) + frame.size;
    // The saved upper bound is the end of the per-frame area rounded down to 32 bytes.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(gSaveArenaHi), end & ~uintptr_t(31));
}

} // namespace
