/*
 * Turns 16-bit samples into a WAV file and back. The writer first puts down a header with a data
 * size of zero, appends little-endian samples while counting their bytes, then seeks back to write
 * the header again with the real size before the file is committed. A failed write is only
 * remembered in between, so the caller hears of it from Finish. Reading shares no state with the
 * writer: it walks the chunks of a file already in memory and stops at the first data chunk.
 */
#include "host/audio/Wav.h"

#include <cstring>

#include "host/os/Endian.h"

namespace host::audio {

namespace {

// Fills 44 bytes, so h must have that much room. The RIFF size leaves out the file's first 8
// bytes, hence 36 + dataBytes. For stereo at 32000 Hz the byte rate is 128000 and a frame takes 4
// bytes.
void Header(uint8_t* h, uint32_t sampleRate, uint16_t channels, uint32_t dataBytes) {
    using host::os::StoreLE16;
    using host::os::StoreLE32;
    std::memcpy(h, "RIFF", 4);
    StoreLE32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    StoreLE32(h + 16, 16);
    StoreLE16(h + 20, 1);
    StoreLE16(h + 22, channels);
    StoreLE32(h + 24, sampleRate);
    StoreLE32(h + 28, sampleRate * channels * 2);
    StoreLE16(h + 32, uint16_t(channels * 2));
    StoreLE16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    StoreLE32(h + 40, dataBytes);
}

} // namespace

WavWriter::~WavWriter() {
    Finish();
}

// A recording still open is finished first and its result dropped. If the header cannot be written
// this still returns true; mFailed carries the failure to Finish.
bool WavWriter::Open(const std::string& path, uint32_t sampleRate, uint16_t channels, std::string& error) {
    Finish();
    if (!mWriter.Open(path, error)) return false;
    mFile = mWriter.File();
    mSampleRate = sampleRate;
    mChannels = channels;
    mDataBytes = 0;
    uint8_t h[44];
    Header(h, sampleRate, channels, 0);
    mFailed = std::fwrite(h, 1, sizeof h, mFile) != sizeof h;
    return true;
}

void WavWriter::Write(const int16_t* samples, std::size_t count) {
    if (!mFile) return;
    uint8_t block[1024];
    while (count > 0) {
        // At most 512 samples are converted at a time: 1300 go out as 512, 512 and 276.
        std::size_t n = count < sizeof block / 2 ? count : sizeof block / 2;
        for (std::size_t i = 0; i < n; ++i) host::os::StoreLE16(block + 2 * i, uint16_t(samples[i]));
        if (std::fwrite(block, 2, n, mFile) != n) mFailed = true;
        samples += n;
        count -= n;
        mDataBytes += 2 * n;
    }
}

bool WavWriter::Finish() {
    if (!mFile) return true;
    // A RIFF size field holds 32 bits; a longer recording keeps its data and a capped size.
    uint32_t dataBytes = mDataBytes > 0xFFFFFFD0u ? 0xFFFFFFD0u : uint32_t(mDataBytes);
    uint8_t h[44];
    Header(h, mSampleRate, mChannels, dataBytes);
    bool ok =
        !mFailed && std::fseek(mFile, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, mFile) == sizeof h;
    // Cleared on both ways out, so a second Finish, such as the destructor's, returns at once and
    // touches nothing.
    mFile = nullptr;
    std::string error;
    if (!ok) {
        mWriter.Discard();
        return false;
    }
    return mWriter.Commit(error);
}

bool ReadWav(const std::vector<uint8_t>& bytes, uint32_t& sampleRate, uint16_t& channels,
             std::vector<int16_t>& samples, std::string& error) {
    using host::os::LoadLE16;
    using host::os::LoadLE32;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    std::size_t at = 12;
    // The first test keeps the unsigned subtraction from wrapping when a chunk's padding carries
    // `at` past the end.
    while (at <= bytes.size() && bytes.size() - at >= 8) {
        const uint8_t* chunk = bytes.data() + at;
        uint32_t size = LoadLE32(chunk + 4);
        std::size_t available = bytes.size() - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || available < 16) {
                error = "short format chunk";
                return false;
            }
            uint16_t format = LoadLE16(chunk + 8);
            // The caller's values are set before they are checked, so they may have changed even
            // when false is returned.
            channels = LoadLE16(chunk + 10);
            sampleRate = LoadLE32(chunk + 12);
            uint16_t bits = LoadLE16(chunk + 22);
            if ((format != 1 && format != 0xFFFE) || bits != 16 || channels == 0 || sampleRate == 0) {
                error = "only 16-bit PCM is read (format " + std::to_string(format) + ", " +
                        std::to_string(bits) + " bits, " + std::to_string(channels) + " channels)";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                error = "data chunk before the format chunk";
                return false;
            }
            // A file cut short is refused rather than read as a shorter sound; a streaming
            // writer's "unknown" size (all ones) reads to the end of the file.
            if (size > available && size != 0xFFFFFFFFu) {
                error = "the data chunk holds " + std::to_string(size) + " bytes but the file ends after " +
                        std::to_string(available) + " (cut short)";
                return false;
            }
            std::size_t n = (size < available ? size : available) / 2;
            samples.resize(n);
            for (std::size_t i = 0; i < n; ++i) samples[i] = int16_t(LoadLE16(chunk + 8 + 2 * i));
            return true;
        }
        if (size > available) break;
        // Chunks start on even offsets: one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    error = haveFormat ? "no data chunk" : "no format chunk";
    return false;
}

} // namespace host::audio
