// The sky on the null device: reading the demo disc's ".sky" file, building the demo sky (dome,
// flat layer and fog dome; sun, ambient and fog applied), one view's sky draw on the CPU side and
// the flat layer's grid for a far distance of 1000.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchVideo.h"
#include "engine/config/FScope.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/sky/SkyFlat.h"

namespace {

// A camera that hands out vertex and index memory as a console camera does, so that the flat
// layer's grid is really written; it draws nothing.
class GridCamera : public KedoCamera {
public:
    GridCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f) {}
    void Lock(KedoRenderDescriptor& d, bool) override {
        positions.resize(size_t(d.vertexCount) * 3);
        colours.resize(size_t(d.vertexCount));
        indices.resize(size_t(d.indexCount));
        d.vertexRecord.streams[KEDO_STREAM_POSITION] = {positions.data(), 3, 3, d.vertexCount};
        d.vertexRecord.streams[KEDO_STREAM_DIFFUSE] = {colours.data(), 1, 1, d.vertexCount};
        d.indices = indices.data();
    }
    std::vector<float> positions;
    std::vector<KedoColor> colours;
    std::vector<uint16_t> indices;
};

std::string ReadDemoSky() {
    std::FILE* in = std::fopen(KEDO_DEMO_SKY, "rb");
    if (!in) std::abort();
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
    return text;
}

struct Setup {
    Setup() : disc("sky") {
        KedoStartup::InitEngine();
        const std::string text = ReadDemoSky();
        disc.Put("demo.sky", text.data(), text.size());
        PutDemoTextures(disc, {"sky_overlay", "sky_dome", "sky_clouds", "sky_moon", "sky_bolt", "rain_bead",
                               "rain_splat", "dust_mote"});
        disc.Mount();
        KedoFile::ClearPaths();
        KedoFile::AddPath("/", false);
        video = new (false) GctNullVideo;
        camera = new (false) GridCamera;
        camera->SetZoom(1.5707964f, 1.0f, 1000.0f, 1.0f);
        Init_Sky();
        Load_Sky("demo.sky");
        Build_Sky();
    }
    BenchDisc disc;
    NullVideo* video = nullptr;
    GridCamera* camera = nullptr;
};

Setup& Bench() {
    static Setup setup;
    return setup;
}

void ReadDemoSkyFile(benchmark::State& state) {
    Bench();
    for (auto _ : state) ProcessConfig("demo.sky", ProcessSky, false);
}
BENCHMARK(ReadDemoSkyFile)->Unit(benchmark::kMicrosecond);

void LoadAndBuildDemoSky(benchmark::State& state) {
    Bench();
    for (auto _ : state) {
        Load_Sky("demo.sky");
        Build_Sky();
    }
}
BENCHMARK(LoadAndBuildDemoSky)->Unit(benchmark::kMicrosecond);

void BuildDemoSky(benchmark::State& state) {
    Bench();
    for (auto _ : state) Build_Sky();
}
BENCHMARK(BuildDemoSky)->Unit(benchmark::kMicrosecond);

void DrawSkyOneView(benchmark::State& state) {
    Setup& s = Bench();
    skyInfo.enableBits = SKY_ENABLE_DOME | SKY_ENABLE_FLAT | SKY_ENABLE_FOGSKY;
    for (auto _ : state) Draw_Sky(s.camera, 0);
}
BENCHMARK(DrawSkyOneView)->Unit(benchmark::kMicrosecond);

void FlatGridFarThousand(benchmark::State& state) {
    Setup& s = Bench();
    for (auto _ : state) SkyFlat::Submit(s.camera);
}
BENCHMARK(FlatGridFarThousand)->Unit(benchmark::kMicrosecond);

} // namespace
