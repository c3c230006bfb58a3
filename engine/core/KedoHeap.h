// Binary max-heap of (key, value) pairs in a 1-based array.
//
// Invariants: entries 1..count are in heap order (no entry's key above its parent's); entry 0 is a
// sentinel whose key is not below any key that will be pushed, stored by the owner, so a climbing
// entry stops at entry 1 at the latest. Equal keys: the newer entry rises above the older.
#pragma once

#include "engine/core/KedoAllocator.h"
#include "host/os/OS.h"

template <class T, class Key>
class KedoHeap {
public:
    struct Entry {
        Key key;
        T value;
    };

    // Owns an array of capacity + 1 entries from the engine heap; entry 0 gets the sentinel key.
    KedoHeap(int capacity, Key sentinel)
        : mCapacity(capacity), mOwnsEntries(true),
          mEntries(static_cast<Entry*>(KedoMalloc(unsigned(sizeof(Entry)) * unsigned(capacity + 1)))) {
        if (mEntries) mEntries[0].key = sentinel;
    }
    // Works in the caller's array of capacity + 1 entries, which it does not own.
    KedoHeap(Entry* entries, int capacity, Key sentinel)
        : mCapacity(capacity), mOwnsEntries(false), mEntries(entries) {
        mEntries[0].key = sentinel;
    }
    KedoHeap(const KedoHeap&) = delete;
    KedoHeap& operator=(const KedoHeap&) = delete;
    ~KedoHeap() {
        if (mOwnsEntries) KedoFree(mEntries);
    }

    // The owner sizes the heap for its worst case, so a push beyond capacity is a fault in the
    // owner: it stops the program instead of writing past the array.
    void Push(const T& value, Key key) {
        if (mCount >= mCapacity || !mEntries)
            host::os::Panic(__FILE__, __LINE__, "KedoHeap: push beyond the capacity of %d entries\n",
                            mCapacity);
        ++mCount;
        mEntries[mCount] = Entry{key, value};
        SiftUp(mCount);
    }

    // Replaces the top by the last entry and lets it sink. Nothing on an empty heap.
    //
    // The sinking is done bottom-up: the hole left at the top follows the larger children (the left
    // one on equal keys) down to a leaf, then the last entry climbs back past every entry on that
    // path whose key is not above its own. It ends where sinking from the top would put it (below
    // exactly the path's entries with larger keys), but the child choice needs no branch and the
    // last entry, usually a small key, is compared near the leaf instead of at every level.
    void Pop() {
        if (mCount < 1) return;
        // Locals: the entries' stores could otherwise be taken to change the count and the array.
        Entry* const entries = mEntries;
        const int count = --mCount;
        const Entry last = entries[count + 1];
        int pos = 1;
        for (int child = 2; child <= count; child = 2 * pos) {
            // The next level's pair lies in the same line as this one's grandchildren: ask for it
            // while this level is decided.
            __builtin_prefetch(&entries[2 * child]);
            child += int(child < count && entries[child].key < entries[child + 1].key);
            entries[pos] = entries[child];
            pos = child;
        }
        while (pos > 1 && !(last.key < entries[pos / 2].key)) {
            entries[pos] = entries[pos / 2];
            pos /= 2;
        }
        entries[pos] = last;
    }

    // Takes out the entry at 0-based position i (1-based i + 1): the last entry takes its place and
    // moves up or down to where it belongs. Sinking alone is not enough: the last entry can have a
    // larger key than the parent of the hole when they come from different subtrees.
    void Remove(int i) {
        int pos = i + 1;
        if (pos < 1 || pos > mCount) return;
        mEntries[pos] = mEntries[mCount];
        --mCount;
        if (pos > mCount) return;
        if (SiftUp(pos) == pos) SiftDown(pos);
    }

    // Empties the heap; the sentinel stays.
    void Clear() { mCount = 0; }
    // An owning heap takes a larger array, keeping its entries in place (heap order does not depend
    // on the capacity). False, with nothing changed, for a borrowed array or when memory runs out.
    bool Grow(int capacity) {
        if (!mOwnsEntries || capacity <= mCapacity) return false;
        Entry* entries = static_cast<Entry*>(KedoMalloc(unsigned(sizeof(Entry)) * unsigned(capacity + 1)));
        if (!entries) return false;
        for (int i = 0; i <= mCount; ++i) entries[i] = mEntries[i];
        KedoFree(mEntries);
        mEntries = entries;
        mCapacity = capacity;
        return true;
    }
    int GetCount() const { return mCount; }
    int GetCapacity() const { return mCapacity; }
    bool OwnsEntries() const { return mOwnsEntries; }
    // Entry 1 is the largest; entries 1..count are in use.
    Entry& GetEntry(int pos) { return mEntries[pos]; }
    const Entry& GetEntry(int pos) const { return mEntries[pos]; }
    Entry& GetTop() { return mEntries[1]; }

private:
    // Moves the entry at pos up past every parent whose key is not greater; returns where it ends.
    int SiftUp(int pos) {
        Entry e = mEntries[pos];
        while (pos > 1 && !(e.key < mEntries[pos / 2].key)) {
            mEntries[pos] = mEntries[pos / 2];
            pos /= 2;
        }
        mEntries[pos] = e;
        return pos;
    }

    // Moves the entry at pos down below the larger child (the left one on equal keys) while its key
    // is below that child's.
    void SiftDown(int pos) {
        Entry e = mEntries[pos];
        for (;;) {
            int child = pos * 2;
            if (child > mCount) break;
            if (child < mCount && mEntries[child].key < mEntries[child + 1].key) ++child;
            if (!(e.key < mEntries[child].key)) break;
            mEntries[pos] = mEntries[child];
            pos = child;
        }
        mEntries[pos] = e;
    }

    int mCount = 0;
    int mCapacity;
    bool mOwnsEntries;
    Entry* mEntries;
};
