#include "platform/sound/StreamBufferManager.h"

#include <new>

#include "engine/memory/ARAM_Allocater.h"
#include "platform/sound/SampleGC.h"

StreamBufferManager* StreamBufferManager::sInstance = nullptr;

StreamBufferManager::StreamBufferManager(int n)
    : mCount(n > 0 ? n : 0), mEntries(new Entry[mCount > 0 ? mCount : 1]) {
    for (int i = 0; i < mCount; ++i) {
        Entry& e = mEntries[i];
        e.buffer = static_cast<uint8_t*>(::operator new[](kRingBytes, std::align_val_t(32)));
        e.aramAddress = SampleGC::sAllocator ? SampleGC::sAllocator->Allocate(kRingBytes) : 0;
    }
}

StreamBufferManager::~StreamBufferManager() {
    for (int i = 0; i < mCount; ++i) {
        Entry& e = mEntries[i];
        ::operator delete[](e.buffer, std::align_val_t(32));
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
