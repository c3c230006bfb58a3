#include "host/os/MemoryRegion.h"

#include <sys/mman.h>

#include <cstdint>

namespace host::os::region {
namespace {

uintptr_t gStart = 0; // 0 until reserved
uintptr_t gNext = 0;
bool gRefused = false;

bool Reserve() {
    if (gStart) return true;
    if (gRefused) return false;
    // Reserved with a large page to spare, so that the stretch can start on a large page's edge;
    // the spare ends go back at once.
    void* raw = mmap(nullptr, kReserve + kLargePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) {
        gRefused = true;
        return false;
    }
    const auto at = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (at + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    if (start > at) munmap(raw, start - at);
    if (const uintptr_t tail = at + kLargePage - start)
        munmap(reinterpret_cast<void*>(start + kReserve), tail);
#if defined(MADV_HUGEPAGE)
    // A host without large pages refuses the advice, and the stretch keeps small ones.
    madvise(reinterpret_cast<void*>(start), kReserve, MADV_HUGEPAGE);
#endif
    gStart = gNext = start;
    return true;
}

} // namespace

void* Take(size_t bytes, size_t align) {
    if (align == 0 || (align & (align - 1)) != 0 || align > kLargePage || !Reserve()) return nullptr;
    const uintptr_t at = (gNext + align - 1) & ~uintptr_t(align - 1);
    const uintptr_t end = gStart + kReserve;
    if (at > end || bytes > end - at) return nullptr;
    const size_t size = (bytes + align - 1) & ~(align - 1);
    gNext = size > end - at ? end : at + size;
    return reinterpret_cast<void*>(at);
}

bool Holds(const void* p) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    return gStart && at >= gStart && at < gNext;
}

void Reset() {
    if (!gStart) return;
    if (gNext > gStart) madvise(reinterpret_cast<void*>(gStart), gNext - gStart, MADV_DONTNEED);
    gNext = gStart;
}

} // namespace host::os::region
