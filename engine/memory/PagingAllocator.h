// The paged memory's two allocators. PagingAllocator hands out page-rounded regions of one
// virtual span, each described by one of 32 region entries; PagingAllocator2 sub-allocates a
// 5 MB region of it for small blocks in 13 size classes. GetPagingAllocator makes both on its
// first call and publishes the second in `pagingAllocator`.
//
// On the console the span is demand-paged through the processor's memory-management unit, with
// pages evicted to auxiliary RAM. A PC process cannot take its own page faults that way, so here
// the span is plain host memory, resident for the whole run; the allocators' contract (region
// entries, size classes, reuse, the fatal stops) is the same.
//
// PagingAllocator2's invariants: every block has a 4-byte header just ahead of the address handed
// out, holding the block's rounded size r; user addresses are 32-byte aligned; a freed block of a
// class waits on that class's list (linked through its first word) and is handed out again, last
// freed first; blocks over 6 KB have no class and are never reused.
#pragma once

#include <cstdint>

#include "engine/core/KedoAllocator.h"

class PagingAllocator : public KedoAllocator {
public:
    static constexpr unsigned int kPageSize = 4096;
    static constexpr int kRegionEntries = 32;
    static constexpr unsigned int kDefaultSpanBytes = 8 * 1024 * 1024;

    // The span of `spanBytes` is taken from host memory on the first malloc.
    explicit PagingAllocator(unsigned int spanBytes = kDefaultSpanBytes);
    ~PagingAllocator() override;

    // A region of `size` rounded up to whole pages, filled with 0x44. Stops with "no more vm
    // entries" when all 32 region entries are in use.
    void* malloc(unsigned int size) override;
    // Gives the region starting at `block` back to the free entries (its addresses are not reused).
    void free(void* block) override;

    int UsedRegions() const;

private:
    struct Region {
        uintptr_t start = 0;
        unsigned int size = 0;
        bool used = false;
    };

    unsigned int mSpanBytes;
    unsigned char* mSpan = nullptr;
    unsigned int mNext = 0; // offset of the next free virtual address in the span
    Region mRegions[kRegionEntries];
};

class PagingAllocator2 : public KedoAllocator {
public:
    static constexpr unsigned int kRegionCount = 5;
    static constexpr unsigned int kRegionBytes = 0x100000;
    static constexpr int kClassCount = 13;

    explicit PagingAllocator2(PagingAllocator& regions) : mRegions(regions) {}

    // Takes five 1 MB regions (consecutive) and empties the free lists and counters.
    void Init();
    void* malloc(unsigned int size) override;
    void free(void* block) override;

    // The rounded block size of a request of `size` bytes, and its class (-1: none).
    static unsigned int RoundedSize(unsigned int size);
    static int ClassOf(unsigned int rounded);

    int GetMallocCount() const { return mMallocs; }
    int GetFreeCount() const { return mFrees; }
    unsigned int GetUnusedBytes() const { return unsigned(mEnd - mBump); }

private:
    PagingAllocator& mRegions;
    uintptr_t mBump = 0;
    uintptr_t mEnd = 0;
    int mMallocs = 0;
    int mFrees = 0;
    void* mFreeLists[kClassCount] = {};
};

// The game's small-block paging allocator, set up on the first call and published in
// `pagingAllocator`; the same one on every call.
KedoAllocator* GetPagingAllocator();
