// A reference-counted block of graphics memory for vertices, indices or a display list.
// (Stand-in: every buffer owns a block of the C heap instead of a share of the driver's static and
// per-frame areas; a buffer made with size 0 is open-ended until Resize.)
#pragma once

#include <cstdint>

class gcBuffer {
public:
    // Bytes an open-ended buffer (size 0) offers until it is resized: a display list's limit.
    static constexpr uint32_t kOpenEndedBytes = 0x40000;

    gcBuffer(unsigned long dynamic, unsigned long size);
    gcBuffer(const gcBuffer&) = delete;
    gcBuffer& operator=(const gcBuffer&) = delete;

    void AddRef() { ++mRefs; }
    void Release();

    // The buffer's memory (32-byte aligned); null only when it could not be had.
    void* GetBuffer() { return mMemory; }
    // Shrinks the buffer to size bytes.
    void Resize(unsigned long size);
    uint32_t GetSize() const { return mSize; }
    bool IsDynamic() const { return mDynamic; }

    // Buffers alive (tests check that cookies give theirs back).
    static int LiveCount();

private:
    ~gcBuffer();

    void* mMemory = nullptr;
    uint32_t mSize = 0;
    bool mDynamic = false;
    int mRefs = 1;
};
