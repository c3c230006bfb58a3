// The audio interface: the digital output that the DSP's frames go to. The host mixes at 32 kHz.
#pragma once

#include <cstdint>

namespace host::audio::ai {

using DmaCallback = void (*)();

// Start-up; the stack argument is accepted and not used. Returns the previous callback (none).
DmaCallback Init(uint8_t* stack);
uint32_t GetDSPSampleRate(); // 32000

} // namespace host::audio::ai
