// A 16-bit PCM WAV file written as it goes; Finish puts the final sizes into its header and the
// file in place (beside its destination until then, so a failed write leaves an older file of
// the same name as it was).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/os/HostFile.h"

namespace host::audio {

class WavWriter {
public:
    ~WavWriter();
    bool Open(const std::string& path, uint32_t sampleRate, uint16_t channels, std::string& error);
    void Write(const int16_t* samples, std::size_t count);
    // Closes the file; false when any write since Open, or the close, failed (a full disk).
    bool Finish();
    bool IsOpen() const { return mFile != nullptr; }

private:
    host::os::HostFileWriter mWriter;
    std::FILE* mFile = nullptr;
    uint32_t mSampleRate = 0;
    uint16_t mChannels = 0;
    uint64_t mDataBytes = 0;
    bool mFailed = false;
};

// Reads a 16-bit PCM WAV file (the "fmt " and "data" chunks; others skipped). False with a
// message when it is not one.
bool ReadWav(const std::vector<uint8_t>& bytes, uint32_t& sampleRate, uint16_t& channels,
             std::vector<int16_t>& samples, std::string& error);

} // namespace host::audio
