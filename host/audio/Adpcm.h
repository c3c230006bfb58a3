// DSP-ADPCM sample decoding, inline so that the mixer's per-sample loop does not call out for it
// (internal to host/audio).
#pragma once

#include <algorithm>
#include <cstdint>

namespace host::audio {

// One sample from a signed nibble (-8..7) under the frame's predictor/scale byte: the predictor
// pair's weighted history plus the nibble scaled by 2^scale, all in s5.11, rounded to nearest.
// Shifts the history (yn1, yn2) on by the new sample.
inline int16_t AdpcmSample(int nibble, uint16_t predScale, const int16_t coefs[16], int16_t& yn1,
                           int16_t& yn2) {
    int index = (predScale >> 4) & 7;
    int64_t scale = int64_t(1) << (predScale & 0xF);
    int64_t value = int64_t(coefs[2 * index]) * yn1 + int64_t(coefs[2 * index + 1]) * yn2 +
                    int64_t(nibble) * scale * 2048 + 1024;
    value >>= 11;
    auto sample = int16_t(std::clamp<int64_t>(value, -32768, 32767));
    yn2 = yn1;
    yn1 = sample;
    return sample;
}

} // namespace host::audio
