// The shell background's camera transitions: reading a bridge configuration of six transitions of
// 90 frames each (target: 3 ms), and asking for a transition and posing the camera from it
// (target: 2 us).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "game/shell/ShellBGManager.h"
#include "host/dvd/DVD.h"

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    Put32(out, v);
}
std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out(tag, tag + 4);
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
std::vector<uint8_t> CameraMesh(int frames) {
    std::vector<uint8_t> anim(32, 0);
    Put32(anim, uint32_t(frames));
    for (int i = 0; i < frames; ++i) {
        Put32(anim, 0);
        for (float v : {float(i), 1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.2f}) PutFloat(anim, v);
    }
    return Chunk("HEDR", Chunk("MSH2", Chunk("CAMR", Chunk("ANIM", anim))));
}

const char* const kNames[] = {"START", "MAIN", "SINGLE", "MULTI", "OPTIONS", "SP_ZOOM"};

// A memory disc with the configuration and its six animation files.
void MountBridge() {
    static bool mounted = false;
    if (mounted) return;
    KedoStartup::InitEngine();
    std::vector<host::dvd::MemoryFile> files;
    std::string cfg;
    for (const char* name : kNames) {
        const std::string file = std::string(name) + ".msh";
        files.push_back({file, CameraMesh(90)});
        cfg += "transition(\"" + std::string(name) + "\") { cameraanimation(\"" + file + "\"); }\n";
    }
    files.push_back({"commandBridge.cfg", std::vector<uint8_t>(cfg.begin(), cfg.end())});
    host::dvd::MountMemory(std::move(files));
    KedoFile::ClearPaths();
    KedoFile::AddPath("/", false);
    mounted = true;
}

class BenchCamera : public KedoCamera {
public:
    BenchCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f) {}
};

} // namespace

static void BM_ReadBridgeConfig(benchmark::State& state) {
    MountBridge();
    for (auto _ : state) {
        ProcessConfig("commandBridge.cfg", ShellBGManager::ShellConfigHandler, true);
        if (ShellBGManager::TransitionCount() != 6) state.SkipWithError("transitions missing");
        ShellBGManager::RemoveTransitions();
    }
}
BENCHMARK(BM_ReadBridgeConfig)->Unit(benchmark::kMillisecond);

// Each request starts at once and, one step being longer than the transition, ends on the same
// frame: the whole path from request to the screen being told.
static void BM_TriggerAndPoseCamera(benchmark::State& state) {
    MountBridge();
    ProcessConfig("commandBridge.cfg", ShellBGManager::ShellConfigHandler, true);
    auto* camera = new (false) BenchCamera;
    ShellBGManager::SetDevices(nullptr, camera);
    KedoTime::fStep = 4.0f;
    const unsigned int crc = CalcStrCRC("MAIN", 0);
    bool reverse = false;
    for (auto _ : state) {
        ShellBGManager::TriggerTransition(crc, reverse, false, nullptr);
        ShellBGManager::UpdateCameraPosition();
        reverse = !reverse;
    }
    benchmark::DoNotOptimize(camera->GetPosition());
    ShellBGManager::SetDevices(nullptr, nullptr);
    ShellBGManager::RemoveTransitions();
    camera->Release();
}
BENCHMARK(BM_TriggerAndPoseCamera)->Unit(benchmark::kMicrosecond);
