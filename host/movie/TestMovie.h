// Writes small movies for tests and benchmarks with FFmpeg's own encoders (MPEG-4 pictures,
// 16-bit PCM sound, in an AVI file), so that nothing has to be shipped.
#pragma once

#include <cstdint>
#include <string>

namespace host::movie {

struct TestMovieSpec {
    int width = 64;
    int height = 48;
    int frames = 6;
    int fps = 30;
    bool sound = true;     // 44.1 kHz stereo: the player resamples it
    bool detailed = false; // a moving, noisy picture instead of a flat colour, to load the decoder
};

// Frame n (from 1) is a flat picture of TestMovieColor(n), so a test can tell frames apart.
bool WriteTestMovie(const std::string& hostPath, const TestMovieSpec& spec, std::string& error);
// Red, green and blue (0-255) of frame n.
void TestMovieColor(int frame, uint8_t& r, uint8_t& g, uint8_t& b);

} // namespace host::movie
