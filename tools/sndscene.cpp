// sndscene: plays a fixed scene of overlapping unpositioned and positioned sounds over music
// through the sound engine, headless and in deterministic time, into a WAV file.
//
//   sndscene --disc DIR --out FILE.wav [--sound NAME] [--music NAME] [--seconds N]
//
// DIR is a disc folder with the sound bank ("data/sounds/sound.spt", ".spd", ".inc"), the sound
// script "script.ssc" and the music track "data/sounds/gcmusic/NAME.adp". The scene: 60 sounds
// (default "blip"), one every 150 ms from 0.1 s, even ones unpositioned with varied pan, odd ones
// positioned around the listener between 0.5 and 1.5 times the sound's range; music (default
// "scene") from the start until 8.9 s; then, once the others have ended, the sound straight ahead
// at its range (9.3 s) and at twice its range (9.65 s). Each start is printed as
//   start <index> <milliseconds> <2d|3d> <distance>
// with indices 60 and 61 for the last two.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/core/KedoTime.h"
#include "host/audio/Output.h"
#include "host/dvd/DVD.h"
#include "host/os/OS.h"
#include "platform/sound/MusicController.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"
#include "platform/sound/SoundEngineGC.h"

namespace {

constexpr int kSounds = 60;
constexpr int kFrameRate = 60;

int Usage() {
    std::fprintf(stderr,
                 "usage: sndscene --disc DIR --out FILE.wav [--sound NAME] [--music NAME] [--seconds N]\n");
    return 2;
}

struct Start {
    int frame;
    bool positioned;
    float distance;
    float angle; // radians around the listener, 0 straight ahead
    float pan;
};

} // namespace

int main(int argc, char** argv) {
    std::string disc, out, soundName = "blip", musicName = "scene";
    int seconds = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        if (a == "--disc")
            disc = argv[++i];
        else if (a == "--out")
            out = argv[++i];
        else if (a == "--sound")
            soundName = argv[++i];
        else if (a == "--music")
            musicName = argv[++i];
        else if (a == "--seconds")
            seconds = std::atoi(argv[++i]);
        else
            return Usage();
    }
    if (disc.empty() || out.empty() || seconds <= 0 || seconds > 3600) return Usage();

    KedoStartup::InitEngine();
    host::os::SetDeterministic(true);
    if (!host::dvd::Mount(disc)) {
        std::fprintf(stderr, "sndscene: cannot read the disc folder \"%s\"\n", disc.c_str());
        return 1;
    }
    KedoFile::ClearPaths();
    KedoFile::AddPath("/", true);
    if (!SoundEngineGC::Create()) {
        std::fprintf(stderr, "sndscene: the sound engine did not start (see above)\n");
        return 1;
    }
    SoundEngine* engine = SoundEngine::sInstance;
    engine->Finalize();
    Listener* listener = engine->GetListener(0);
    listener->Enable(true);
    listener->SetGeo({0, 0, 0}, {0, 0, 1}, {0, 1, 0});

    Sound* sound = SoundEngine::GetSound(soundName.c_str(), false, true);
    if (!sound) {
        std::fprintf(stderr, "sndscene: no sound \"%s\"\n", soundName.c_str());
        SoundEngine::Destroy();
        return 1;
    }
    const float range = sound->GetDesc()->range;

    std::string error;
    if (!host::audio::StartOutput(host::audio::Output::Wav, out, error)) {
        std::fprintf(stderr, "sndscene: %s\n", error.c_str());
        sound->Release();
        SoundEngine::Destroy();
        return 1;
    }

    Start starts[kSounds + 2];
    for (int i = 0; i < kSounds; ++i) {
        Start& s = starts[i];
        s.frame = (100 + 150 * i) * kFrameRate / 1000;
        s.positioned = (i & 1) != 0;
        s.distance = range * (0.5f + float(i % 11) / 10.0f);
        s.angle = float(i % 7) * 0.9f;
        s.pan = float(i % 5) * 0.5f - 1.0f;
    }
    starts[kSounds] = {9300 * kFrameRate / 1000, true, range, 0.0f, 0.0f};
    starts[kSounds + 1] = {9650 * kFrameRate / 1000, true, 2.0f * range, 0.0f, 0.0f};
    const int musicStop = 8900 * kFrameRate / 1000;

    MusicController* music = engine->GetMusicController();
    if (music) music->Play(musicName.c_str());

    const host::os::Time field = host::os::kTimerClock / kFrameRate;
    const int frames = seconds * kFrameRate;
    int next = 0;
    for (int frame = 0; frame < frames; ++frame) {
        while (next < kSounds + 2 && starts[next].frame == frame) {
            const Start& s = starts[next];
            sound->PlayInit();
            Sample* sample = sound->GetChosenSample();
            const double ms = double(host::os::TicksToMilliseconds(host::os::GetTime()));
            if (s.positioned) {
                const KedoVector3 at{s.distance * std::sin(s.angle), 0.0f, s.distance * std::cos(s.angle)};
                sample->Play3D(sound, at, 0.0f, 1.0f);
            } else {
                sample->Play2D(sound, 1.0f, 0.0f, s.pan);
            }
            std::printf("start %d %.0f %s %g\n", next, ms, s.positioned ? "3d" : "2d",
                        s.positioned ? s.distance : 0.0);
            ++next;
        }
        if (frame == musicStop && music) music->Stop();
        host::os::AdvanceTime(field);
        host::os::PollInterrupts();
        engine->Update();
    }
    // A full disk shows only now, when the file is closed and put in place.
    const bool written = host::audio::StopOutput();
    sound->Release();
    SoundEngine::Destroy();
    if (!written) {
        std::fprintf(stderr, "sndscene: cannot write \"%s\"\n", out.c_str());
        return 1;
    }
    return 0;
}
