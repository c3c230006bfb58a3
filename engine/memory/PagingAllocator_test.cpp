/*
 * Checks the rounding and class functions on their own, then block layout, reuse and exhaustion on
 * allocators built fresh for each test, and last the shared instance. Reuse is shown by comparing
 * addresses and the count of unused bytes. Tests that expect a fatal stop install a throwing panic
 * handler for their duration.
 */
#include "engine/memory/PagingAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/core/KedoArray.h"
#include "host/os/OS.h"

namespace {

// Turns the fatal stop into an exception the test can catch.
[[noreturn]] void ThrowingPanic(const char*, int, const char* message) {
    // The file and line are dropped because the allocators pass __FILE__ and __LINE__, which shift
    // with any edit.
    throw std::runtime_error(message);
}

// Puts the previous handler back on scope exit, however the test ends.
class PanicGuard {
public:
    PanicGuard() : mOld(host::os::SetPanicHandler(ThrowingPanic)) {}
    ~PanicGuard() { host::os::SetPanicHandler(mOld); }

private:
    host::os::PanicHandler mOld;
};

// Works only for blocks from PagingAllocator2; regions from PagingAllocator have no header.
uint32_t HeaderOf(void* block) {
    uint32_t r = 0;
    std::memcpy(&r, static_cast<unsigned char*>(block) - 4, 4);
    return r;
}

TEST(PagingAllocator2, SizeClassesFollowTheRoundingRule) {
    // The sizes sit on both sides of each limit. 220 plus the header is 224, the last small block;
    // 6140 plus the header is exactly 6 KB, the last size with a class.
    struct Case {
        unsigned int size, rounded;
        int cls;
    } cases[] = {
        {0, 32, 0},      {1, 32, 0},       {28, 32, 0},      {29, 64, 1},      {188, 192, 5},
        {189, 224, 6},   {220, 224, 6},    {221, 1024, 7},   {224, 1024, 7},   {1020, 1024, 7},
        {1021, 2048, 8}, {6140, 6144, 12}, {6141, 7168, -1}, {6200, 7168, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PagingAllocator2::RoundedSize(c.size), c.rounded) << c.size;
        EXPECT_EQ(PagingAllocator2::ClassOf(c.rounded), c.cls) << c.size;
    }
}

TEST(PagingAllocator2, BlocksAreAlignedAndCarryTheirSize) {
    PagingAllocator regions;
    PagingAllocator2 alloc(regions);
    alloc.Init();
    EXPECT_EQ(regions.UsedRegions(), 5);
    for (unsigned int size : {1u, 224u, 6140u, 6200u, 100u}) {
        void* p = alloc.malloc(size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u) << size;
        EXPECT_EQ(HeaderOf(p), PagingAllocator2::RoundedSize(size));
        std::memset(p, 0xA5, size); // ASan sees any overlap with the next block
    }
    EXPECT_EQ(alloc.GetMallocCount(), 5);
}

TEST(PagingAllocator2, FreedBlocksComeBackInTheirClassOnly) {
    PagingAllocator regions;
    PagingAllocator2 alloc(regions);
    alloc.Init();
    // Requests of 1, 20, 28 and 5 bytes all round to 32, so they share class 0.
    void* a = alloc.malloc(1);
    void* b = alloc.malloc(20);
    alloc.free(a);
    alloc.free(b);
    unsigned int unused = alloc.GetUnusedBytes();
    EXPECT_EQ(alloc.malloc(28), b); // last freed first
    EXPECT_EQ(alloc.malloc(5), a);
    // An unchanged count proves both blocks came from the free list and not from fresh space.
    EXPECT_EQ(alloc.GetUnusedBytes(), unused);

    void* big = alloc.malloc(224); // class 7: a 1 KB block
    alloc.free(big);
    EXPECT_NE(alloc.malloc(100), big); // class 3 never takes it
    EXPECT_EQ(alloc.malloc(900), big);

    // Over 6 KB: served by the bump pointer and never reused.
    void* huge = alloc.malloc(6200);
    alloc.free(huge);
    EXPECT_NE(alloc.malloc(6200), huge);
    // The huge block counts as a free although it is never handed out again.
    EXPECT_EQ(alloc.GetFreeCount(), 4);
    alloc.free(nullptr);
    EXPECT_EQ(alloc.GetFreeCount(), 4);
}

TEST(PagingAllocator2, ExhaustionStopsWithNotEnoughVM) {
    PanicGuard guard;
    PagingAllocator regions;
    PagingAllocator2 alloc(regions);
    alloc.Init();
    // 5 MB less the 28 bytes of alignment: 639 blocks of 8 KB fit, the 640th does not.
    for (int i = 0; i < 639; ++i) alloc.malloc(8000);
    try {
        // 8000 bytes round to 8192. After 639 of them 8164 bytes are left, 28 too few.
        alloc.malloc(8000);
        FAIL() << "no stop";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Not enough VM\n");
    }
}

TEST(PagingAllocator, RegionsArePageRoundedConsecutiveAndLimitedTo32) {
    PanicGuard guard;
    PagingAllocator regions(64 * 1024 * 1024);
    auto* first = static_cast<unsigned char*>(regions.malloc(1));
    auto* second = static_cast<unsigned char*>(regions.malloc(4097));
    EXPECT_EQ(second - first, 4096);
    EXPECT_EQ(first[0], 0x44);
    EXPECT_EQ(second[8191], 0x44);
    // The 32 regions use only 33 pages, so the entries run out long before the span does.
    for (int i = 2; i < 32; ++i) regions.malloc(100);
    try {
        regions.malloc(100);
        FAIL() << "no stop";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "no more vm entries");
    }
    regions.free(second);
    EXPECT_EQ(regions.UsedRegions(), 31);
    // The freed entry is used again, but for new addresses further along the span.
    EXPECT_NE(regions.malloc(100), nullptr);
}

TEST(PagingAllocator, GetPagingAllocatorPublishesOneInstance) {
    // The published pointer is global, so it is saved here and restored at the end for other
    // tests.
    KedoAllocator* saved = pagingAllocator;
    KedoAllocator* paging = GetPagingAllocator();
    ASSERT_NE(paging, nullptr);
    EXPECT_EQ(GetPagingAllocator(), paging);
    EXPECT_EQ(pagingAllocator, paging);
    EXPECT_EQ(KedoAllocator::mArray[paging->GetIndex()], paging);
    void* p = paging->malloc(300);
    paging->free(p);
    // 300 and 260 bytes both round to 1 KB, so the block just freed comes straight back.
    EXPECT_EQ(paging->malloc(260), p);
    paging->free(p);
    pagingAllocator = saved;
}

} // namespace
