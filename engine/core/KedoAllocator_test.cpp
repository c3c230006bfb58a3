/*
 * Checks the allocator table, the pools, the permanent bump allocator and the raw heap calls
 * against the live engine heap. Tests that need a known starting state build a local allocator,
 * which holds a table slot until its scope ends; the others use the static getters, whose pool
 * allocators are shared by element size. Heap effects are differences between two HeapUsed
 * readings, so nothing else may allocate from that heap in between.
 */
#include "engine/core/KedoAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/gcDriverMemory.h"
#include "host/os/OS.h"

// Element sizes in these tests are used by no other test, so that the pool allocators they meet
// are fresh whatever order the tests run in.

namespace {

uintptr_t Addr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

uint32_t HeapUsed() {
    return host::os::HeapUsedBytes(host::os::GetCurrentHeap());
}

// While an instance lives, a fatal stop throws its message as a runtime_error, which a test can
// catch. The destructor puts the earlier handler back for the tests that follow.
struct PanicUnwinds {
    PanicUnwinds() {
        previous = host::os::SetPanicHandler(
            [](const char*, int, const char* message) { throw std::runtime_error(message); });
    }
    ~PanicUnwinds() { host::os::SetPanicHandler(previous); }
    host::os::PanicHandler previous;
};

} // namespace

TEST(KedoAllocator, EveryAllocatorSitsInTheTableAtItsIndex) {
    KedoAllocator* all[] = {KedoAllocator::GetGenericAllocator(), KedoAllocator::GetVisPermAllocator(),
                            KedoAllocator::GetVisAllocator(16, 2004),
                            KedoAllocator::GetSimAllocator(16, 2008)};
    std::set<unsigned int> indices;
    for (KedoAllocator* a : all) {
        ASSERT_NE(a, nullptr);
        EXPECT_LT(a->GetIndex(), 256u);
        EXPECT_EQ(KedoAllocator::mArray[a->GetIndex()], a);
        indices.insert(a->GetIndex());
    }
    EXPECT_EQ(indices.size(), 4u);
    EXPECT_EQ(KedoAllocator::GetGenericAllocator(), all[0]);
    EXPECT_EQ(KedoAllocator::GetVisPermAllocator(), all[1]);
    EXPECT_FALSE(all[0]->GetFlag());
    EXPECT_FALSE(all[1]->GetFlag());
    // KedoBaseNode's copy constructor passes this flag to CreateClone to choose the side for
    // cloned children, so a pool first requested as visual must report true.
    EXPECT_TRUE(all[2]->GetFlag());
}

TEST(KedoAllocator, AllocatorGivesItsSlotBackWhenDestroyed) {
    unsigned int index;
    {
        KedoAllocator local;
        index = local.GetIndex();
        EXPECT_EQ(KedoAllocator::mArray[index], &local);
    }
    EXPECT_EQ(KedoAllocator::mArray[index], nullptr);
    // The first allocator had taken the lowest free slot, so everything below is still occupied
    // and the same index comes up again.
    KedoAllocator again;
    EXPECT_EQ(again.GetIndex(), index); // the lowest free slot
}

TEST(KedoAllocator, FullTableIsAFatalStop) {
    PanicUnwinds unwinds;
    // Owned here so that the filler slots are given back when the test ends; otherwise no later
    // test could register an allocator.
    std::vector<std::unique_ptr<KedoAllocator>> fillers;
    // The table fills while it is being walked. Each filler takes the lowest free slot, which is
    // the one the loop stands on because the earlier ones are already occupied, so one pass leaves
    // no gap.
    for (KedoAllocator* slot : KedoAllocator::mArray)
        if (!slot) fillers.push_back(std::make_unique<KedoAllocator>());
    for (KedoAllocator* slot : KedoAllocator::mArray) ASSERT_NE(slot, nullptr);
    try {
        KedoAllocator oneTooMany;
        FAIL() << "a 257th allocator was registered at index " << oneTooMany.GetIndex();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("allocator table full"), std::string::npos) << e.what();
    }
}

TEST(KedoAllocator, KindsShareOnePoolAllocatorPerSizeAndTheFirstCountStays) {
    KedoAllocator* sim = KedoAllocator::GetSimAllocator(16, 2040);
    EXPECT_EQ(KedoAllocator::GetVisAllocator(32, 2040), sim);
    EXPECT_EQ(KedoAllocator::GetTempAllocator(8, 2040), sim);
    EXPECT_EQ(static_cast<KedoPoolBaseAllocator*>(sim)->GetElementsPerPool(), 16);
    EXPECT_EQ(static_cast<KedoPoolBaseAllocator*>(sim)->GetElementSize(), 2040);
    KedoAllocator* other = KedoAllocator::GetTempAllocator(32, 2044);
    EXPECT_NE(other, sim);
    EXPECT_EQ(static_cast<KedoPoolBaseAllocator*>(other)->GetElementsPerPool(), 32);
}

