// Reference counting and the allocator index of KedoRef.
//
// The index must reach the header although the constructor runs after operator new and a store
// into the storage before construction need not survive. So operator new pushes (block, index) on
// a small stack and the KedoRef constructor takes the top entry when its own address is that block.
// The order is last in, first out: a new-expression's allocation precedes the evaluation of its
// constructor's arguments, which may hold new-expressions of their own. KedoRef must therefore be
// the first base of every class built on it, as the header is the object's first field.
#include "engine/core/KedoRef.h"

#include "engine/core/KedoAllocator.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(KedoRef);

namespace {

struct PendingConstruction {
    void* block;
    unsigned int index;
};

constexpr int kMaxPending = 32;
PendingConstruction sPending[kMaxPending];
int sPendingCount = 0;

// The allocator index for a block whose construction never completed.
KedoAllocator* TakePending(void* block) {
    if (sPendingCount > 0 && sPending[sPendingCount - 1].block == block)
        return KedoAllocator::mArray[sPending[--sPendingCount].index];
    return nullptr;
}

} // namespace

KedoRef::KedoRef() : mHeader(kLiveBit | 1u) {
    if (sPendingCount > 0 && sPending[sPendingCount - 1].block == this)
        mHeader |= sPending[--sPendingCount].index << kIndexShift;
}

KedoRef::~KedoRef() {
    mHeader &= ~kLiveBit;
}

int KedoRef::Release() {
    mHeader = (mHeader & ~kCountMask) | ((mHeader - 1) & kCountMask);
    int count = GetRefCount();
    if (count == 0) delete this;
    return count;
}

void* KedoRef::AllocateFrom(KedoAllocator* allocator, std::size_t size) {
    if (!allocator) return nullptr;
    void* block = allocator->malloc(unsigned(size));
    if (!block) return nullptr;
    if (sPendingCount == kMaxPending)
        host::os::Panic(__FILE__, __LINE__, "more than %d objects under construction at once", kMaxPending);
    sPending[sPendingCount++] = {block, allocator->GetIndex()};
    return block;
}

void* KedoRef::operator new(std::size_t size, KedoAllocator* allocator) noexcept {
    return AllocateFrom(allocator, size);
}

void* KedoRef::operator new(std::size_t size, bool sim) noexcept {
    return AllocateFrom(sim ? KedoAllocator::GetSimAllocator(16, int(size))
                            : KedoAllocator::GetVisAllocator(16, int(size)),
                        size);
}

void* KedoRef::operator new(std::size_t) noexcept {
    return nullptr;
}

void KedoRef::operator delete(KedoRef* object, std::destroying_delete_t) {
    KedoAllocator* allocator = KedoAllocator::mArray[object->GetAllocatorIndex()];
    void* block = object;
    object->~KedoRef(); // virtual: the whole chain, from the most derived class down
    if (allocator) allocator->free(block);
}

void KedoRef::operator delete(void* block) noexcept {
    if (KedoAllocator* allocator = TakePending(block)) allocator->free(block);
}

void KedoRef::operator delete(void* block, bool) noexcept {
    operator delete(block);
}

void KedoRef::operator delete(void* block, KedoAllocator*) noexcept {
    operator delete(block);
}
