/*
 * Answers audio start-up with no previous callback and reports the mixer's fixed rate.
 */
#include "host/audio/AI.h"

#include "host/audio/AX.h"

namespace host::audio::ai {

DmaCallback Init(uint8_t* /*stack*/) {
    return nullptr;
}

uint32_t GetDSPSampleRate() {
    return kSampleRate;
}

} // namespace host::audio::ai
