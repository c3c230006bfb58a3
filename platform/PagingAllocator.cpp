// Size-class allocator over one region, standing in for the paged memory of the console.
#include "platform/PagingAllocator.h"

#include <new>

#include "host/os/OS.h"

// If KedoMalloc returns null, mTop and mEnd are both null, so GetUnusedBytes gives 0 and the first
// malloc panics instead of writing through null.
PagingAllocator::PagingAllocator(unsigned int regionBytes)
    : mRegion(static_cast<char*>(KedoMalloc(regionBytes))), mTop(mRegion),
      mEnd(mRegion ? mRegion + regionBytes : nullptr) {}

PagingAllocator::~PagingAllocator() {
    KedoFree(mRegion);
}

// Doubles from 16 until the class holds the request: 100 passes 16, 32 and 64 and stops at 128,
// class 3. A size beyond the last class still gets that class, which is why malloc compares the
// size again.
int PagingAllocator::ClassOf(unsigned int size) {
    int k = 0;
    while (k < kClassCount - 1 && (kSmallestClass << k) < size) ++k;
    return k;
}

unsigned int PagingAllocator::ClassBytes(unsigned int size) {
    return kSmallestClass << ClassOf(size);
}

void* PagingAllocator::malloc(unsigned int size) {
    int k = ClassOf(size);
    unsigned int classBytes = kSmallestClass << k;
    // A free block keeps the link to the next one in its own first bytes, so the header ahead of
    // it stays valid through reuse.
    if (void* block = mFreeLists[k]) {
        mFreeLists[k] = *static_cast<void**>(block);
        return block;
    }
    if (size > classBytes || kHeaderBytes + classBytes > GetUnusedBytes())
        host::os::Panic(__FILE__, __LINE__, "Not enough VM\n");
    char* header = mTop;
    mTop += kHeaderBytes + classBytes;
    *reinterpret_cast<uint32_t*>(header) = uint32_t(k);
    return header + kHeaderBytes;
}

void PagingAllocator::free(void* block) {
    if (!block) return;
    int k = int(*reinterpret_cast<uint32_t*>(static_cast<char*>(block) - kHeaderBytes));
    *static_cast<void**>(block) = mFreeLists[k];
    mFreeLists[k] = block;
}

KedoAllocator* GetPagingAllocator() {
    // Lives for the whole run; never torn down, so it sits in static storage.
    alignas(PagingAllocator) static unsigned char storage[sizeof(PagingAllocator)];
    static PagingAllocator* instance = new (storage) PagingAllocator();
    return instance;
}
