// The engine's allocators: a table of up to 256 allocators over one OS heap. Object and node headers
// keep their allocator's table index (8 bits), so every block goes back to the allocator that made it.
//
// Kinds: the generic allocator (plain heap calls), the permanent visual allocator (bump allocation
// in large blocks, never freed, for bookkeeping that lives for the whole run), and pool allocators
// of fixed-size elements, one per element size, shared by temporary, simulation and visual requests.
// Raw buffers use KedoMalloc and KedoFree directly.
#pragma once

#include <cstdint>

class KedoPoolBaseAllocator;

class KedoAllocator {
public:
    static constexpr int kTableSize = 256;
    // Every registered allocator, at its index; null slots are free.
    static KedoAllocator* mArray[kTableSize];

    // Takes the lowest free slot of the table. A full table is a fatal stop: an index that does
    // not fit in a header byte would send objects back to the wrong allocator.
    KedoAllocator();
    KedoAllocator(const KedoAllocator&) = delete;
    KedoAllocator& operator=(const KedoAllocator&) = delete;
    virtual ~KedoAllocator();

    // Generic allocator: the engine heap.
    virtual void* malloc(unsigned int size);
    virtual void free(void* block);
    virtual void Purge() {}

    unsigned int GetIndex() const { return mIndex; }
    bool GetFlag() const { return mFlag; }

    static KedoAllocator* GetGenericAllocator();
    static KedoAllocator* GetVisPermAllocator();
    // The pool allocator for elements of exactly `size` bytes, shared by the three kinds; `count`
    // (elements per pool) counts only when the first request for that size makes the allocator.
    // Never null: an allocator that cannot be made (no permanent memory, no table slot) is a fatal
    // stop, since every caller uses the result at once.
    static KedoAllocator* GetTempAllocator(int count, int size);
    static KedoAllocator* GetSimAllocator(int count, int size);
    static KedoAllocator* GetVisAllocator(int count, int size);
    static KedoAllocator* GetCommonAllocator(int count, int size);

protected:
    bool mFlag = false;
    unsigned int mIndex;
};

// Bump allocator in large heap blocks. Blocks are never freed nor tracked once left behind. Every
// request is aligned for the host's largest scalar type, since it serves records that hold
// pointers and 64-bit values.
class KedoVisPermAllocator : public KedoAllocator {
public:
    static constexpr unsigned int kBlockSize = 32768;
    static constexpr unsigned int kBigBlockExtra = 1024;
    static constexpr unsigned int kFirstBlockSize = 524288;

    // Takes its first block of `firstBlockSize` bytes at once (no block when the heap is out).
    explicit KedoVisPermAllocator(unsigned int firstBlockSize = kFirstBlockSize);

    // Null when a new block is needed and the heap cannot give it; nothing changes then.
    void* malloc(unsigned int size) override;
    void free(void*) override {}

    unsigned int GetBlockSize() const { return mBlockSize; }
    char* GetBlockStart() const { return mBlockStart; }
    char* GetBlockEnd() const { return mBlockEnd; }
    char* GetNextFree() const { return mNextFree; }

private:
    bool OpenBlock(unsigned int size);

    unsigned int mBlockSize = 0;
    char* mBlockStart = nullptr;
    char* mBlockEnd = nullptr;
    char* mNextFree = nullptr;
};

// Fixed-size elements handed out from pools (heap blocks of elements-per-pool elements). Free
// elements form a singly linked list through their first word; the last freed is reused first.
// Pool records live in permanent memory.
class KedoPoolBaseAllocator : public KedoAllocator {
public:
    static constexpr int kOnePerPoolAbove = 4096;

    struct Pool {
        int used; // elements handed out from this pool so far
        char* block;
    };

    KedoPoolBaseAllocator(int count, int size, bool flag);
    ~KedoPoolBaseAllocator() override;

    // Every element has the allocator's element size, so the argument is not used. Null when a new
    // pool is needed and the heap cannot give it (no pool is added then).
    void* malloc(unsigned int size) override;
    void free(void* element) override;
    // Gives back every pool whose handed-out elements are all on the free list.
    void Purge() override;
    // Gives every pool block back and forgets the pools; for teardown only.
    void FreeAll();

    int GetElementSize() const { return mElementSize; }
    int GetElementsPerPool() const { return mElementsPerPool; }
    int GetPoolCount() const;
    // The pool holding `element`, or null.
    const Pool* FindPool(const void* element) const;
    bool IsOnFreeList(const void* element) const;

private:
    struct PoolList;
    void* AddNewPool();

    void* mFreeList = nullptr;
    PoolList* mPools;
    int mElementSize;
    int mElementsPerPool;
    // Distance between elements: the element size, but at least a pointer so that a free element
    // can hold the free-list link.
    int mStride;
};

// Calls Purge on every pool allocator, smallest element size first; nothing before the first pool.
void PurgePoolMemory();

// Raw heap blocks. Null for size 0, and null with "FAILED TO ALLOCATE!" when the heap is out. The
// flag and the int are accepted for the callers' sake and not used.
void* KedoMalloc(unsigned int size, bool flag = false, int kind = 0);
void KedoFree(void* block);

// Counter of allocated bytes that no path advances (kept for the callers that print it).
int KedoAllocatedBytes();
// The heap's size at creation minus KedoAllocatedBytes().
int GetFreeMem();
// Clean-up hooks of the game; nothing to do.
void PrintMemoryBlocks();
void IncMemoryIdentifier();
