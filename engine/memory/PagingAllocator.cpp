// The paged memory's region allocator and its size-class sub-allocator.
#include "engine/memory/PagingAllocator.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/KedoArray.h"
#include "host/os/OS.h"

PagingAllocator::PagingAllocator(unsigned int spanBytes) : mSpanBytes(spanBytes) {}

PagingAllocator::~PagingAllocator() {
    // When no region was ever requested the span is still null, and free accepts that.
    std::free(mSpan);
}

void* PagingAllocator::malloc(unsigned int size) {
    Region* entry = nullptr;
    for (Region& r : mRegions) {
        if (!r.used) {
            entry = &r;
            break;
        }
    }
    if (!entry) host::os::Panic(__FILE__, __LINE__, "no more vm entries");
    if (!mSpan) {
        mSpan = static_cast<unsigned char*>(std::aligned_alloc(kPageSize, mSpanBytes));
        if (!mSpan) host::os::Panic(__FILE__, __LINE__, "no memory for the paged span");
    }
    // Rounds up to whole pages: 1 becomes 4096 and 4097 becomes 8192. With the span itself
    // page-aligned, every region therefore starts on a page boundary.
    unsigned int rounded = (size + kPageSize - 1) & ~(kPageSize - 1);
    // mNext never passes mSpanBytes, so the subtraction cannot wrap, whereas adding rounded to
    // mNext could.
    if (rounded > mSpanBytes - mNext) host::os::Panic(__FILE__, __LINE__, "Not enough VM\n");
    entry->used = true;
    entry->start = reinterpret_cast<uintptr_t>(mSpan + mNext);
    entry->size = rounded;
    std::memset(mSpan + mNext, 0x44, rounded);
    mNext += rounded;
    return reinterpret_cast<void*>(entry->start);
}

// Only the exact start of a used region matches; any other pointer is ignored.
void PagingAllocator::free(void* block) {
    for (Region& r : mRegions) {
        if (r.used && r.start == reinterpret_cast<uintptr_t>(block)) {
            r.used = false;
            return;
        }
    }
}

int PagingAllocator::UsedRegions() const {
    int n = 0;
    for (const Region& r : mRegions) n += r.used;
    return n;
}

void PagingAllocator2::Init() {
    // Only the first address is kept. The five regions are treated as one stretch, which holds
    // because the region allocator hands out rising addresses and nothing else may allocate from
    // it during this loop.
    uintptr_t first = reinterpret_cast<uintptr_t>(mRegions.malloc(kRegionBytes));
    for (unsigned int i = 1; i < kRegionCount; ++i) mRegions.malloc(kRegionBytes);
    // 28 bytes in, so that each block's user address (4 bytes after its header) is 32-byte aligned.
    mBump = first + 28;
    mEnd = first + kRegionCount * kRegionBytes;
    mMallocs = 0;
    mFrees = 0;
    for (void*& head : mFreeLists) head = nullptr;
}

unsigned int PagingAllocator2::RoundedSize(unsigned int size) {
    // The block needs size + 4 bytes (its header); small ones round to 32, large ones to 1 KB.
    unsigned int r = (size + 35) & ~31u;
    if (r <= 224) return r;
    return (size + 4 + 1023) & ~1023u;
}

// 32 to 224 bytes map to classes 0 to 6, and 1 KB to 6 KB to classes 7 to 12.
int PagingAllocator2::ClassOf(unsigned int rounded) {
    if (rounded <= 224) return int(rounded / 32) - 1;
    unsigned int k = rounded / 1024;
    return k <= 6 ? int(k) + 6 : -1;
}

void* PagingAllocator2::malloc(unsigned int size) {
    ++mMallocs;
    unsigned int r = RoundedSize(size);
    int k = ClassOf(r);
    if (k >= 0 && mFreeLists[k]) {
        void* block = mFreeLists[k];
        // The first word of a free block links to the next one, so this pops the head. The header
        // ahead of the block is untouched and still holds its size.
        std::memcpy(&mFreeLists[k], block, sizeof(void*));
        return block;
    }
    // Before Init both ends are 0, so a request made too early stops here as well.
    if (mBump == 0 || r > mEnd - mBump) host::os::Panic(__FILE__, __LINE__, "Not enough VM\n");
    uint32_t header = r;
    std::memcpy(reinterpret_cast<void*>(mBump), &header, 4);
    void* block = reinterpret_cast<void*>(mBump + 4);
    mBump += r;
    return block;
}

void PagingAllocator2::free(void* block) {
    if (!block) return;
    ++mFrees;
    uint32_t r = 0;
    std::memcpy(&r, static_cast<unsigned char*>(block) - 4, 4);
    int k = ClassOf(r);
    // A block without a class is counted as freed, but its space is not recovered.
    if (k < 0) return;
    std::memcpy(block, &mFreeLists[k], sizeof(void*));
    mFreeLists[k] = block;
}

KedoAllocator* GetPagingAllocator() {
    // Both live for the whole run and are never torn down, so they sit in static storage.
    alignas(PagingAllocator) static unsigned char storage1[sizeof(PagingAllocator)];
    alignas(PagingAllocator2) static unsigned char storage2[sizeof(PagingAllocator2)];
    static PagingAllocator2* allocator = [] {
        PagingAllocator* regions = new (storage1) PagingAllocator();
        PagingAllocator2* small = new (storage2) PagingAllocator2(*regions);
        small->Init();
        return small;
    }();
    // Runs on every call, so it also puts the pointer back if something else has replaced it.
    pagingAllocator = allocator;
    return allocator;
}
