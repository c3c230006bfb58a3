// The pool of stream buffers: each entry has a main-RAM buffer and a ring in audio RAM of 96 KB,
// so that at most that many external samples stream at once.
#pragma once

#include <cstdint>

class StreamBufferManager {
public:
    static constexpr uint32_t kRingBytes = 0x18000;
    static constexpr uint32_t kBlockBytes = 0x4000;
    static constexpr int kBlocks = int(kRingBytes / kBlockBytes);

    struct Entry {
        bool inUse = false;
        uint8_t* buffer = nullptr; // kRingBytes, 32-byte aligned
        uint32_t aramAddress = 0;  // 0 when audio RAM could not be had (the entry is never handed out)
    };

    static StreamBufferManager* sInstance;

    explicit StreamBufferManager(int n);
    ~StreamBufferManager();
    StreamBufferManager(const StreamBufferManager&) = delete;
    StreamBufferManager& operator=(const StreamBufferManager&) = delete;

    // The first free entry, marked in use; null when none is free.
    Entry* Take();
    static void GiveBack(Entry* entry) {
        if (entry) entry->inUse = false;
    }
    int GetCount() const { return mCount; }
    Entry* GetEntry(int i) const { return &mEntries[i]; }

private:
    int mCount;
    Entry* mEntries;
};
