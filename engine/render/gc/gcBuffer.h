// Graphics-visible memory for vertex streams, indices and display lists, carved from the driver's
// two fixed areas: a static area for data that lives as long as its owner, and a per-frame area
// split into two halves that alternate at every presentation.
#pragma once

#include <cstdint>

class gcBuffer {
public:
    // Bytes an open-ended buffer (size 0) reserves until it is resized: a display list's limit.
    static constexpr uint32_t kOpenEndedBytes = 0x40000;

    // A static buffer takes its memory at once; a per-frame one when GetBuffer is first called in
    // a frame. Running past an area is a fatal stop.
    gcBuffer(unsigned long perFrame, unsigned long size);
    gcBuffer(const gcBuffer&) = delete;
    gcBuffer& operator=(const gcBuffer&) = delete;

    void AddRef() { ++mRefs; }
    void Release();

    // The buffer's memory (32-byte aligned). A per-frame buffer gets fresh memory from the current
    // half on its first call in each frame and keeps it for the rest of that frame.
    void* GetBuffer();
    // Shrinks the buffer to size bytes; when it is the most recent buffer of its area the tail is
    // given back.
    void Resize(unsigned long size);
    uint32_t GetSize() const { return mSize; }
    bool IsDynamic() const { return mDynamic; }

    // At each presentation: the other half of the per-frame area becomes current and empty.
    static void StartFrame();

    // Buffers alive (tests check that cookies give theirs back).
    static int LiveCount();

    struct AreaState {
        uint8_t* staticStart;
        uint32_t staticFill; // bytes used from the start of the static area
        uint32_t staticCapacity;
        int staticCount; // live static buffers
        uint8_t* frameStart;
        uint32_t frameBase; // offset of the current half
        uint32_t frameFill; // offset of the next free byte, from the start of the per-frame area
        uint32_t halfBytes;
        int frame; // the current half, 0 or 1
    };
    static AreaState GetAreaState();
    // Both areas empty, rewinding off, half 0 current (tests).
    static void ResetForTests();

private:
    ~gcBuffer();

    uint8_t* mMemory = nullptr;
    uint32_t mOffset = 0; // where the memory starts in its area
    uint32_t mSize = 0;
    uint32_t mEpoch = 0; // frame (per-frame buffers) or flush generation (static ones)
    bool mDynamic = false;
    int mRefs = 1;
};

// Between missions: empties the static area, reporting when buffers are still alive.
void gcBufferFlush();
// While on, freeing the most recent static buffer gives its bytes back.
void gcBufferEnableRewind(bool enable);
