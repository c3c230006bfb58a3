// The prop generator and the shadow collector: the per-frame scan and cluster binding of a camera
// flying over ground where every layer grows, filling one layer of a cluster, and the collector
// ranking 60 offered casters for one view.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchDisc.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "game/app/GameWorlds.h"
#include "game/environment/shadows/ShadowCollector.h"
#include "game/environment/terrain/Terrain.h"
#include "game/environment/terrain/props/PropCluster.h"
#include "game/environment/terrain/props/PropGenerator.h"
#include "game/environment/terrain/props/PropLayer.h"
#include "game/environment/terrain/props/PropObject.h"
#include "game/objects/model/GameObjectDescriptor.h"

namespace {

// Level ground at height 0.
class FlatTerrain : public Terrain {
public:
    // The descriptor only carries a name: no bench.ter is put on the disc. The heights come from
    // the overrides below.
    FlatTerrain() : Terrain(GameObjectDescriptor("bench.ter")) {}
    int GetTerY(int, int) const override { return 0; }
    int GetHidden(int, int) const override { return 0; }
};

// Two grass layers (one every cell, one two attempts a cell) and a layer of three mesh models.
const char kPrp[] =
    "Layer(0) { Grass() { Size(1); MaxDist(60); } Grass() { Size(2); MaxDist(80); Frequency(2); } }"
    "Layer(1) { Grass() { Size(1.5); MaxDist(50); } }"
    "Layer(2) { Mesh() { MaxDist(300); } Mesh() { Frequency(3); } Mesh() { Frequency(0.5); } }";

void StartProps() {
    // A static initialised by a lambda runs its body once, whichever benchmark comes first. The
    // later ones reuse the same disc, terrain and layers.
    static bool started = [] {
        KedoStartup::InitEngine();
        static BenchDisc disc("props");
        // The size leaves out the zero that ends the string literal.
        disc.Put("bench.prp", kPrp, sizeof kPrp - 1);
        disc.Mount();
        KedoFile::ClearPaths();
        KedoFile::AddPath("/", false);
        VarSys::Init();
        gameVisWorld = new GameVisWorld(nullptr, 0, "");
        // Each half-byte is 7, binary 0111, so bits 0, 1 and 2 are set. The vector is static
        // because the generator is given a bare pointer to its data.
        static std::vector<unsigned char> foliage(131072, 0x77); // layers 0, 1 and 2 everywhere
        static FlatTerrain* terrain = new (true) FlatTerrain;
        PropGenerator::Setup(terrain, foliage.data(), "bench.ter");
        // Layer 2 lists three Mesh entries. Any other count means the prop file was not read as
        // written, and the timings would be worthless.
        if (PropGenerator::GetLayer(2).mModelCount != 3) std::abort();
        return true;
    }();
    (void)started;
}

KedoMatrix Camera(float angle, float radius) {
    KedoMatrix m;
    const float c = std::cos(angle), s = std::sin(angle);
    // Flying round a circle, looking along it.
    m.right = KedoVector4(c, 0, -s, 0);
    // This is the direction in which the position moves as the angle grows. At angle 0 the camera
    // is at (-radius, 20, 0) and looks along +z.
    m.front = KedoVector4(s, 0, c, 0);
    m.position = KedoVector4(radius * -c, 20.0f, radius * s, 1.0f);
    return m;
}

void PropGeneratorUpdate(benchmark::State& state) {
    StartProps();
    float angle = 0.0f;
    for (auto _ : state) {
        // At radius 1500 a step of 0.02 radians moves the camera about 30 units, so new ground
        // keeps coming into view. A full circle takes about 314 updates.
        angle += 0.02f;
        PropGenerator::UpdateView(Camera(angle, 1500.0f));
    }
}
BENCHMARK(PropGeneratorUpdate)->Unit(benchmark::kMicrosecond);

void FillOneLayer(benchmark::State& state) {
    StartProps();
    const int layer = int(state.range(0));
    // Row 20, column 20 in rows of 64, which is index 1300.
    int cell = 20 * 64 + 20;
    KedoVisList<PropObject*> list(256);
    for (auto _ : state) {
        PropGenerator::AddObjectsFromClusterIndex(cell, layer, list);
        benchmark::DoNotOptimize(list.GetCount());
        // The list holds plain pointers, so each object is released before the list is emptied.
        for (auto it = KedoVisList<PropObject*>::Iterator(list); it; it++) (*it)->Release();
        list.RemoveAll();
        // Walks cells 1300 to 1320 and starts over, so the same 21 cells are filled in turn.
        cell = cell == 20 * 64 + 40 ? 20 * 64 + 20 : cell + 1;
    }
}
BENCHMARK(FillOneLayer)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

void ShadowCollectorSixtyCasters(benchmark::State& state) {
    StartProps();
    // Marks every object as a shadow caster, so all 60 are offered on equal terms. The hook is
    // static and is cleared at the end.
    ShadowManager::sObjectFlags = [](const KedoObject*, unsigned int& flags) {
        flags = ShadowManager::kCastShadow;
        return true;
    };
    static KedoCamera* camera = new (false) KedoCamera(640, 480, 1.0f, 1000.0f, 1.2f, 1.0f);
    camera->UpdatePosition(0.0f);
    std::vector<KedoObject*> casters;
    for (int i = 0; i < 60; ++i) {
        auto* o = new (false) KedoEntity;
        // Ten columns 8 apart and six rows 15 apart: caster 37 stands at x = 7 * 8 - 40 = 16, z =
        // 20 + 3 * 15 = 65.
        o->SetPosition(KedoVector3(float(i % 10) * 8.0f - 40.0f, 0.0f, 20.0f + float(i / 10) * 15.0f));
        o->SetDimensions(KedoVector4(2.0f, 1.5f, 3.0f, 4.0f));
        casters.push_back(o);
    }
    ShadowCollector collector;
    for (auto _ : state) {
        // One frame runs from BeginFrameWithLight to EndFrame. The count is read in between, while
        // the frame's casters are still collected.
        collector.BeginFrameWithLight(nullptr);
        for (KedoObject* o : casters) collector.Collect(camera, o);
        benchmark::DoNotOptimize(collector.GetDynamicCount());
        collector.EndFrame();
    }
    for (KedoObject* o : casters) o->Release();
    ShadowManager::sObjectFlags = nullptr;
}
BENCHMARK(ShadowCollectorSixtyCasters)->Unit(benchmark::kMicrosecond);

} // namespace

// Supplies the program's main, which runs the benchmarks registered by the BENCHMARK lines.
BENCHMARK_MAIN();
