// A fixed-size registry of factories by name CRC, for the loaders that make controllers and team
// controller managers on demand.
//
// Invariants: at most one entry per CRC; entries [0, count) are filled; a factory is in the registry
// at most once. A registry that is full refuses the factory and says so, rather than dropping it
// unseen.
#pragma once

#include "host/os/OS.h"

template <class T, int Capacity>
class FactoryRegistry {
public:
    constexpr explicit FactoryRegistry(const char* what) : mWhat(what) {}

    T* Find(unsigned int crc) const {
        for (int i = 0; i < mCount; ++i)
            if (mEntries[i].crc == crc) return mEntries[i].factory;
        return nullptr;
    }
    // Files the factory made for `name` under its CRC; false when the CRC is taken or the registry
    // is full.
    bool Add(unsigned int crc, T* factory, const char* name) {
        if (Find(crc)) return false;
        if (mCount == Capacity) {
            host::os::Report("%s: more than %d factories; \"%s\" is not registered\n", mWhat, Capacity, name);
            return false;
        }
        mEntries[mCount++] = {crc, factory};
        return true;
    }
    // Takes the factory out wherever it is filed; the last entry fills its place.
    void Remove(const T* factory) {
        for (int i = 0; i < mCount; ++i) {
            if (mEntries[i].factory == factory) {
                mEntries[i] = mEntries[--mCount];
                mEntries[mCount] = {};
                return;
            }
        }
    }
    int Count() const { return mCount; }
    // The factory at index i in [0, Count()).
    T* At(int i) const { return mEntries[i].factory; }

private:
    struct Entry {
        unsigned int crc = 0;
        T* factory = nullptr;
    };
    const char* mWhat;
    Entry mEntries[Capacity];
    int mCount = 0;
};
