#include "platform/sound/StreamBufferManager.h"

#include <new>
#include <sanitizer/asan_interface.h>

#include "engine/memory/ARAM_Allocater.h"
#include "platform/sound/SampleGC.h"

StreamBufferManager* StreamBufferManager::sInstance = nullptr;

namespace {

// Main-RAM rings of managers gone, handed to the next one: an engine made again (a new sound bank)
// need not map and fault in fresh pages for buffers it overwrites anyway. A handful at most; a
// spare is poisoned for the address sanitizer, so that a stale pointer into it is still caught.
constexpr int kSpareRings = 8;
uint8_t* gSpareRings[kSpareRings]; // a plain array: kept to the end of the process, so never a leak
int gSpareCount = 0;

uint8_t* NewRing() {
    if (gSpareCount == 0)
        return static_cast<uint8_t*>(::operator new[](StreamBufferManager::kRingBytes, std::align_val_t(32)));
    uint8_t* ring = gSpareRings[--gSpareCount];
    ASAN_UNPOISON_MEMORY_REGION(ring, StreamBufferManager::kRingBytes);
    return ring;
}

void DropRing(uint8_t* ring) {
    if (ring && gSpareCount < kSpareRings) {
        ASAN_POISON_MEMORY_REGION(ring, StreamBufferManager::kRingBytes);
        gSpareRings[gSpareCount++] = ring;
    } else {
        ::operator delete[](ring, std::align_val_t(32));
    }
}

} // namespace

StreamBufferManager::StreamBufferManager(int n)
    : mCount(n > 0 ? n : 0), mEntries(new Entry[mCount > 0 ? mCount : 1]) {
    for (int i = 0; i < mCount; ++i) {
        Entry& e = mEntries[i];
        e.buffer = NewRing();
        e.aramAddress = SampleGC::sAllocator ? SampleGC::sAllocator->Allocate(kRingBytes) : 0;
    }
}

StreamBufferManager::~StreamBufferManager() {
    for (int i = 0; i < mCount; ++i) {
        Entry& e = mEntries[i];
        DropRing(e.buffer);
        if (e.aramAddress && SampleGC::sAllocator) SampleGC::sAllocator->Free(e.aramAddress);
    }
    delete[] mEntries;
}

StreamBufferManager::Entry* StreamBufferManager::Take() {
    for (int i = 0; i < mCount; ++i) {
        Entry& e = mEntries[i];
        // An entry without its ring in audio RAM is never handed out.
        if (!e.inUse && e.aramAddress) {
            e.inUse = true;
            return &e;
        }
    }
    return nullptr;
}
