// Where mixed frames go, and when frames are mixed.
#include "host/audio/Output.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#include "host/audio/AudioState.h"
#include "host/audio/Wav.h"
#include "host/os/OS.h"
#include "host/os/SdlLibrary.h"

namespace host::audio {

namespace {

constexpr int kFramesPerSecond = kSampleRate / kFrameSamples; // 200
// The device's ring: the game thread writes, the device thread reads. Capacity in stereo frames.
constexpr uint32_t kRingFrames = 16384;
// How far ahead of the device the game thread keeps the ring filled.
constexpr uint32_t kDeviceLeadFrames = kSampleRate * 60 / 1000;
// Real-time catch-up after a long stall is bounded; older frames are skipped.
constexpr uint64_t kMaxCatchUpFrames = kFramesPerSecond;

struct DeviceRing {
    int16_t samples[kRingFrames * 2];
    std::atomic<uint64_t> written{0}; // stereo frames
    std::atomic<uint64_t> read{0};
};

// SDL, loaded: its calls are made only once OpenDevice has loaded it.
const host::os::SdlLibrary& Sdl() {
    return *host::os::SdlLibrary::Get();
}

void DeviceCallback(void* user, Uint8* stream, int bytes) {
    auto* ring = static_cast<DeviceRing*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    uint64_t wanted = uint64_t(bytes) / 4;
    uint64_t read = ring->read.load(std::memory_order_relaxed);
    uint64_t available = ring->written.load(std::memory_order_acquire) - read;
    uint64_t n = available < wanted ? available : wanted;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t at = (read + i) % kRingFrames;
        out[2 * i] = ring->samples[2 * at];
        out[2 * i + 1] = ring->samples[2 * at + 1];
    }
    std::memset(out + 2 * n, 0, std::size_t(wanted - n) * 4);
    ring->read.store(read + n, std::memory_order_release);
}

// ALSA's library writes every device it fails to open straight to stderr, line after line, while SDL
// looks for a device; the one line the caller prints on failure says all the user needs. Its error
// handler is made silent where the library is installed (SDL then loads the same copy).
void SayNothing(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(&SayNothing);
    // Kept loaded: the handler lives in the library's state.
}

} // namespace

class OutputSink {
public:
    ~OutputSink() { Close(); }

    bool OpenDevice(std::string& error) {
        if (!host::os::SdlLibrary::Get()) {
            error = "no audio: " + host::os::SdlLibrary::LoadFailure();
            return false;
        }
        QuietAlsa();
        if (Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no audio: ") + Sdl().SDL_GetError();
            return false;
        }
        sdlStarted = true;
        ring.reset(new DeviceRing);
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 512;
        want.callback = DeviceCallback;
        want.userdata = ring.get();
        SDL_AudioSpec have{};
        // SDL converts our 32 kHz to whatever the device runs at.
        device = Sdl().SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) {
            error = std::string("no audio device: ") + Sdl().SDL_GetError();
            Close();
            return false;
        }
        Sdl().SDL_PauseAudioDevice(device, 0);
        return true;
    }

    // False when the WAV file could not be written whole.
    bool Close() {
        if (device != 0) Sdl().SDL_CloseAudioDevice(device);
        device = 0;
        if (sdlStarted) Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlStarted = false;
        return wav.Finish();
    }

    // Frames the device ring wants to stay kDeviceLeadFrames ahead.
    uint64_t DeviceFramesWanted() const {
        uint64_t fill =
            ring->written.load(std::memory_order_acquire) - ring->read.load(std::memory_order_acquire);
        return fill >= kDeviceLeadFrames ? 0 : (kDeviceLeadFrames - fill + kFrameSamples - 1) / kFrameSamples;
    }

    void Write(const int16_t* frame) {
        if (device != 0) {
            uint64_t written = ring->written.load(std::memory_order_relaxed);
            uint64_t read = ring->read.load(std::memory_order_acquire);
            if (written - read + kFrameSamples > kRingFrames) return; // the device stalled: drop
            for (int i = 0; i < kFrameSamples; ++i) {
                uint64_t at = (written + uint64_t(i)) % kRingFrames;
                ring->samples[2 * at] = frame[2 * i];
                ring->samples[2 * at + 1] = frame[2 * i + 1];
            }
            ring->written.store(written + kFrameSamples, std::memory_order_release);
        }
        if (wav.IsOpen()) wav.Write(frame, kFrameSamples * 2);
    }

    SDL_AudioDeviceID device = 0;
    bool sdlStarted = false;
    std::unique_ptr<DeviceRing> ring;
    WavWriter wav;
};

namespace {

void StopAtExit() {
    StopOutput();
}

} // namespace

void PollOutput() {
    AudioState& s = S();
    if (s.mixing) return;
    host::os::Time now = host::os::GetTime();
    if (s.clockStart < 0) {
        s.clockStart = now;
        s.framesSinceClock = 0;
    }
    uint64_t frames;
    bool deterministic = host::os::IsDeterministic();
    if (s.sink && s.sink->device != 0 && !deterministic) {
        frames = s.sink->DeviceFramesWanted();
    } else {
        uint64_t due = uint64_t(now - s.clockStart) * kFramesPerSecond / host::os::kTimerClock;
        frames = due > s.framesSinceClock ? due - s.framesSinceClock : 0;
        if (!deterministic && frames > kMaxCatchUpFrames) {
            s.framesSinceClock += frames - kMaxCatchUpFrames;
            frames = kMaxCatchUpFrames;
        }
    }
    s.mixing = true;
    int16_t frame[kFrameSamples * 2];
    for (uint64_t i = 0; i < frames; ++i) {
        // Nobody hears a discarded mix: only step it, which costs a small part of mixing.
        if (s.sink) {
            MixFrame(frame);
            s.sink->Write(frame);
        } else {
            SkipFrame();
        }
        ++s.framesSinceClock;
        ++s.framesMixed;
    }
    s.mixing = false;
}

bool StartOutput(Output output, const std::string& wavPath, std::string& error) {
    StopOutput();
    AudioState& s = S();
    auto sink = std::make_unique<OutputSink>();
    if (output == Output::Device) {
        if (!sink->OpenDevice(error)) return false;
    } else if (output == Output::Wav) {
        if (!sink->wav.Open(wavPath, kSampleRate, 2, error)) return false;
        static bool atExit = false;
        if (!atExit) std::atexit(StopAtExit);
        atExit = true;
    }
    s.sink = output == Output::Discard ? nullptr : sink.release();
    s.output = output;
    s.outputStarted = true;
    s.clockStart = -1;
    s.framesMixed = 0;
    RegisterPolling();
    return true;
}

bool StopOutput() {
    AudioState& s = S();
    bool ok = !s.sink || s.sink->Close();
    delete s.sink;
    s.sink = nullptr;
    s.output = Output::Discard;
    s.outputStarted = false;
    return ok;
}

uint64_t MixedFrames() {
    return S().framesMixed;
}

void ResetOutputForTests() {
    StopOutput();
}

} // namespace host::audio
