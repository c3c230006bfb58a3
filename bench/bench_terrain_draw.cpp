// The terrain drawn through the console renderer on the OpenGL back end (offscreen): a terrain of
// 256 x 256 samples (2-metre cells, 289 patches of two or three texture layers, rolling hills) with
// its eight mirrored copies, seen from 40 metres above its edge looking across it, in the video
// device's 640 x 448 frame (the 480-line picture less the overscan). Each frame is drawn and
// presented. The argument is the camera's far distance in metres: 500 is the game's visibility
// range when a world sets none, 1500 shows the copies out to the horizon (three times as many
// patches, most of them far). The frame rate is the figure to watch (the aim on llvmpipe is at
// least 60 frames per second); patches and primitives per frame are reported with it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/KedoFile.h"
#include "engine/render/EngineSteps.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/PresentFrame.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/render/gc/terrainfile/TerrainFileBuilder_test.h"
#include "engine/render/gc/terrainfile/gcTerrainObj.h"
#include "engine/render/gc/terrainfile/gcTerrainRender.h"
#include "host/gx/GLBackend.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"
#include "tools/ToolDisc.h"
#include "tools/meshview_scene.h"

namespace {

constexpr int kLeavesPerSide = 17; // 17 x 15 cells + 1 = 256 samples
constexpr int kSamples = kLeavesPerSide * 15 + 1;
constexpr float kFov = 0.966912f;

// Writes the node covering leaves [lx0, lx1) x [lz0, lz1), split about its middle leaf. Child bits:
// 0x1 x and z less, 0x2 x less and z greater, 0x4 x greater and z less, 0x8 both greater.
void WriteNode(terraintest::TerrainFile& f, int lx0, int lx1, int lz0, int lz1) {
    if (lx1 - lx0 == 1 && lz1 - lz0 == 1) {
        const int k = lx0 + lz0;
        std::vector<uint8_t> layers = {0, 1};
        if (k % 3 == 0) layers.push_back(2);
        f.Leaf(lx0 * 15, lz0 * 15, layers);
        return;
    }
    const int mx = lx1 - lx0 > 1 ? (lx0 + lx1) / 2 : lx1;
    const int mz = lz1 - lz0 > 1 ? (lz0 + lz1) / 2 : lz1;
    struct Quad {
        int x0, x1, z0, z1;
    };
    const Quad quads[4] = {{lx0, mx, lz0, mz}, {lx0, mx, mz, lz1}, {mx, lx1, lz0, mz}, {mx, lx1, mz, lz1}};
    uint32_t mask = 0;
    for (int q = 0; q < 4; ++q)
        if (quads[q].x0 < quads[q].x1 && quads[q].z0 < quads[q].z1) mask |= 1u << q;
    for (int32_t v : {lx0 * 15, lx1 * 15, lz0 * 15, lz1 * 15, mx * 15, mz * 15}) f.Word(uint32_t(v));
    f.Word(mask);
    for (int q = 0; q < 4; ++q)
        if (mask & (1u << q)) WriteNode(f, quads[q].x0, quads[q].x1, quads[q].z0, quads[q].z1);
}

std::vector<uint8_t> HillsTerrain() {
    terraintest::TerrainFile f;
    f.n = kSamples;
    f.worldSize = kSamples - 1;
    f.metersPerGrid = 2.0f;
    f.granularity = 0.01f;
    const int32_t half = kSamples / 2;
    f.extents[0] = -half, f.extents[1] = half, f.extents[2] = -half, f.extents[3] = half;
    const char* tiles[3] = {"grass.gct", "rock.gct", "dirt.gct"};
    for (int i = 0; i < 3; ++i) {
        f.tiles[i] = tiles[i];
        f.details[i] = "detail.gct";
        f.scales[i] = 0.25f;
    }
    f.height = [](int32_t x, int32_t z) {
        return int16_t(1500.0 * std::sin(x * 0.045) * std::cos(z * 0.035) + 900.0 * std::sin((x + z) * 0.02));
    };
    f.alphaMaps = 1;
    WriteNode(f, 0, kLeavesPerSide, 0, kLeavesPerSide);
    return f.Bytes();
}

struct Counts {
    int patches = 0;
};

void CountPatch(void* user, int, const _QTreeNode*, bool) {
    ++static_cast<Counts*>(user)->patches;
}

void BM_TerrainFrame(benchmark::State& state) {
    host::os::Init();
    host::os::SetDeterministic(true);
    std::string error;
    if (!host::gx::StartDisplay(host::gx::Display::Headless, error)) {
        state.SkipWithError(("no offscreen OpenGL context: " + error).c_str());
        return;
    }
    RegisterEngineSteps();
    tooldisc::StartEngine();
    if (!tooldisc::UseDisc(KEDO_DEMO_DISC)) {
        state.SkipWithError("the demo disc is not built");
        host::gx::StopDisplay();
        return;
    }
    KedoFile::AddPath("/", true);

    gcVideo* video = new (false) gcVideo();
    meshview::SetRenderStates(video);
    {
        const std::vector<uint8_t> bytes = HillsTerrain();
        auto* terrain = new (false) gcTerrainObj(video, bytes.data(), bytes.size());
        if (!terrain->Ok()) {
            state.SkipWithError(("the terrain did not load: " + terrain->GetError()).c_str());
        } else {
            const float edge = terrain->GetExtentMin().z;
            KedoCamera* camera = video->CreateCamera(1.0f, float(state.range(0)), kFov, 1.0f);
            const KedoVector3 front = Normalize(KedoVector3(0.2f, -0.25f, 1.0f));
            camera->SetObjectMatrix(DirectionMatrix(front, KedoVector3(0.0f, 1.0f, 0.0f),
                                                    KedoVector3(-30.0f, 40.0f, edge + 20.0f)));
            camera->UpdatePosition(0.0f);
            Counts counts;
            auto frame = [&] {
                DrawPresentedFrame(video, camera, [&] { terrain->Render(camera, identityMatrix, 0); });
            };
            terrainrender::SetPatchObserver(CountPatch, &counts);
            const int primitivesBefore = KedoCamera::primitivesDrawn;
            frame();
            const int primitives = KedoCamera::primitivesDrawn - primitivesBefore;
            const int patches = counts.patches;
            terrainrender::SetPatchObserver(nullptr, nullptr);
            for (auto _ : state) frame();
            state.counters["patches"] = patches;
            state.counters["primitives"] = primitives;
            state.counters["frames_per_second"] =
                benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
            camera->Release();
        }
        terrain->Release();
    }
    video->Release();
    host::gx::StopDisplay();
}
BENCHMARK(BM_TerrainFrame)->Arg(500)->Arg(1500)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
