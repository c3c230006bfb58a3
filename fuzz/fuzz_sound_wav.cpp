// The WAV reader of the bank builder over arbitrary bytes: chunks of any size must be read or
// refused without reading past the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/audio/Wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples;
    std::string error;
    host::audio::ReadWav(bytes, rate, channels, samples, error);
    return 0;
}
