// Graphics-memory blocks (C heap stand-in).
#include "engine/render/gc/gcBuffer.h"

#include <cstdlib>

namespace {
int gLive = 0;

uint32_t RoundUp32(unsigned long size) {
    return uint32_t((size + 31u) & ~31ul);
}
} // namespace

gcBuffer::gcBuffer(unsigned long dynamic, unsigned long size) : mDynamic(dynamic != 0) {
    const uint32_t bytes = size ? RoundUp32(size) : kOpenEndedBytes;
    mMemory = std::aligned_alloc(32, bytes);
    mSize = mMemory ? (size ? uint32_t(size) : kOpenEndedBytes) : 0;
    ++gLive;
}

gcBuffer::~gcBuffer() {
    std::free(mMemory);
    --gLive;
}

void gcBuffer::Release() {
    if (--mRefs == 0) delete this;
}

void gcBuffer::Resize(unsigned long size) {
    if (size < mSize) mSize = uint32_t(size);
}

int gcBuffer::LiveCount() {
    return gLive;
}
