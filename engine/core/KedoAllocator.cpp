// The engine heap, the allocator table and the three allocator kinds.
//
// The heap is made on the first allocation of any kind. Interrupt-level callbacks of the host run
// only at its poll points, never inside heap or pool calls, so nothing here needs masking.
#include "engine/core/KedoAllocator.h"

#include <cstring>
#include <new>

#include "engine/core/HeapReport.h"
#include "engine/core/KedoList.h"
#include "engine/core/KedoTree.h"
#include "engine/core/gcDriverMemory.h"
#include "host/os/OS.h"

KedoAllocator* KedoAllocator::mArray[KedoAllocator::kTableSize] = {};

namespace {

constexpr int kConsoleMemory = 50331648; // 48 MiB: the figure the start-up report subtracts from
constexpr uintptr_t kHeapAlign = 32;

host::os::HeapHandle sHeap = host::os::kNoHeap;
int sFreeMem = 0;
bool sReportHeap = false;
int allocatedMemory = 0;

void MakeHeap() {
    using namespace host::os;
    void* lo = GetArenaLo();
    void* hi = GetArenaHi();
    SetArenaLo(InitAlloc(lo, hi, 2));
    // The video driver's fixed buffers come off the bottom of the arena before the heap.
    gcDriverInitMemory();
    uintptr_t low = (reinterpret_cast<uintptr_t>(GetArenaLo()) + kHeapAlign - 1) & ~(kHeapAlign - 1);
    uintptr_t high = reinterpret_cast<uintptr_t>(GetArenaHi()) & ~(kHeapAlign - 1);
    sFreeMem = int(high - low);
    sHeap = CreateHeap(reinterpret_cast<void*>(low), reinterpret_cast<void*>(high));
    if (sHeap == kNoHeap) Panic(__FILE__, __LINE__, "cannot create the engine heap");
    SetCurrentHeap(sHeap);
    SetArenaLo(reinterpret_cast<void*>(low));
    if (sReportHeap) Report("Code and static memory usage: %d\n", kConsoleMemory - sFreeMem);
}

void* HeapAlloc(unsigned int size) {
    if (sHeap == host::os::kNoHeap) MakeHeap();
    void* block = host::os::AllocFromHeap(sHeap, size);
    if (!block) host::os::Report("FAILED TO ALLOCATE!");
    return block;
}

void HeapFree(void* block) {
    if (block) host::os::FreeToHeap(sHeap, block);
}

// Objects that live for the whole run and are never destroyed, so that nothing freed during
// static destruction at exit finds its allocator gone.
template <class T>
struct Immortal {
    alignas(T) unsigned char storage[sizeof(T)]{};
    T* object = nullptr;
    template <class... Args>
    T* Make(Args&&... args) {
        object = new (storage) T(static_cast<Args&&>(args)...);
        return object;
    }
};

} // namespace

void ReportHeapAtCreation(bool on) {
    sReportHeap = on;
    // A static constructor may have made the heap before the program could ask: the figure then
    // comes now.
    if (on && sHeap != host::os::kNoHeap)
        host::os::Report("Code and static memory usage: %d\n", kConsoleMemory - sFreeMem);
}

// ---- Raw heap blocks -----------------------------------------------------------------------------

// Global operator new and delete stay the C++ library's on the PC: replacing them would also route
// the host layer's, the test framework's and the library's own allocations into the console-sized
// heap. Engine classes allocate through their own operator new forms and raw buffers come here.
void* KedoMalloc(unsigned int size, bool, int) {
    if (size == 0) return nullptr;
    return HeapAlloc(size);
}

void KedoFree(void* block) {
    HeapFree(block);
}

int KedoAllocatedBytes() {
    return allocatedMemory;
}

int GetFreeMem() {
    if (sHeap == host::os::kNoHeap) MakeHeap();
    return sFreeMem - allocatedMemory;
}

void PrintMemoryBlocks() {}
void IncMemoryIdentifier() {}

// ---- Base and generic allocator ------------------------------------------------------------------

KedoAllocator::KedoAllocator() {
    for (int i = 0; i < kTableSize; ++i) {
        if (!mArray[i]) {
            mArray[i] = this;
            mIndex = unsigned(i);
            return;
        }
    }
    host::os::Panic(__FILE__, __LINE__, "allocator table full: no slot for allocator %d", kTableSize + 1);
}

KedoAllocator::~KedoAllocator() {
    if (mIndex < unsigned(kTableSize) && mArray[mIndex] == this) mArray[mIndex] = nullptr;
}

