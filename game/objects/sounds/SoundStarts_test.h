// Tests only: a sound engine whose samples record every start (the sample's name, whether it loops,
// where a positioned one-shot plays) and whose controlled playbacks end when the test says so.
#pragma once

#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundController.h"
#include "platform/sound/SoundTestSupport_test.h"

#include <algorithm>
#include <string>
#include <vector>

namespace soundstarts {

// A controlled playback; the live ones are listed.
class Playback : public SoundController3D {
public:
    Playback() : SoundController3D(nullptr), serial(++sSerial) { sLive.push_back(this); }
    ~Playback() override { sLive.erase(std::find(sLive.begin(), sLive.end(), this)); }
    bool IsPlaying() override { return playing; }
    void Stop() override { playing = false; }
    static bool Live(const Playback* p) { return std::find(sLive.begin(), sLive.end(), p) != sLive.end(); }
    bool playing = true;
    // Tells a playback from a later one made at the address of one let go.
    const int serial;
    static inline int sSerial = 0;
    static inline std::vector<Playback*> sLive;
};

// One start: a controlled one has its playback, a one-shot its position; both the range and volume
// they were asked to play at.
struct SoundStart {
    std::string sample;
    bool looping;
    Playback* playback;
    KedoVector3 position;
    int serial = 0; // the playback's
    float range = 0.0f;
    float volume = -1.0f;
};
inline std::vector<SoundStart> gStarts;

class RecordingSample : public Sample {
public:
    using Sample::Sample;
    SoundController* Play3DControlled(Sound*, bool looping, float range, float volume) override {
        auto* c = new Playback;
        gStarts.push_back({GetName(), looping, c, KedoVector3(0.0f, 0.0f, 0.0f), c->serial, range, volume});
        return c;
    }
    SoundController* Play2DControlled(Sound*, bool looping, float, float, float) override {
        auto* c = new Playback;
        gStarts.push_back({GetName(), looping, c, KedoVector3(0.0f, 0.0f, 0.0f), c->serial});
        return c;
    }
    void Play3D(Sound*, const KedoVector3& position, float range, float volume) override {
        gStarts.push_back({GetName(), false, nullptr, position, 0, range, volume});
    }
};

class RecordingEngine : public soundtest::TestEngine {
public:
    Sample* CreateSample(const char* name, bool) override {
        Sample* s = new RecordingSample(name);
        if (CacheSample(s)) s->AddRef();
        return s;
    }
};

// Makes the recording engine the sound engine; Stop takes it down again.
inline void Start() {
    gStarts.clear();
    auto* engine = new RecordingEngine;
    SoundEngine::sInstance = engine;
    SoundBufferManager::Create();
    engine->Finalize();
}
inline void Stop() {
    gStarts.clear();
    SoundEngine::Destroy();
    SoundBufferManager::Destroy();
    SoundCategory::Destroy();
}

// The starts of the sample, in order.
inline std::vector<SoundStart> Of(const std::string& sample) {
    std::vector<SoundStart> out;
    for (const SoundStart& s : gStarts)
        if (s.sample == sample) out.push_back(s);
    return out;
}

// Whether the latest start of the sample is a playback still live and playing.
inline bool Playing(const std::string& sample) {
    const std::vector<SoundStart> starts = Of(sample);
    if (starts.empty()) return false;
    const SoundStart& last = starts.back();
    return Playback::Live(last.playback) && last.playback->serial == last.serial && last.playback->playing;
}

} // namespace soundstarts
