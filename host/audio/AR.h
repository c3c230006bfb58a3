// Auxiliary RAM: 16 MiB that only the audio DSP and the transfer queue (ARQ.h) reach. Addresses
// are 32-bit byte offsets into it.
#pragma once

#include <cstdint>

namespace host::audio::ar {

constexpr uint32_t kSize = 16u * 1024u * 1024u;
// The first 16 KiB hold the audio library's own buffers (a block of zeros for one-shot voices);
// the application's part starts after it.
constexpr uint32_t kReservedBytes = 0x4000;
constexpr uint32_t kZeroBuffer = 0;

// Start-up: sets up the block stack (stack may be null, blocks 0) and returns the start of the
// application's auxiliary RAM. Safe to call again; keeps the contents.
uint32_t Init(uint32_t* stack, uint32_t blocks);
// Takes length bytes (rounded up to 32) from the bottom of the free part; 0 when it does not fit.
uint32_t Alloc(uint32_t length);
// Gives back the last block taken by Alloc; returns its address (0 when none).
uint32_t Free(uint32_t* length);
uint32_t GetBaseAddress();
uint32_t GetSize();
bool CheckInit();

// The host's view of the bytes (the mixer, the transfer queue and tests). Null when
// [address, address + length) does not lie inside auxiliary RAM.
uint8_t* Bytes(uint32_t address, uint32_t length);

} // namespace host::audio::ar
