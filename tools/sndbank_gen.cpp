// sndbank_gen OUTDIR: synthesises the demo disc's sound sources as WAV files (deterministic, no
// input): short effects at 32 kHz and 16 kHz mono, the two sides of an ambience bed, and a music
// piece at 48 kHz stereo.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/audio/Wav.h"

namespace {

constexpr double kPi = 3.14159265358979;

bool Write(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels) {
    host::audio::WavWriter w;
    std::string error;
    if (!w.Open(path, rate, channels, error)) {
        std::fprintf(stderr, "sndbank_gen: %s\n", error.c_str());
        return false;
    }
    w.Write(samples.data(), samples.size());
    if (!w.Finish()) {
        std::fprintf(stderr, "sndbank_gen: cannot write \"%s\"\n", path.c_str());
        return false;
    }
    return true;
}

int16_t Level(double v) {
    return int16_t(std::lround(std::fmax(-32767.0, std::fmin(32767.0, v))));
}

// A tone that starts at once and dies away.
std::vector<int16_t> Ping(double hz, double seconds, uint32_t rate) {
    std::vector<int16_t> s;
    for (std::size_t i = 0; i < std::size_t(seconds * rate); ++i) {
        double t = double(i) / rate;
        s.push_back(Level(14000 * std::exp(-t * 6) * std::sin(2 * kPi * hz * t)));
    }
    return s;
}

std::vector<int16_t> Noise(double seconds, uint32_t rate) {
    std::vector<int16_t> s;
    uint32_t state = 12345;
    for (std::size_t i = 0; i < std::size_t(seconds * rate); ++i) {
        state = state * 1664525u + 1013904223u;
        double t = double(i) / rate;
        double white = double(int32_t(state >> 16) - 32768) / 32768.0;
        s.push_back(Level(16000 * std::exp(-t * 10) * white));
    }
    return s;
}

std::vector<int16_t> Sweep(double from, double to, double seconds, uint32_t rate) {
    std::vector<int16_t> s;
    double phase = 0;
    const std::size_t n = std::size_t(seconds * rate);
    for (std::size_t i = 0; i < n; ++i) {
        double f = from + (to - from) * double(i) / double(n);
        phase += 2 * kPi * f / rate;
        s.push_back(Level(12000 * std::sin(phase) * std::sin(kPi * double(i) / double(n))));
    }
    return s;
}

// A steady hum made to loop: a whole number of periods of every partial.
std::vector<int16_t> Hum(uint32_t rate) {
    std::vector<int16_t> s;
    for (std::size_t i = 0; i < rate / 2; ++i) {
        double t = double(i) / rate;
        s.push_back(Level(7000 * std::sin(2 * kPi * 110 * t) + 3000 * std::sin(2 * kPi * 220 * t) +
                          1500 * std::sin(2 * kPi * 330 * t)));
    }
    return s;
}

// A steady rush of noise made to loop: half a second at an even level, for a craft on the move.
std::vector<int16_t> Rush(uint32_t rate) {
    std::vector<int16_t> s;
    uint32_t state = 54321;
    double low = 0;
    for (std::size_t i = 0; i < rate / 2; ++i) {
        state = state * 1664525u + 1013904223u;
        // Smoothed white noise, so that it hisses less than it rushes.
        low += 0.2 * (double(int32_t(state >> 16) - 32768) / 32768.0 - low);
        s.push_back(Level(20000 * low));
    }
    return s;
}

// A high whine made to loop (whole periods of both partials in its half second), for a boost.
std::vector<int16_t> Whine(uint32_t rate) {
    std::vector<int16_t> s;
    for (std::size_t i = 0; i < rate / 2; ++i) {
        double t = double(i) / rate;
        s.push_back(Level(6000 * std::sin(2 * kPi * 660 * t) + 2500 * std::sin(2 * kPi * 990 * t)));
    }
    return s;
}

// One channel of the demo's ambience bed, made to loop: two seconds of wind, smoothed noise that
// swells and ebbs twice; each side has its own seed so that the bed sounds wide.
std::vector<int16_t> Wind(uint32_t seed, uint32_t rate) {
    std::vector<int16_t> s;
    uint32_t state = seed;
    double low = 0;
    const std::size_t n = 2 * rate;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        low += 0.05 * (double(int32_t(state >> 16) - 32768) / 32768.0 - low);
        const double swell = 0.75 - 0.25 * std::cos(4 * kPi * double(i) / double(n));
        s.push_back(Level(30000 * swell * low));
    }
    return s;
}

// Eight seconds of a small tune: a melody on the left, its bass on the right, a little of each in
// the other channel.
std::vector<int16_t> Tune(uint32_t rate) {
    const double melody[] = {523.25, 659.25, 783.99, 659.25, 587.33, 698.46, 880.00, 698.46,
                             523.25, 659.25, 783.99, 1046.5, 987.77, 783.99, 587.33, 523.25};
    const double bass[] = {130.81, 130.81, 174.61, 174.61, 130.81, 130.81, 196.00, 130.81};
    std::vector<int16_t> s;
    const double note = 0.5;
    for (std::size_t i = 0; i < std::size_t(8 * rate); ++i) {
        double t = double(i) / rate;
        std::size_t n = std::size_t(t / note);
        double in = t - double(n) * note;
        double env = std::exp(-in * 4) * std::fmin(1.0, in * 200);
        double m = env * std::sin(2 * kPi * melody[n % 16] * t);
        double b = std::sin(2 * kPi * bass[(n / 2) % 8] * t) * (0.6 + 0.4 * std::exp(-std::fmod(t, 1.0) * 3));
        s.push_back(Level(9000 * m + 1500 * b));
        s.push_back(Level(2000 * m + 7000 * b));
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: sndbank_gen OUTDIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = Write(dir + "beep.wav", Ping(880, 0.4, 32000), 32000, 1) &&
              Write(dir + "blip.wav", Ping(1320, 0.15, 32000), 32000, 1) &&
              Write(dir + "noise.wav", Noise(0.5, 16000), 16000, 1) &&
              Write(dir + "clank.wav", Ping(2400, 0.12, 32000), 32000, 1) &&
              Write(dir + "crash.wav", Noise(1.2, 16000), 16000, 1) &&
              Write(dir + "sweep.wav", Sweep(200, 1200, 0.6, 32000), 32000, 1) &&
              Write(dir + "hum.wav", Hum(16000), 16000, 1) &&
              Write(dir + "rush.wav", Rush(16000), 16000, 1) &&
              Write(dir + "whine.wav", Whine(32000), 32000, 1) &&
              Write(dir + "demo_l.wav", Wind(24680, 16000), 16000, 1) &&
              Write(dir + "demo_r.wav", Wind(13579, 16000), 16000, 1) &&
              Write(dir + "theme.wav", Tune(48000), 48000, 2);
    return ok ? 0 : 1;
}
