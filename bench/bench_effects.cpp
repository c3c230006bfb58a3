// The light and air effects per view: the corona pass over 8 point lights in front of the camera,
// each with its occlusion ray across rolling ground, and the dust motes of one view drawn over
// their grid of patches.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/BenchDisc.h"
#include "bench/BenchVertexCamera.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "game/app/GameWorlds.h"
#include "game/environment/effects/DustEffectManager.h"
#include "game/environment/sky/CoronaFeature.h"
#include "game/environment/terrain/Terrain.h"
#include "game/environment/terrain/TerrainCollision.h"
#include "game/objects/model/GameObjectDescriptor.h"

namespace {

// Rolling ground: waves of up to 6 m in steps of 0.1 m.
class RollingTerrain : public Terrain {
public:
    RollingTerrain() : Terrain(GameObjectDescriptor("bench.ter")) {}
    int GetTerY(int x, int z) const override {
        // Tenths of a metre, from -60 to 60 and cut towards zero; the ground hook in DustOneView
        // scales them back by 0.1.
        return int(60.0f * std::sin(float(x) * 0.21f) * std::cos(float(z) * 0.17f));
    }
    int GetHidden(int, int) const override { return 0; }
};

// The device's active lights: the 8 the bench placed.
class LightVideo : public NullVideo {
public:
    // Adds no reference to the lights it hands out, so they must stay alive until the list is
    // cleared.
    int GetActiveLights(KedoLight** out, int max) override {
        int n = 0;
        for (; n < int(lights.size()) && n < max; ++n) out[n] = lights[size_t(n)];
        return n;
    }
    std::vector<KedoLight*> lights;
};

const char kLensFlare[] = "[CoronaClass]\nHalo = \"lighthalo\"\nFlare = \"lightflare\"\nScale = 0.25\n"
                          "NumBloom = 3\n[Bloom1]\nTexture = \"ring\"\nLocation = 0.4\nScale = 0.08\n"
                          "[Bloom2]\nTexture = \"disc\"\nLocation = -0.3\nScale = 0.05\n"
                          "[Bloom3]\nTexture = \"hex\"\nLocation = -0.9\nScale = 0.12\n";

struct Setup {
    Setup() {
        KedoStartup::InitEngine();
        static BenchDisc disc("effects");
        // The size leaves out the literal's closing NUL, which would otherwise end up in the file.
        disc.Put("LensFlare.odf", kLensFlare, sizeof kLensFlare - 1);
        disc.Mount();
        KedoFile::ClearPaths();
        KedoFile::AddPath("/", false);
        VarSys::Init();
        gameVisWorld = new GameVisWorld(nullptr, 0, "");
        video = new (false) LightVideo;
        camera = new (false) VertexCamera;
        // The crests reach 6 m, so an eye at 8 m clears them by at least 2 m.
        camera->SetPosition(KedoVector3(0.0f, 8.0f, 0.0f));
        camera->UpdatePosition(0.0f);
        terrain = new (true) RollingTerrain;
        ground = new (true) TerrainCollision(terrain);
    }
    LightVideo* video = nullptr;
    VertexCamera* camera = nullptr;
    RollingTerrain* terrain = nullptr;
    TerrainCollision* ground = nullptr;
};

// Built on the first call and then shared by both benchmarks. The library may enter a benchmark
// function several times while it settles on an iteration count, so whatever a benchmark adds here
// must be undone before it returns.
Setup& TheSetup() {
    static Setup setup;
    return setup;
}

void CoronaEightLights(benchmark::State& state) {
    Setup& s = TheSetup();
    // Stops the program rather than time a pass with the wrong number of items.
    if (!CoronaFeature::Load("LensFlare.odf") || CoronaFeature::GetItemCount() != 4) std::abort();
    for (int i = 0; i < CoronaFeature::kMaxLights; ++i) {
        KedoLightDescriptor d{};
        d.type = KEDO_LIGHT_POINT;
        d.color[0] = d.color[1] = d.color[2] = d.color[3] = 1.0f;
        d.constantAttenuation = 1.0f;
        d.linearAttenuation = 0.01f;
        auto* light = new (false) KedoLight(d);
        // With 8 lights, x runs from -42 to 42 and z from 80 to 220, while y cycles through 10, 14
        // and 18; light 7 stands at (42, 14, 220). A straight line from the eye to any of them
        // stays above the crests.
        light->SetPosition(
            KedoVector3(float(i) * 12.0f - 42.0f, 10.0f + float(i % 3) * 4.0f, 80.0f + 20.0f * float(i)));
        s.video->lights.push_back(light);
    }
    // Being static, the pointer can be used in the lambda without a capture, and only a lambda
    // without captures converts to a plain function pointer.
    static TerrainCollision* ground = s.ground;
    CoronaFeature::sRayTest = [](const KedoObject*, const KedoVector3& from, const KedoVector3& to) {
        return ground->RayTest(from, to);
    };
    CoronaFeature::Quad quads[CoronaFeature::kMaxLights * CoronaFeature::kMaxItems];
    int drawn = 0;
    for (auto _ : state) {
        // The limit must match the size of the array above. The returned count then bounds the
        // drawing loop, so stale entries from an earlier pass aren't drawn.
        drawn = CoronaFeature::Submit(s.camera, nullptr, quads,
                                      CoronaFeature::kMaxLights * CoronaFeature::kMaxItems);
        for (int i = 0; i < drawn; ++i) CoronaFeature::DrawQuad(s.camera, quads[i]);
        benchmark::DoNotOptimize(quads);
    }
    state.counters["quads"] = double(drawn);
    CoronaFeature::sRayTest = nullptr;
    // Gives up the creation references. Clearing the list afterwards keeps GetActiveLights from
    // handing out released lights and lets the next entry start again from none.
    for (KedoLight* l : s.video->lights) l->Release();
    s.video->lights.clear();
}
BENCHMARK(CoronaEightLights)->Unit(benchmark::kMicrosecond);

void DustOneView(benchmark::State& state) {
    Setup& s = TheSetup();
    static RollingTerrain* terrain = s.terrain;
    DustEffectManager::sGround = [](float x, float z, float& height) {
        // Finds the 8 m cell by cutting towards zero, so x = 20 reads cell 2 and everything
        // between -8 and 8 reads cell 0. Height is constant within a cell, with no blending
        // between neighbours.
        height = 0.1f * float(terrain->GetTerY(int(x / 8.0f), int(z / 8.0f)));
        return true;
    };
    // The static's initializer runs once per process, so later entries skip the set-up and the
    // texture.
    static const bool initialized = [] {
        DustEffectManager::Initialize();
        DustEffectManager::SetTexture("dust_mote.tga");
        return true;
    }();
    (void)initialized;
    DustEffectManager::mNumParticles = DustEffectManager::kMaxParticles;
    DustEffectManager::mMinHeight = -100.0f;
    DustEffectManager::mMaxHeight = 100.0f;
    DustEffectManager::mAlpha = DustEffectManager::mOrigAlpha = 80.0f;
    for (int i = 0; i < DustEffectManager::kMaxParticles; ++i) DustEffectManager::Update(0.0f);
    // A craft's chase view: level with a slight downward look.
    KedoMatrix m;
    // Up and front are perpendicular (0.98 x -0.2 + 0.2 x 0.98 = 0) and nearly of unit length; the
    // view tips down by about 11.5 degrees.
    m.up = KedoVector4(0.0f, 0.98f, 0.2f, 0.0f);
    m.front = KedoVector4(0.0f, -0.2f, 0.98f, 0.0f);
    m.position = KedoVector4(0.0f, 8.0f, 0.0f, 1.0f);
    s.camera->SetObjectMatrix(m);
    s.camera->UpdatePosition(0.0f);
    // The camera is shared and its count carries over between entries, so only the difference
    // belongs to this run.
    const long before = s.camera->drawn;
    long views = 0;
    // A single step ahead of the loop: the timing covers Render alone.
    DustEffectManager::Update(1.0f / 30.0f);
    for (auto _ : state) {
        DustEffectManager::Render(s.camera);
        ++views;
    }
    // The guard avoids dividing by zero when the loop ran no iteration.
    if (views > 0) state.counters["vertices"] = double(s.camera->drawn - before) / double(views);
    DustEffectManager::sGround = nullptr;
}
BENCHMARK(DustOneView)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main for the whole program, so no other file linked into it may do the same; the
// BENCHMARK lines register their cases before main starts.
BENCHMARK_MAIN();
