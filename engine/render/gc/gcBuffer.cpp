// Graphics memory from the driver's static and per-frame areas.
#include "engine/render/gc/gcBuffer.h"

#include "engine/core/gcDriverMemory.h"

#include "host/os/OS.h"

namespace {

constexpr uint32_t kFallbackStatic = 0x200000;
constexpr uint32_t kFallbackFrame = 0x100000;

uint32_t RoundUp32(uint64_t v) {
    return uint32_t((v + 31u) & ~uint64_t(31));
}

struct Areas {
    bool ready = false;
    uint8_t* sbuffer = nullptr;
    uint32_t max_sbuffer_bytes = 0;
    uint32_t sindex = 0;
    int m_static_count = 0;
    uint32_t generation = 0; // advanced by a flush: older static buffers no longer count
    bool rewindEnabled = false;
    uint8_t* dbuffer = nullptr;
    uint32_t half = 0;
    uint32_t dbase = 0;
    uint32_t dindex = 0;
    int frame = 0;
    uint32_t frameSerial = 1; // advanced at every presentation
};
Areas a;
int gLive = 0;

// Until the engine's heap has carved the driver's areas from the arena (programs and tests that
// never make it), the buffers use areas of the smaller console's sizes of their own.
alignas(32) uint8_t sFallbackStatic[kFallbackStatic];
alignas(32) uint8_t sFallbackFrame[kFallbackFrame];

void Ready() {
    if (a.ready) return;
    a.ready = true;
    const gcDriverArea s = gcDriverGetStaticArea();
    const gcDriverArea d = gcDriverGetDynamicArea();
    if (s.start && d.start) {
        a.sbuffer = static_cast<uint8_t*>(s.start);
        a.max_sbuffer_bytes = s.size;
        a.dbuffer = static_cast<uint8_t*>(d.start);
        a.half = d.size / 2;
    } else {
        a.sbuffer = sFallbackStatic;
        a.max_sbuffer_bytes = kFallbackStatic;
        a.dbuffer = sFallbackFrame;
        a.half = kFallbackFrame / 2;
    }
}

} // namespace

gcBuffer::gcBuffer(unsigned long perFrame, unsigned long size) : mDynamic(perFrame != 0) {
    Ready();
    ++gLive;
    mSize = size ? uint32_t(size) : kOpenEndedBytes;
    if (size > 0xFFFFFFFFul) mSize = 0xFFFFFFFFu;
    if (mDynamic) return;
    const uint64_t end = uint64_t(a.sindex) + RoundUp32(mSize);
    if (end > a.max_sbuffer_bytes) {
        host::os::Report("***** static buffer over-run, used %d of %d bytes *****\n",
                         int(end > 0x7FFFFFFF ? 0x7FFFFFFF : end), int(a.max_sbuffer_bytes));
        --gLive;
        mSize = 0;
        host::os::Panic("gcBuffer", __LINE__, "static buffer over-run");
    }
    mOffset = a.sindex;
    mMemory = a.sbuffer + mOffset;
    a.sindex = uint32_t(end);
    ++a.m_static_count;
    mEpoch = a.generation;
}

gcBuffer::~gcBuffer() {
    --gLive;
    if (mDynamic || !mMemory || mEpoch != a.generation) return;
    if (--a.m_static_count == 0) {
        a.sindex = 0;
        return;
    }
    // Only the most recent buffer can give its bytes back: an earlier one would move the fill mark
    // back over buffers still alive.
    if (a.rewindEnabled && mOffset + RoundUp32(mSize) == a.sindex) a.sindex = mOffset;
}

void gcBuffer::Release() {
    if (--mRefs == 0) delete this;
}

void* gcBuffer::GetBuffer() {
    if (!mDynamic) return mMemory;
    // The callers read the pointer more than once while they fill a buffer, so it stays the same
    // for the rest of the frame.
    if (mMemory && mEpoch == a.frameSerial) return mMemory;
    const uint64_t end = uint64_t(a.dindex) + RoundUp32(mSize);
    if (end - a.dbase > a.half) {
        host::os::Report("***** dynamic buffer over-run, used %d of %d bytes *****\n",
                         int(end - a.dbase > 0x7FFFFFFF ? 0x7FFFFFFF : end - a.dbase), int(a.half));
        host::os::Panic("gcBuffer", __LINE__, "dynamic buffer over-run");
    }
    mOffset = a.dindex;
    mMemory = a.dbuffer + mOffset;
    a.dindex = uint32_t(end);
    mEpoch = a.frameSerial;
    return mMemory;
}

void gcBuffer::Resize(unsigned long size) {
    if (size >= mSize) return;
    const uint32_t newSize = uint32_t(size);
    if (mMemory) {
        uint32_t& fill = mDynamic ? a.dindex : a.sindex;
        const bool current = mDynamic ? mEpoch == a.frameSerial : mEpoch == a.generation;
        if (current && mOffset + RoundUp32(mSize) == fill) fill = mOffset + RoundUp32(newSize);
    }
    mSize = newSize;
}

void gcBuffer::StartFrame() {
    Ready();
    a.frame ^= 1;
    a.dbase = a.frame ? a.half : 0;
    a.dindex = a.dbase;
    ++a.frameSerial;
}

int gcBuffer::LiveCount() {
    return gLive;
}

gcBuffer::AreaState gcBuffer::GetAreaState() {
    Ready();
    return AreaState{a.sbuffer, a.sindex, a.max_sbuffer_bytes, a.m_static_count, a.dbuffer, a.dbase, a.dindex,
                     a.half,    a.frame};
}

void gcBuffer::ResetForTests() {
    Ready();
    a.sindex = 0;
    a.m_static_count = 0;
    ++a.generation;
    a.rewindEnabled = false;
    a.frame = 0;
    a.dbase = 0;
    a.dindex = 0;
    ++a.frameSerial;
}

void gcBufferFlush() {
    Ready();
    if (a.m_static_count > 0) host::os::Report("gcBufferFlush, buffer not empty on call to flush!\n");
    a.m_static_count = 0;
    a.sindex = 0;
    ++a.generation;
}

void gcBufferEnableRewind(bool enable) {
    a.rewindEnabled = enable;
}
