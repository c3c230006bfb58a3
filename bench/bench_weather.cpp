// The sky's weather on the null device: generating one main bolt with its branches, one rain frame
// on the CPU side (bead positions written into vertex memory and the visible blocks chosen),
// building 440 stars and 64 sky sprites, and a console command that rebuilds the dome.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchDisc.h"
#include "bench/BenchVertexCamera.h"
#include "engine/config/Console.h"
#include "engine/config/ConsoleOutput.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoRand.h"
#include "engine/core/KedoStartup.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/NullVideo.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/sky/SkyCommand.h"
#include "game/environment/sky/SkyPointsClass.h"
#include "game/environment/sky/SkySprites.h"
#include "game/environment/weather/RainClass.h"
#include "game/environment/weather/SkyLightning.h"

namespace {

struct Setup {
    Setup() : disc("weather") {
        KedoStartup::InitEngine();
        const char* sky = "RainInfo() { Enabled(1); BlockSize(30.0, 40.0); StringGrids(32); BeadCount(8);"
                          " BeadSize(0.05, 1.5); BeadSpeed(26.0); StringAngle(12.0); }"
                          " StarsInfo() { Count(10); }";
        disc.Put("weather.sky", sky, std::char_traits<char>::length(sky));
        disc.Mount();
        KedoFile::ClearPaths();
        KedoFile::AddPath("/", false);
        VarSys::Init();
        // The commands' replies are not what is measured.
        ConsoleOutput::SetWriter([](const char*, unsigned int) {});
        video = new (false) NullVideo;
        camera = new (false) VertexCamera;
        camera->SetZoom(1.5707964f, 1.0f, 1000.0f, 1.0f);
        camera->SetPosition(KedoVector3(10.0f, 5.0f, -20.0f));
        camera->UpdatePosition(0.0f);
        KedoTime::Init();
        KedoTime::Resume();
        Init_Sky();
        Load_Sky("weather.sky");
        Build_Sky();
    }
    BenchDisc disc;
    NullVideo* video = nullptr;
    VertexCamera* camera = nullptr;
};

Setup& Bench() {
    static Setup setup;
    return setup;
}

void MainBoltWithBranches(benchmark::State& state) {
    Bench();
    KedoSeed(42);
    BoltEmitter& e = SkyLightning::emitterList[0];
    for (auto _ : state) {
        e.pointCount = e.stripCount = 0;
        // The most a main bolt draws: four branches, a depth of five.
        SkyLightning::GenerateBoltBranch(&e, KedoVector3(0.0f, 0.0f, 0.0f), 64, 0, 1, 4, 5, 0.5f, 1.5f);
        benchmark::DoNotOptimize(e.pointCount);
    }
    state.counters["points"] = double(e.pointCount);
}
BENCHMARK(MainBoltWithBranches)->Unit(benchmark::kMicrosecond);

void RainFrameCpu(benchmark::State& state) {
    Setup& s = Bench();
    uint32_t ms = 1000;
    for (auto _ : state) {
        KedoTime::dwTime = ms += 16;
        RainClass::Render(s.camera);
        benchmark::DoNotOptimize(s.camera->vertices.data());
    }
    state.counters["beads"] = double(RainClass::rainInfo.stringCount * RainClass::rainInfo.beadCount);
}
BENCHMARK(RainFrameCpu)->Unit(benchmark::kMicrosecond);

void Build440StarsAnd64Sprites(benchmark::State& state) {
    Bench();
    skyInfo.enableBits |= SKY_ENABLE_FULLSPHERE;
    skyPointsInfo.count = 10; // 55 a quarter, 440 over the full sphere
    for (int i = 0; i < SkySpritesInfo::kSprites; ++i) {
        SKY_SPRITE& s = skySpritesInfo.sprites[i];
        s.size[0] = s.size[1] = 0.2f;
        s.position[0] = 0.1f * float(i);
        s.position[1] = 0.5f;
    }
    for (auto _ : state) {
        skyPoints.Build();
        SkySprites::Build();
    }
}
BENCHMARK(Build440StarsAnd64Sprites)->Unit(benchmark::kMicrosecond);

void FullSphereCommandRebuildsTheDome(benchmark::State& state) {
    Bench();
    // The console's arguments of "sky.enable.fullsphere 1", made once for every run of the case.
    if (!VarSys::FindVarItem("console.stack0.argc")) {
        VarSys::CreateInteger("console.stack0.argc", 2, 0, 0, 100);
        VarSys::CreateInteger("console.stack0.arg1", 1, 0, 0, 100);
    }
    const unsigned int command = CalcLowerCRC("sky.enable.fullsphere", 0);
    for (auto _ : state) SkyCommand::Process(command);
}
BENCHMARK(FullSphereCommandRebuildsTheDome)->Unit(benchmark::kMicrosecond);

} // namespace
