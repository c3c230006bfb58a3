// The allocator behind the paged arrays while the game runs: one fixed region served in
// power-of-two size classes.
//
// Invariants: every block carries a 16-byte header with its size class ahead of the bytes handed
// out, so free needs no size; freed blocks wait on their class's list and are reused, last freed
// first; the region only grows upward and nothing is ever returned to the heap. Running out of the
// region stops the program with "Not enough VM\n". This stands in for the console's demand-paged
// memory backed by auxiliary RAM; callers rely only on malloc and free.
#pragma once

#include <cstdint>

#include "engine/core/KedoAllocator.h"

class PagingAllocator : public KedoAllocator {
public:
    static constexpr unsigned int kRegionBytes = 5 * 1024 * 1024;
    static constexpr unsigned int kHeaderBytes = 16;
    static constexpr unsigned int kSmallestClass = 16;
    static constexpr int kClassCount = 24;

    // Takes its region of `regionBytes` from the engine heap.
    explicit PagingAllocator(unsigned int regionBytes = kRegionBytes);
    ~PagingAllocator() override;

    void* malloc(unsigned int size) override;
    void free(void* block) override;

    // Bytes of the region not yet carved into blocks.
    unsigned int GetUnusedBytes() const { return unsigned(mEnd - mTop); }
    // The usable size of the class a request of `size` bytes falls in.
    static unsigned int ClassBytes(unsigned int size);

private:
    static int ClassOf(unsigned int size);

    char* mRegion;
    char* mTop;
    char* mEnd;
    void* mFreeLists[kClassCount] = {};
};

// The game's paging allocator, made on the first call; the same one on every call.
KedoAllocator* GetPagingAllocator();