TEST(KedoAllocator, PoolHandsOutConsecutiveElementsAndOpensPoolsWhenFull) {
    KedoPoolBaseAllocator pool(3, 2052, true);
    char* a = static_cast<char*>(pool.malloc(2052));
    char* b = static_cast<char*>(pool.malloc(2052));
    char* c = static_cast<char*>(pool.malloc(2052));
    EXPECT_EQ(pool.GetPoolCount(), 1);
    // With three elements a pool, a, b and c sit at offsets 0, 2052 and 4104 and use it up, so
    // this request has to open the second pool.
    char* d = static_cast<char*>(pool.malloc(2052));
    EXPECT_EQ(b, a + 2052);
    EXPECT_EQ(c, a + 2 * 2052);
    EXPECT_EQ(pool.GetPoolCount(), 2);
    EXPECT_EQ(pool.FindPool(a), pool.FindPool(c));
    EXPECT_NE(pool.FindPool(d), pool.FindPool(a));
    EXPECT_EQ(pool.FindPool(d)->block, d);
}

TEST(KedoAllocator, ElementsAbove4096BytesGetAPoolEach) {
    KedoPoolBaseAllocator big(16, 5000, true);
    EXPECT_EQ(big.GetElementsPerPool(), 1);
    void* a = big.malloc(5000);
    void* b = big.malloc(5000);
    EXPECT_EQ(big.GetPoolCount(), 2);
    EXPECT_NE(big.FindPool(a), big.FindPool(b));
    // The limit is exclusive: 4096 keeps the requested 16 elements a pool, 4097 drops to one.
    EXPECT_EQ(KedoPoolBaseAllocator(16, 4097, true).GetElementsPerPool(), 1);
    EXPECT_EQ(KedoPoolBaseAllocator(16, 4096, true).GetElementsPerPool(), 16);
}

TEST(KedoAllocator, LastFreedElementIsReusedFirst) {
    KedoAllocator* pool = KedoAllocator::GetSimAllocator(16, 2060);
    void* a = pool->malloc(2060);
    void* b = pool->malloc(2060);
    // Freeing a and then b leaves the list as b, a, so the requests below get them in the reverse
    // order of the frees.
    pool->free(a);
    pool->free(b);
    EXPECT_EQ(pool->malloc(2060), b);
    EXPECT_EQ(pool->malloc(2060), a);
    pool->free(a);
    pool->free(b);
}

TEST(KedoAllocator, ElementsSmallerThanAPointerStillHoldTheFreeLink) {
    KedoPoolBaseAllocator pool(4, 2, false);
    char* a = static_cast<char*>(pool.malloc(2));
    char* b = static_cast<char*>(pool.malloc(2));
    // A free element stores the link in its first word. With a stride of 2 bytes, freeing a would
    // write that pointer over b and the elements after it, so the stride is raised to the pointer
    // size.
    EXPECT_GE(b - a, int(sizeof(void*)));
    pool.free(a);
    pool.free(b);
    EXPECT_EQ(pool.malloc(2), b);
    EXPECT_EQ(pool.malloc(2), a);
}

TEST(KedoAllocator, PurgeGivesBackOnlyPoolsWhoseElementsAreAllFree) {
    KedoPoolBaseAllocator pool(4, 2068, true);
    std::vector<void*> first, second, third;
    for (int i = 0; i < 4; ++i) first.push_back(pool.malloc(2068));
    for (int i = 0; i < 4; ++i) second.push_back(pool.malloc(2068));
    third.push_back(pool.malloc(2068)); // a pool that handed out one element of four
    ASSERT_EQ(pool.GetPoolCount(), 3);

    for (void* e : first) pool.free(e);
    for (int i = 1; i < 4; ++i) pool.free(second[i]); // second[0] stays in use
    pool.free(third[0]);

    const uint32_t usedBefore = HeapUsed();
    pool.Purge();
    EXPECT_EQ(pool.GetPoolCount(), 1);
    // At least 2 * (4 * 2068 + 8) = 16560 bytes must come back. The third pool counts in full
    // although it handed out one element, since its block was allocated for four.
    EXPECT_GE(usedBefore - HeapUsed(), 2u * (4 * 2068 + 8));
    // Purge has to unlink the elements of a released pool as well; a link left behind would make a
    // later malloc hand out memory the heap has already taken back.
    for (void* e : first) {
        EXPECT_EQ(pool.FindPool(e), nullptr);
        EXPECT_FALSE(pool.IsOnFreeList(e));
    }
    EXPECT_FALSE(pool.IsOnFreeList(third[0]));
    ASSERT_NE(pool.FindPool(second[0]), nullptr);
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(pool.IsOnFreeList(second[i]));

    // The survivor's free elements are served again, then the pool goes on bumping.
    std::set<void*> again;
    for (int i = 0; i < 3; ++i) again.insert(pool.malloc(2068));
    EXPECT_EQ(again, std::set<void*>(second.begin() + 1, second.end()));
}

