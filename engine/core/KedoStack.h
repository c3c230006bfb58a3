// Scratch arrays taken from one static stack area for the length of a scope.
//
// Invariants: blocks are taken at the top and given back in reverse order of their taking; each is
// its size rounded up to 16 bytes, so every block starts 16-aligned; the record list holds one
// record (the rounded size) per block alive, newest last. A block that does not fit, or a release
// that is not of the top block, stops the program: either would hand the same bytes to two owners.
#pragma once

#include <cstdint>
#include <type_traits>

class InternalStack {
public:
    static constexpr int kPoolBytes = 200704;
    static constexpr int kAlign = 16;

    // Makes the bookkeeping with base = top = the aligned start of the area. Runs once; later
    // calls do nothing.
    static void Startup();

    // One scratch block; its destructor gives it back.
    class StackPool {
    public:
        explicit StackPool(int bytes);
        ~StackPool();
        StackPool(const StackPool&) = delete;
        StackPool& operator=(const StackPool&) = delete;

    protected:
        void* mBlock;
    };

    // Bytes taken by the blocks alive, and what is left for new ones.
    static int GetUsedBytes();
    static int GetFreeBytes();

private:
    class VirtualStackBase;
    static VirtualStackBase* sVirtualStack;
    alignas(kAlign) static char stackPool[kPoolBytes];
};

// Scratch array of n elements of T; the elements are not constructed nor destroyed.
template <class T>
class KedoStack : public InternalStack::StackPool {
    static_assert(std::is_trivially_destructible_v<T>, "scratch elements are never destroyed");

public:
    explicit KedoStack(int n) : StackPool(n * int(sizeof(T))) {}

    T* Get() const { return static_cast<T*>(mBlock); }
    T& operator[](int i) const { return Get()[i]; }
    operator T*() const { return Get(); }
};
