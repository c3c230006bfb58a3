// Tests only: a sound engine whose samples and voices are fakes, so the portable core runs without
// the audio hardware, and a fixture with a small disc for the sound script.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoRand.h"
#include "engine/core/KedoTime.h"
#include "host/os/OS.h"
#include "platform/sound/MusicController.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundController.h"
#include "platform/sound/SoundEngine.h"

namespace soundtest {

// Voices of the fake hardware.
inline int freeVoices = 4;

class FakeBuffer : public SoundBuffer {
public:
    using SoundBuffer::SoundBuffer;
    ~FakeBuffer() override { ReleaseHWBuffer(); }
    bool CreateHWBuffer() override {
        if (hasVoice) return true;
        if (freeVoices <= 0) return false;
        --freeVoices;
        hasVoice = true;
        return true;
    }
    void ReleaseHWBuffer() override {
        if (!hasVoice) return;
        hasVoice = false;
        ++freeVoices;
    }
    bool TakeOverHWBuffer(SoundBuffer* other) override {
        auto* o = static_cast<FakeBuffer*>(other);
        if (!o->hasVoice) return CreateHWBuffer();
        ReleaseHWBuffer();
        o->hasVoice = false;
        hasVoice = true;
        return true;
    }
    void SetPosition(const KedoVector3& v, SoundUpdateType) override { SetupPosition(v); }
    void SetVelocity(const KedoVector3& v, SoundUpdateType) override { SetupVelocity(v); }
    void SetupPosition(const KedoVector3& v) override {
        position = v;
        flags |= kPositionGiven;
    }
    void SetupParameters(SoundUpdateType) override {}
    void SetPitch(float p) override { pitch = p; }
    void SetPan(float p) override { pan = p; }
    void SetVolume(float v) override { volume = v; }
    bool Play(float t) override {
        SoundBuffer::Play(t);
        startTime = t == 0.0f ? SoundBufferManager::GetTime() : t;
        ++plays;
        return true;
    }
    void SetStartTime(float t) { startTime = t; }

    bool hasVoice = false;
    int plays = 0;
};

// A bank sample of the given length; its playbacks are fake buffers.
class FakeSample : public Sample {
public:
    FakeSample(const char* name, float seconds)
        : Sample(name), mRate(seconds > 0.0f ? 1.0f / seconds : 0.0f) {}
    float GetRate() const override { return mRate; }
    SoundController* Play2DControlled(Sound* sound, bool looping, float volume, float pitch,
                                      float pan) override {
        FakeBuffer* b = new FakeBuffer(sound, SOUND_2D);
        b->SetLooping(looping);
        SoundBufferManager::SetupBuffer(b);
        b->SetVolume(volume);
        b->SetPitch(pitch);
        b->SetPan(pan);
        b->Play(0.0f);
        SoundController* c = new SoundController2D(b);
        b->Release();
        return c;
    }

private:
    float mRate;
};

// The engine over fake samples: names listed in `samples` exist (with their lengths in seconds).
class TestEngine : public SoundEngine {
public:
    TestEngine() {
        for (int i = 0; i < kListeners; ++i) SetListener(i, new Listener);
        SetMusicController(&music);
        SetReady(true);
    }
    ~TestEngine() override { SetMusicController(nullptr); }
    Sample* CreateSample(const char* name, bool flag) override {
        ++createCalls;
        if (Sample* s = SoundEngine::CreateSample(name, flag)) return s;
        const char* stem = StripName(name);
        std::string key(stem);
        for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
        auto it = samples.find(key);
        if (it == samples.end()) return nullptr;
        Sample* s = new FakeSample(stem, it->second);
        if (CacheSample(s)) s->AddRef();
        return s;
    }

    class CountingMusic : public MusicController {
    public:
        void Stop() override { ++stops; }
        int stops = 0;
    };

    std::map<std::string, float> samples;
    CountingMusic music;
    int createCalls = 0;
};

// Makes a test engine whose bank holds the given samples (name and length in seconds) the sound
// engine, with its buffer manager; StopTestEngine takes both down again.
inline TestEngine* StartTestEngine(const std::map<std::string, float>& samples) {
    auto* engine = new TestEngine;
    engine->samples = samples;
    SoundEngine::sInstance = engine;
    SoundBufferManager::Create();
    engine->Finalize();
    return engine;
}
inline void StopTestEngine() {
    SoundEngine::Destroy();
    SoundBufferManager::Destroy();
    SoundCategory::Destroy();
}

// Deterministic clock; engine with the given script on a small disc.
class SoundTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        host::os::SetDeterministic(true);
        freeVoices = 4;
    }
    void TearDown() override {
        SoundEngine::Destroy();
        SoundBufferManager::Destroy();
        SoundCategory::Destroy();
        DiscTest::TearDown();
    }
    // Writes the script (when given), mounts the disc, makes and finalises the engine.
    TestEngine* Start(const std::string& script, std::map<std::string, float> samples = {}) {
        if (!script.empty()) Put("script.ssc", script);
        Put("placeholder.txt", "x");
        Mount();
        KedoFile::AddPath("/", true);
        engine = new TestEngine;
        engine->samples = std::move(samples);
        SoundEngine::sInstance = engine;
        SoundBufferManager::Create();
        engine->Finalize();
        return engine;
    }
    // Advances the clock by ms and runs one engine update.
    void Step(int ms = 16) {
        host::os::AdvanceTime(host::os::MillisecondsToTicks(ms));
        engine->Update();
    }
    // Sets the shared generator so that the next KedoRandFloat returns exactly r (a multiple of
    // 2^-32).
    static void NextRandIs(double r) {
        const uint32_t want = uint32_t(r * 4294967296.0);
        // inverse of the multiplier modulo 2^32 by Newton's iteration
        uint32_t a = 1664525u, inv = a;
        for (int i = 0; i < 5; ++i) inv *= 2u - a * inv;
        randSeed = (want - 1013904223u) * inv;
    }

    TestEngine* engine = nullptr;
};

} // namespace soundtest