TEST(KedoAllocator, PurgePoolMemoryPurgesEveryPoolAllocator) {
    auto* a = static_cast<KedoPoolBaseAllocator*>(KedoAllocator::GetVisAllocator(2, 2076));
    auto* b = static_cast<KedoPoolBaseAllocator*>(KedoAllocator::GetSimAllocator(2, 2080));
    // Pools ignore the size argument, so 0 still yields a full element.
    void* ea = a->malloc(0);
    void* eb = b->malloc(0);
    void* kept = b->malloc(0);
    void* other = b->malloc(0); // second pool of b
    a->free(ea);
    b->free(eb);
    b->free(other);
    // The only pool of a is entirely free. In b, eb and kept filled the first pool and other
    // opened the second, so only the second can go while kept is in use.
    PurgePoolMemory();
    EXPECT_EQ(a->GetPoolCount(), 0);
    EXPECT_EQ(b->GetPoolCount(), 1);
    EXPECT_NE(b->FindPool(kept), nullptr);
    b->free(kept);
}

TEST(KedoAllocator, PermanentBlocksAreLaidBackToBackAligned) {
    KedoVisPermAllocator perm(1024);
    char* start = perm.GetBlockStart();
    ASSERT_NE(start, nullptr);
    char* a = static_cast<char*>(perm.malloc(10));
    char* b = static_cast<char*>(perm.malloc(6));
    char* c = static_cast<char*>(perm.malloc(1));
    EXPECT_EQ(a, start);
    EXPECT_EQ(b, a + 16); // 10 bytes, aligned for the largest scalar type
    EXPECT_EQ(c, b + 16);
    for (char* p : {a, b, c}) EXPECT_EQ(Addr(p) % alignof(std::max_align_t), 0u);
    perm.free(a); // never frees
    // The 1-byte request for c still advanced by 16, so the four blocks start at offsets 0, 16, 32
    // and 48.
    EXPECT_EQ(perm.malloc(16), c + 16);
}

TEST(KedoAllocator, PermanentAllocatorOpensBlocksAsTheRulesSay) {
    struct Case {
        const char* what;
        unsigned int filler; // taken first from a fresh 1024-byte block
        unsigned int request;
        bool newBlock;
        unsigned int newBlockSize;
    };
    // In the 1024-byte first block, 496 + 512 = 1008 fits, 512 + 512 = 1024 touches the end and
    // already needs a new block, and 1008 + 32 = 1040 overruns. A request of exactly 32768 may
    // fill a fresh small block, while 40000 gets 40000 + 1024 = 41024.
    const Case cases[] = {
        {"fits with room to spare", 496, 512, false, 0},
        {"would end exactly at the block end", 512, 512, true, 32768},
        {"does not fit", 1008, 32, true, 32768},
        {"a whole small block", 0, 32768, true, 32768},
        {"bigger than a small block", 0, 40000, true, 41024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KedoVisPermAllocator perm(1024);
        char* oldStart = perm.GetBlockStart();
        if (c.filler) perm.malloc(c.filler);
        char* p = static_cast<char*>(perm.malloc(c.request));
        ASSERT_NE(p, nullptr);
        if (c.newBlock) {
            EXPECT_NE(perm.GetBlockStart(), oldStart);
            EXPECT_EQ(p, perm.GetBlockStart());
            EXPECT_EQ(perm.GetBlockSize(), c.newBlockSize);
            EXPECT_EQ(perm.GetBlockEnd(), perm.GetBlockStart() + c.newBlockSize);
        } else {
            EXPECT_EQ(perm.GetBlockStart(), oldStart);
            EXPECT_EQ(p, oldStart + c.filler);
        }
        EXPECT_EQ(perm.GetNextFree(), p + c.request);
    }
}

TEST(KedoAllocator, ExhaustedHeapReportsAndYieldsNull) {
    testing::internal::CaptureStderr();
    void* block = KedoMalloc(0xFFFFFF00u, false, 0);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(block, nullptr);
    EXPECT_NE(said.find("FAILED TO ALLOCATE!"), std::string::npos) << said;

    // The request that needed a new permanent block or a new pool yields null and adds nothing.
    KedoVisPermAllocator perm(1024);
    char* start = perm.GetBlockStart();
    testing::internal::CaptureStderr();
    EXPECT_EQ(perm.malloc(0x7FFF0000u), nullptr);
    said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("FAILED TO ALLOCATE!"), std::string::npos) << said;
    // The failure must leave the current block in place, so that smaller requests can still be
    // served from it.
    EXPECT_EQ(perm.GetBlockStart(), start);
    EXPECT_EQ(perm.GetNextFree(), start);

    KedoPoolBaseAllocator pool(1, 0x7FFF0000, false);
    testing::internal::CaptureStderr();
    EXPECT_EQ(pool.malloc(0), nullptr);
    said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("FAILED TO ALLOCATE!"), std::string::npos) << said;
    EXPECT_EQ(pool.GetPoolCount(), 0);
}

