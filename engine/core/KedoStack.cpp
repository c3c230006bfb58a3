// The engine's scratch stack: one static area handed out in scope-bound blocks.
#include "engine/core/KedoStack.h"

#include <new>

#include "engine/core/KedoList.h"
#include "host/os/OS.h"

class InternalStack::VirtualStackBase {
public:
    // Base and top start equal, which is the empty stack. Bytes from mBase to mTop are taken and
    // those from mTop to mEnd are free, and the records add up to mTop - mBase.
    VirtualStackBase(char* base, char* end) : mBase(base), mTop(base), mEnd(end) {}

    KedoVisList<int> mRecords; // rounded size of each block alive, newest last
    char* mBase;
    char* mTop;
    char* mEnd;
};

InternalStack::VirtualStackBase* InternalStack::sVirtualStack = nullptr;
alignas(InternalStack::kAlign) char InternalStack::stackPool[InternalStack::kPoolBytes];

void InternalStack::Startup() {
    if (sVirtualStack) return;
    // Lives for the whole run and is never torn down, so it goes in static storage.
    alignas(VirtualStackBase) static char storage[sizeof(VirtualStackBase)];
    uintptr_t start = (reinterpret_cast<uintptr_t>(stackPool) + kAlign - 1) & ~uintptr_t(kAlign - 1);
    char* base = stackPool + (start - reinterpret_cast<uintptr_t>(stackPool));
    sVirtualStack = new (storage) VirtualStackBase(base, stackPool + kPoolBytes);
}

InternalStack::StackPool::StackPool(int bytes) {
    Startup();
    VirtualStackBase& s = *sVirtualStack;
    // Widened to 64 bits first, so that adding 15 to a size near the int limit cannot overflow. A
    // request of 20 gives 35, masked down to 32.
    int64_t n = (int64_t(bytes) + kAlign - 1) & ~int64_t(kAlign - 1);
    // Negative sizes need their own test: -5 would round to 0 and pass as fitting.
    if (bytes < 0 || n > s.mEnd - s.mTop)
        host::os::Panic(__FILE__, __LINE__, "Scratch stack overflow: %d bytes wanted, %d free\n", bytes,
                        int(s.mEnd - s.mTop));
    if (!s.mRecords.Append(int(n))) host::os::Panic(__FILE__, __LINE__, "Scratch stack: no record node\n");
    mBlock = s.mTop;
    s.mTop += n;
}

InternalStack::StackPool::~StackPool() {
    VirtualStackBase& s = *sVirtualStack;
    auto* last = s.mRecords.GetLast();
    // The top less the newest record is where the newest block starts, so only the owner of that
    // block may be released now.
    if (!last || s.mTop - last->GetValue() != mBlock)
        host::os::Panic(__FILE__, __LINE__, "Scratch stack released out of order\n");
    s.mTop -= last->GetValue();
    s.mRecords.Remove(last);
}

int InternalStack::GetUsedBytes() {
    // Lets the count be asked for before any block has been taken.
    Startup();
    return int(sVirtualStack->mTop - sVirtualStack->mBase);
}

int InternalStack::GetFreeBytes() {
    Startup();
    return int(sVirtualStack->mEnd - sVirtualStack->mTop);
}
