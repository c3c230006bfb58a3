// DSP-ADPCM: 8-byte frames of a predictor/scale byte and 14 four-bit samples.
#include <algorithm>

#include "host/audio/AX.h"

namespace host::audio {

int16_t AdpcmSample(int nibble, uint16_t predScale, const int16_t coefs[16], int16_t& yn1, int16_t& yn2) {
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

void DecodeAdpcmFrame(const uint8_t frame[8], const int16_t coefs[16], int16_t& yn1, int16_t& yn2,
                      int16_t out[14]) {
    uint16_t predScale = frame[0];
    for (int i = 0; i < 14; ++i) {
        uint8_t byte = frame[1 + i / 2];
        int nibble = (i & 1) ? (byte & 0xF) : (byte >> 4);
        if (nibble >= 8) nibble -= 16;
        out[i] = AdpcmSample(nibble, predScale, coefs, yn1, yn2);
    }
}

} // namespace host::audio