TEST(KedoAllocator, MallocOfNothingIsNullAndSilent) {
    testing::internal::CaptureStderr();
    // Size 0 is a request for nothing, not an exhausted heap, so no failure message may appear;
    // the flag and the kind have no influence.
    EXPECT_EQ(KedoMalloc(0, true, 7), nullptr);
    KedoFree(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(KedoAllocator, MallocAndFreeGoThroughTheHeap) {
    const uint32_t before = HeapUsed();
    void* block = KedoMalloc(1000, false, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(HeapUsed(), before + 1000);
    KedoFree(block);
    EXPECT_EQ(HeapUsed(), before);
    void* generic = KedoAllocator::GetGenericAllocator()->malloc(100);
    ASSERT_NE(generic, nullptr);
    KedoAllocator::GetGenericAllocator()->free(generic);
    EXPECT_EQ(HeapUsed(), before);
}

TEST(KedoAllocator, FreeMemIsTheHeapSizeAtCreation) {
    EXPECT_EQ(KedoAllocatedBytes(), 0);
    const int free = GetFreeMem();
    EXPECT_EQ(uint32_t(free), host::os::HeapCapacity(host::os::GetCurrentHeap()));
    void* block = KedoMalloc(4096, false, 0);
    EXPECT_EQ(GetFreeMem(), free); // the counter is never advanced
    KedoFree(block);
    PrintMemoryBlocks();
    IncMemoryIdentifier();
}

TEST(KedoAllocator, VideoBuffersLieBelowTheHeap) {
    GetFreeMem(); // the heap exists from here on
    const gcDriverArea fixed = gcDriverGetStaticArea();
    const gcDriverArea dynamic = gcDriverGetDynamicArea();
    // The simulated console memory size selects the buffer sizes: 5.5 MiB and 2 MiB with 48 MiB,
    // otherwise 2 MiB and 1 MiB.
    const bool big = host::os::GetConsoleSimulatedMemSize() == 48u * 1024 * 1024;
    EXPECT_EQ(fixed.size, big ? 5767168u : 2097152u);
    EXPECT_EQ(dynamic.size, big ? 2097152u : 1048576u);
    EXPECT_EQ(Addr(fixed.start) % 32, 0u);
    EXPECT_EQ(Addr(dynamic.start) % 32, 0u);
    EXPECT_GE(Addr(dynamic.start), Addr(fixed.start) + fixed.size);
    // A gap below 32 bytes means the dynamic area starts at the first 32-byte boundary at or after
    // the fixed area's end.
    EXPECT_LT(Addr(dynamic.start), Addr(fixed.start) + fixed.size + 32);
    // The heap spans the arena above the dynamic area, to its 32-byte aligned top.
    const uintptr_t heapLow = Addr(host::os::GetArenaLo());
    EXPECT_GE(heapLow, Addr(dynamic.start) + dynamic.size);
    EXPECT_EQ(heapLow % 32, 0u);
    // Masking with ~31 rounds the top down, for example 0x103F to 0x1020, so a partial unit at the
    // end is not counted in the capacity.
    EXPECT_EQ(host::os::HeapCapacity(host::os::GetCurrentHeap()),
              (Addr(host::os::GetArenaHi()) & ~uintptr_t(31)) - heapLow);
}
