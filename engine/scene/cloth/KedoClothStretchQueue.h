// The cloth's stretch queue: a binary max-heap of (excess, fibre index) in a 1-based array, worked
// as the engine's heap (KedoHeap) works, entry for entry, so that fibres leave it in the same order,
// ties included: equal keys put the newer entry above the older, and a pop sinks the hole along the
// larger children (the left one on equal keys) before the last entry climbs back.
//
// Invariants: every key lies in (0, sentinel], entry 0 holds the sentinel. Keys of that range order
// as their bit patterns do, so the hot loops compare integers, which decide sooner than float
// compares on the path a pop walks down.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/core/KedoAllocator.h"
#include "host/os/OS.h"

class KedoClothStretchQueue {
public:
    struct Entry {
        float key;
        uint32_t value;
    };

    // Room for `capacity` entries and the sentinel; null entries when memory runs out (Valid).
    KedoClothStretchQueue(int capacity, float sentinel)
        : mCapacity(capacity),
          mEntries(static_cast<Entry*>(KedoMalloc(unsigned(sizeof(Entry)) * unsigned(capacity + 2)))) {
        if (mEntries) mEntries[0] = Entry{sentinel, 0};
    }
    KedoClothStretchQueue(const KedoClothStretchQueue&) = delete;
    KedoClothStretchQueue& operator=(const KedoClothStretchQueue&) = delete;
    ~KedoClothStretchQueue() { KedoFree(mEntries); }

    bool Valid() const { return mEntries != nullptr; }

    // The owner sizes the queue for its worst case: a push beyond it stops the program instead of
    // writing past the array.
    void Push(uint32_t value, float key) {
        if (mCount >= mCapacity || !mEntries)
            host::os::Panic(__FILE__, __LINE__, "KedoClothStretchQueue: push beyond %d entries\n", mCapacity);
        Entry* const entries = mEntries;
        const uint32_t bits = Bits(key);
        int pos = ++mCount;
        while (pos > 1 && !(bits < Bits(entries[pos / 2].key))) {
            entries[pos] = entries[pos / 2];
            pos /= 2;
        }
        entries[pos] = Entry{key, value};
    }

    // Replaces the top by the last entry and lets it sink, bottom-up. Nothing when empty.
    void Pop() {
        if (mCount < 1) return;
        Entry* const entries = mEntries;
        const int count = --mCount;
        const Entry last = entries[count + 1];
        // The vacated slot takes key 0, below every key: a hole whose left child is the last entry
        // in use then picks it without asking whether a right child exists (the array has one
        // spare slot for this).
        entries[count + 1].key = 0.0f;
        int pos = 1;
        for (int child = 2; child <= count; child = 2 * pos) {
            child += int(Bits(entries[child].key) < Bits(entries[child + 1].key));
            entries[pos] = entries[child];
            pos = child;
        }
        const uint32_t bits = Bits(last.key);
        while (pos > 1 && !(bits < Bits(entries[pos / 2].key))) {
            entries[pos] = entries[pos / 2];
            pos /= 2;
        }
        entries[pos] = last;
    }

    int GetCount() const { return mCount; }
    int GetCapacity() const { return mCapacity; }
    // Entry 1 is the largest; entries 1..count are in use, entry 0 is the sentinel.
    const Entry& GetEntry(int pos) const { return mEntries[pos]; }
    const Entry& GetTop() const { return mEntries[1]; }

private:
    static uint32_t Bits(float key) { return std::bit_cast<uint32_t>(key); }

    int mCount = 0;
    int mCapacity;
    Entry* mEntries;
};
