// Owned arrays (global array new), paged arrays (the paging allocator) and the key search over
// arrays sorted by a leading frame number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/KedoAllocator.h"

// Where paged arrays take their storage. The engine start-up points it at the generic allocator;
// the game points it at its paging allocator while it runs and back at the end.
inline KedoAllocator* pagingAllocator = nullptr;

template <class T>
class KedoArray {
public:
    KedoArray() = default;
    explicit KedoArray(int count) { SetCount(count); }
    KedoArray(const KedoArray&) = delete;
    KedoArray& operator=(const KedoArray&) = delete;
    ~KedoArray() { delete[] mArray; }

    // Replaces the elements by `count` default-constructed ones (none for 0).
    void SetCount(int count) {
        delete[] mArray;
        mArray = count > 0 ? new T[count] : nullptr;
        mCount = mArray ? count : 0;
    }

    int GetCount() const { return mCount; }
    T* GetArray() const { return mArray; }
    T& operator[](int i) const { return mArray[i]; }

private:
    int mCount = 0;
    T* mArray = nullptr;
};

template <class T>
class KedoPagedArray {
public:
    // Element wrapper whose array storage goes through the paging allocator. The 16-byte header
    // ahead of each array keeps the table index of the allocator that made it, so the block goes
    // back there even when pagingAllocator has been re-pointed since.
    struct U : T {
        static constexpr std::size_t kHeaderBytes = 16;

        static void* operator new[](std::size_t size) noexcept {
            KedoAllocator* allocator =
                pagingAllocator ? pagingAllocator : KedoAllocator::GetGenericAllocator();
            auto* block = static_cast<unsigned char*>(allocator->malloc(unsigned(size + kHeaderBytes)));
            if (!block) return nullptr;
            *reinterpret_cast<uint32_t*>(block) = allocator->GetIndex();
            return block + kHeaderBytes;
        }
        static void operator delete[](void* p) noexcept {
            if (!p) return;
            auto* block = static_cast<unsigned char*>(p) - kHeaderBytes;
            KedoAllocator* allocator = KedoAllocator::mArray[*reinterpret_cast<uint32_t*>(block)];
            if (allocator) allocator->free(block);
        }
    };

    KedoPagedArray() = default;
    explicit KedoPagedArray(int count) { SetCount(count); }
    KedoPagedArray(const KedoPagedArray&) = delete;
    KedoPagedArray& operator=(const KedoPagedArray&) = delete;
    ~KedoPagedArray() { delete[] mArray; }

    // Replaces the elements by `count` default-constructed ones (none for 0, or when no storage).
    void SetCount(int count) {
        delete[] mArray;
        mArray = count > 0 ? new U[count] : nullptr;
        mCount = mArray ? count : 0;
    }

    int GetCount() const { return mCount; }
    U* GetArray() const { return mArray; }
    U& operator[](int i) const { return mArray[i]; }

private:
    int mCount = 0;
    U* mArray = nullptr;
};

// Index of the last key whose frame is not above `frame` in keys[0..last], sorted by frame: -1
// when `frame` precedes the first key, `last` when it is at or beyond the last one. Callers pass
// last = key count - 1; an empty array (last < 0) gives -1.
template <class T>
int KedoBinarySearch(const T* keys, int last, int frame) {
    if (last < 0) return -1;
    int lo = 0;
    int hi = last;
    while (hi > lo) {
        int mid = (lo + hi) / 2;
        if (int(keys[mid].frame) == frame) return mid;
        if (frame > int(keys[mid].frame))
            lo = mid + 1;
        else
            hi = mid;
    }
    return int(keys[lo].frame) <= frame ? lo : lo - 1;
}
