// DSP-ADPCM: 8-byte frames of a predictor/scale byte and 14 four-bit samples.
#include "host/audio/AX.h"

#include "host/audio/Adpcm.h"

namespace host::audio {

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