void* KedoAllocator::malloc(unsigned int size) {
    return KedoMalloc(size, false, 2);
}

void KedoAllocator::free(void* block) {
    KedoFree(block);
}

KedoAllocator* KedoAllocator::GetGenericAllocator() {
    static Immortal<KedoAllocator> generic;
    return generic.object ? generic.object : generic.Make();
}

// ---- Permanent allocator -------------------------------------------------------------------------

namespace {
constexpr uintptr_t kPermAlign = alignof(std::max_align_t);
constexpr unsigned int RoundUp(unsigned int size, uintptr_t align) {
    return unsigned((size + align - 1) & ~(align - 1));
}
} // namespace

KedoVisPermAllocator::KedoVisPermAllocator(unsigned int firstBlockSize) {
    OpenBlock(firstBlockSize);
}

bool KedoVisPermAllocator::OpenBlock(unsigned int size) {
    char* block = static_cast<char*>(HeapAlloc(size));
    if (!block) return false;
    mBlockSize = size;
    mBlockStart = block;
    mBlockEnd = block + size;
    mNextFree = block;
    return true;
}

void* KedoVisPermAllocator::malloc(unsigned int size) {
    unsigned int n = RoundUp(size, kPermAlign);
    // A request that would reach the block's end, even exactly, opens a new block; the rest of the
    // old block stays unused.
    if (!mNextFree || uintptr_t(mBlockEnd - mNextFree) <= n) {
        if (!OpenBlock(n > kBlockSize ? n + kBigBlockExtra : kBlockSize)) return nullptr;
    }
    void* result = mNextFree;
    mNextFree += n;
    return result;
}

KedoAllocator* KedoAllocator::GetVisPermAllocator() {
    static Immortal<KedoVisPermAllocator> perm;
    return perm.object ? perm.object : perm.Make();
}

// ---- Pool allocators -----------------------------------------------------------------------------

struct KedoPoolBaseAllocator::PoolList {
    KedoList<Pool> list{KedoAllocator::GetVisPermAllocator()};
};

namespace {

void* ReadLink(const void* element) {
    void* next;
    std::memcpy(&next, element, sizeof next); // elements need not be pointer-aligned
    return next;
}

void WriteLink(void* element, void* next) {
    std::memcpy(element, &next, sizeof next);
}

} // namespace

KedoPoolBaseAllocator::KedoPoolBaseAllocator(int count, int size, bool flag)
    : mElementSize(size), mElementsPerPool(size > kOnePerPoolAbove ? 1 : (count < 1 ? 1 : count)),
      mStride(size < int(sizeof(void*)) ? int(sizeof(void*)) : size) {
    mFlag = flag;
    void* storage = GetVisPermAllocator()->malloc(sizeof(PoolList));
    if (!storage) host::os::Panic(__FILE__, __LINE__, "no permanent memory for a pool list");
    mPools = new (storage) PoolList;
}

KedoPoolBaseAllocator::~KedoPoolBaseAllocator() {
    FreeAll();
    mPools->~PoolList(); // its storage is permanent memory
}

void* KedoPoolBaseAllocator::malloc(unsigned int) {
    if (mFreeList) {
        void* element = mFreeList;
        mFreeList = ReadLink(element);
        // The next request reads the link in the next free element, which after a large tree was
        // freed is far out of the cache; fetching it now keeps that wait off the next request.
        __builtin_prefetch(mFreeList, 1);
        return element;
    }
    if (auto* last = mPools->list.GetLast()) {
        Pool& pool = last->GetValue();
        if (pool.used < mElementsPerPool) return pool.block + size_t(pool.used++) * size_t(mStride);
    }
    return AddNewPool();
}

void* KedoPoolBaseAllocator::AddNewPool() {
    char* block = static_cast<char*>(HeapAlloc(unsigned(mStride) * unsigned(mElementsPerPool) + 8));
    if (!block) return nullptr;
    if (!mPools->list.Append(Pool{1, block})) {
        HeapFree(block);
        return nullptr;
    }
    return block;
}

void KedoPoolBaseAllocator::free(void* element) {
    if (!element) return;
    WriteLink(element, mFreeList);
    mFreeList = element;
}

