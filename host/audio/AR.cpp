// Auxiliary RAM and its block stack.
#include "host/audio/AR.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/audio/AudioState.h"
#include "host/os/OS.h"

namespace host::audio {

// Reserves the memory on the first call and returns the same block afterwards. calloc makes the
// fresh bytes read as zero, and a failed reservation ends in a panic instead of a null pointer.
uint8_t* MakeAramBytes() {
    AudioState& s = S();
    if (!s.aram) {
        s.aram.reset(static_cast<uint8_t*>(std::calloc(ar::kSize, 1)));
        if (!s.aram) host::os::Panic(__FILE__, __LINE__, "AR: cannot reserve auxiliary RAM");
    }
    return s.aram.get();
}

} // namespace host::audio

namespace host::audio::ar {

uint32_t Init(uint32_t* /*stack*/, uint32_t /*blocks*/) {
    AudioState& s = S();
    AramBytes();
    // A repeated call skips this, so blocks already taken stay valid.
    if (!s.arInit) {
        s.arInit = true;
        s.arStackTop = kReservedBytes;
        s.arBlocks.clear();
    }
    return kReservedBytes;
}

uint32_t Alloc(uint32_t length) {
    AudioState& s = S();
    // Rounds in 64 bits: 100 becomes 128, while a length near the 32-bit limit would wrap to 0 and
    // seem to fit.
    uint64_t rounded = (uint64_t(length) + 31u) & ~uint64_t(31);
    if (rounded > kSize - s.arStackTop) {
        host::os::Report("ARAlloc: %u bytes do not fit in auxiliary RAM\n", length);
        // After Init the stack starts at kReservedBytes, so 0 is never a block's address.
        return 0;
    }
    uint32_t address = s.arStackTop;
    s.arStackTop += uint32_t(rounded);
    s.arBlocks.push_back(uint32_t(rounded));
    return address;
}

uint32_t Free(uint32_t* length) {
    AudioState& s = S();
    if (s.arBlocks.empty()) {
        if (length) *length = 0;
        return 0;
    }
    uint32_t size = s.arBlocks.back();
    s.arBlocks.pop_back();
    s.arStackTop -= size;
    if (length) *length = size;
    // With the last block gone, the new top is also the address where that block began.
    return s.arStackTop;
}

uint32_t GetBaseAddress() {
    return kReservedBytes;
}

uint32_t GetSize() {
    return kSize;
}

bool CheckInit() {
    return S().arInit;
}

uint8_t* Bytes(uint32_t address, uint32_t length) {
    // Subtracting avoids the overflow that address + length could have.
    if (address > kSize || length > kSize - address) return nullptr;
    // What the voices read of it up to now, they read before the caller writes.
    BringAllUpToDate();
    AudioState& s = S();
    // Reads widen this span too, since the caller gets a writable pointer. ResetForTests clears
    // the span.
    s.aramTouchedFrom = std::min(s.aramTouchedFrom, address);
    s.aramTouchedTo = std::max(s.aramTouchedTo, address + length);
    return AramBytes() + address;
}

} // namespace host::audio::ar
