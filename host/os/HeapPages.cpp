// Making the C heap's first pages present in one request, and giving free pages back.
#include "host/os/HeapPages.h"
#include "host/os/SanitizedHeap.h"

#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdlib>

namespace host::os {

void MakeHeapPresent(uint32_t bytes) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE) && !defined(KEDO_SANITIZED_HEAP)
    // Blocks below the mapping threshold come from the heap's top; the block made present here
    // goes back to that top, and a trim threshold above its size keeps it there for them.
    constexpr int kOwnPagesFrom = 16 << 20;
    if (bytes == 0 || bytes >= uint32_t(kOwnPagesFrom)) return;
    mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
    mallopt(M_TRIM_THRESHOLD, 8 * kOwnPagesFrom);
    auto* block = static_cast<uint8_t*>(std::malloc(bytes));
    if (!block) return;
    constexpr uintptr_t kPage = 4096;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kPage - 1);
    // An older kernel refuses the request: the pages then come one fault at a time, as before.
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    std::free(block);
#else
    (void)bytes;
#endif
}

void ReturnFreeHeapPages() {
#if defined(__GLIBC__) && !defined(KEDO_SANITIZED_HEAP)
    malloc_trim(0);
#endif
}

} // namespace host::os