void KedoPoolBaseAllocator::Purge() {
    auto* node = mPools->list.GetFirst();
    while (node) {
        auto* next = node->GetNext();
        const Pool pool = node->GetValue();
        const char* begin = pool.block;
        const char* handedOutEnd = pool.block + size_t(pool.used) * size_t(mStride);
        const char* end = pool.block + size_t(mElementsPerPool) * size_t(mStride);
        // Every free-list entry is a distinct handed-out element, so the pool is entirely free when
        // as many of its elements are on the free list as it has handed out.
        int onFreeList = 0;
        for (void* e = mFreeList; e; e = ReadLink(e)) {
            const char* p = static_cast<const char*>(e);
            if (p >= begin && p < handedOutEnd) ++onFreeList;
        }
        if (onFreeList == pool.used) {
            void* previous = nullptr;
            for (void* e = mFreeList; e;) {
                void* following = ReadLink(e);
                const char* p = static_cast<const char*>(e);
                if (p >= begin && p < end) {
                    if (previous)
                        WriteLink(previous, following);
                    else
                        mFreeList = following;
                } else {
                    previous = e;
                }
                e = following;
            }
            HeapFree(pool.block);
            mPools->list.Remove(node);
        }
        node = next;
    }
}

void KedoPoolBaseAllocator::FreeAll() {
    for (auto* node = mPools->list.GetFirst(); node; node = node->GetNext()) HeapFree(node->GetValue().block);
    mPools->list.RemoveAll();
    mFreeList = nullptr;
}

int KedoPoolBaseAllocator::GetPoolCount() const {
    return mPools->list.GetCount();
}

const KedoPoolBaseAllocator::Pool* KedoPoolBaseAllocator::FindPool(const void* element) const {
    const char* p = static_cast<const char*>(element);
    for (auto* node = mPools->list.GetFirst(); node; node = node->GetNext()) {
        const Pool& pool = node->GetValue();
        if (p >= pool.block && p < pool.block + size_t(mElementsPerPool) * size_t(mStride)) return &pool;
    }
    return nullptr;
}

bool KedoPoolBaseAllocator::IsOnFreeList(const void* element) const {
    for (void* e = mFreeList; e; e = ReadLink(e))
        if (e == element) return true;
    return false;
}

// ---- The size tree -------------------------------------------------------------------------------

namespace {

// The pool allocators by element size, for the whole run. The allocators themselves live in
// permanent memory and stay at the table slot they took when made.
class KedoPoolBaseAllocatorTree : public KedoTree<KedoPoolBaseAllocator*, int> {
public:
    explicit KedoPoolBaseAllocatorTree(bool flag)
        : KedoTree<KedoPoolBaseAllocator*, int>(KedoAllocator::GetVisPermAllocator()), mFlag(flag) {}

    KedoPoolBaseAllocator* GetAllocator(int count, int size) {
        if (KedoTreeNode* node = Find(size)) return node->GetValue();
        void* storage = KedoAllocator::GetVisPermAllocator()->malloc(sizeof(KedoPoolBaseAllocator));
        if (!storage) host::os::Panic(__FILE__, __LINE__, "no permanent memory for a pool allocator");
        auto* allocator = new (storage) KedoPoolBaseAllocator(count, size, mFlag);
        if (!Insert(allocator, size))
            host::os::Panic(__FILE__, __LINE__, "no permanent memory for a pool allocator");
        return allocator;
    }

private:
    bool mFlag;
};

constinit Immortal<KedoPoolBaseAllocatorTree> sSizeTree;

} // namespace

namespace {
// Every object and node allocation asks for its pool by size. An allocator, once made for a size,
// serves that size for the whole run, so small sizes are remembered directly by size and skip
// the walk of the size tree.
constexpr int kDirectSizes = 1024;
KedoAllocator* sBySize[kDirectSizes] = {};
} // namespace

KedoAllocator* KedoAllocator::GetCommonAllocator(int count, int size) {
    if (size >= 0 && size < kDirectSizes && sBySize[size]) return sBySize[size];
    if (!sSizeTree.object) {
        GetVisPermAllocator(); // every pool list takes its nodes from it
        sSizeTree.Make(true);
    }
    KedoAllocator* allocator = sSizeTree.object->GetAllocator(count, size);
    if (size >= 0 && size < kDirectSizes) sBySize[size] = allocator;
    return allocator;
}

KedoAllocator* KedoAllocator::GetTempAllocator(int count, int size) {
    return GetCommonAllocator(count, size);
}
KedoAllocator* KedoAllocator::GetSimAllocator(int count, int size) {
    return GetCommonAllocator(count, size);
}
KedoAllocator* KedoAllocator::GetVisAllocator(int count, int size) {
    return GetCommonAllocator(count, size);
}

void PurgePoolMemory() {
    if (!sSizeTree.object) return;
    for (auto* node = sSizeTree.object->GetFirst(); node; node = node->Next()) node->GetValue()->Purge();
}
