// One frame of the sound engine's update with 45 active buffers (the voice budget): priorities,
// categories, and every buffer's level, pitch and, for positioned ones, its 3D parameters.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "host/dvd/DVD.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundController.h"
#include "platform/sound/SoundEngineGC.h"

namespace {

// The disc: a temporary folder with the bank in its place, removed when the benchmark ends.
class SoundDisc {
public:
    SoundDisc()
        : mFolder(std::filesystem::temp_directory_path() /
                  ("kedo-bench-sound-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(mFolder / "data/sounds");
    }
    ~SoundDisc() {
        host::dvd::Unmount();
        std::filesystem::remove_all(mFolder);
    }
    void Put(const std::string& name, const void* data, std::size_t size) const {
        std::FILE* out = std::fopen((mFolder / name).string().c_str(), "wb");
        if (!out || std::fwrite(data, 1, size, out) != size) std::abort();
        std::fclose(out);
    }
    void Mount() const {
        if (!host::dvd::Mount(mFolder.string())) std::abort();
    }

private:
    std::filesystem::path mFolder;
};

// A bank of one looped PCM16 sample of a second at 32 kHz.
void WriteBank(const SoundDisc& disc) {
    constexpr uint32_t kSamples = 32000;
    std::vector<uint8_t> data(kSamples * 2);
    for (uint32_t i = 0; i < kSamples; ++i) {
        const int16_t s = int16_t(4000.0 * std::sin(i * 0.05));
        host::os::StoreBE16(&data[2 * i], uint16_t(s));
    }
    uint8_t table[4 + 28] = {};
    host::os::StoreBE32(table, 1);
    const uint32_t words[7] = {3, 32000, 0, 0, kSamples - 1, 0, 0};
    for (int w = 0; w < 7; ++w) host::os::StoreBE32(table + 4 + 4 * w, words[w]);
    disc.Put("data/sounds/sound.spt", table, sizeof(table));
    disc.Put("data/sounds/sound.spd", data.data(), data.size());
    const std::string names = "SFX(\"hum\", 0);\n";
    disc.Put("data/sounds/sound.inc", names.data(), names.size());
    // The voices' category and the ducking record, as every disc's script has them: nothing here
    // plays a voice, so the hum stays at its level. The record's keys are known by their CRCs.
    const std::string script = "category(\"non-vo\", 0.8, \"root\");\ncategory(\"vo\", 1.0, \"root\");\n"
                               "category(\"fx\", 0.9, \"non-vo\");\n"
                               "duckmmoijlmjkij() { source(\"vo\"); target(\"non-vo\"); amount(0.63); "
                               "fadedownmhlkkllihnj(5); fadeupnojnjnmklmj(15); }\n"
                               "sound(\"hum\") { file(\"hum\"); category(\"fx\"); range(30); }\n";
    disc.Put("script.ssc", script.data(), script.size());
}

// The engine with its 45 playing buffers, made once: the bank's audio RAM stays protected for
// the whole run, as on the console, so the engine is not made twice.
struct Scene {
    SoundDisc disc;
    Sound* sound = nullptr;
    std::vector<SoundController*> controllers;
    bool ok = false;

    Scene() {
        KedoStartup::InitEngine();
        host::os::SetDeterministic(true);
        WriteBank(disc);
        disc.Mount();
        KedoFile::ClearPaths();
        KedoFile::AddPath("/", true);
        if (!SoundEngineGC::Create()) return;
        SoundEngine* engine = SoundEngine::sInstance;
        engine->Finalize();
        for (int i = 0; i < SoundEngine::kListeners; ++i) {
            engine->GetListener(i)->Enable(i < 2);
            engine->GetListener(i)->SetGeo({float(i) * 50.0f, 0, 0}, {0, 0, 1}, {0, 1, 0});
        }
        sound = SoundEngine::GetSound("hum", false, true);
        if (!sound) return;
        for (int i = 0; i < SoundEngineGC::kVoiceBudget; ++i) {
            sound->PlayInit();
            Sample* sample = sound->GetChosenSample();
            if (i % 3 == 0) {
                controllers.push_back(sample->Play2DControlled(sound, true, 0.7f, 0.1f, 0.2f));
            } else {
                auto* c = static_cast<SoundController3D*>(sample->Play3DControlled(sound, true, 0.0f, 1.0f));
                c->SetPosition({float(i) * 3.0f, 0.0f, float(i % 7) * 10.0f});
                c->SetVelocity({10.0f, 0.0f, -5.0f});
                controllers.push_back(c);
            }
        }
        ok = SoundBufferManager::CountActive() == SoundEngineGC::kVoiceBudget;
    }
    ~Scene() {
        for (SoundController* c : controllers) c->Release();
        if (sound) sound->Release();
        SoundEngine::Destroy();
    }
};

void BM_SoundEngineUpdate45(benchmark::State& state) {
    static Scene scene;
    if (!scene.ok) {
        state.SkipWithError("the sound engine did not start with 45 active buffers");
        return;
    }
    for (auto _ : state) SoundEngine::sInstance->Update();
    state.counters["active"] = SoundBufferManager::CountActive();
}
BENCHMARK(BM_SoundEngineUpdate45)->Unit(benchmark::kMicrosecond);

} // namespace
