// Particles: reading a description file of 40 keys, setting up and evaluating one particle through
// two stages, taking a point from the emitter point pool and giving it back, and one step and one
// view of a hundred moving emitters with 3,000 living particles.
#include "bench/BenchVideo.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoParticleCache.h"
#include "game/environment/particles/EmitterPoint.h"
#include "game/environment/particles/Particle.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// 40 keys: 29 in the description body (three of them stages) and 11 in the stages.
const char kDescription[] = R"(// A smoke burst with sparks.
ParticleEmitter("bench")
{
    Texture("smoke");
    BlendMode(1);
    MaxParticles(40, 60);
    LifeTime(2);
    Delay(0);
    Position(-1, 1, 0, 0.5, -1, 1);
    Direction(-0.2, 0.2, 1, 1, -0.2, 0.2);
    Velocity(2, 4);
    Size(0.5, 1.5);
    Color(200, 255, 200, 255, 200, 255, 128, 255);
    startrotation(0, 1);
    Rotation(-0.5, 0.5);
    BoundingBox(4, 6, 4);
    MaintainMatrix();
    Size(0.75, 1.25);
    Velocity(3, 5);
    Color(180, 255, 180, 255, 180, 255, 100, 255);
    Position(-2, 2, 0, 1, -2, 2);
    Direction(-0.3, 0.3, 1, 1, -0.3, 0.3);
    Rotation(-1, 1);
    startrotation(0, 0.5);
    MaxParticles(50, 70);
    LifeTime(3);
    BoundingBox(5);
    Texture("smoke2");
    ParticleState() { LifeTime(0.2); Color(255, 200, 100, 255); Size(2); Acceleration(0, 2, 0); }
    ParticleState() { LifeTime(1); Color(80, 80, 80, 128); Size(4); Velocity(0, 1, 0); }
    ParticleState() { LifeTime(1); Color(40, 40, 40, 0); Size(6); }
}
)";

// 30 quads a second living 1 s: 30 alive per emitter. The rate's key is known only by its CRC.
const char kEmitter[] = R"(ParticleEmitter("emitters")
{
    Texture("puff");
    EmitRate_bbbccbbcbbbbbbcbccbccccccbbbccccbbbbbbbb(30);
    MaxParticles(100000);
    Direction(-0.3, 0.3, 1, 1, -0.3, 0.3);
    Velocity(1, 2);
    Size(0.5, 1);
    Color(200, 255, 200, 255, 200, 255, 255, 255);
    ParticleState() { LifeTime(1); Color(80, 80, 80, 0); Size(2); }
}
)";

struct Setup {
    Setup() : disc("particles") {
        KedoStartup::InitEngine();
        Particle::FillRandArray();
        disc.Put("bench.pse", kDescription, sizeof kDescription - 1);
        disc.Put("emitters.pse", kEmitter, sizeof kEmitter - 1);
        PutDemoTextures(disc, {"puff"});
        disc.Mount();
        KedoFile::ClearPaths();
        KedoFile::AddPath("/", false);
        desc = ParticleEmitterDesc::Get("bench");
        if (!desc) std::abort();
    }
    BenchDisc disc;
    ParticleEmitterDesc* desc = nullptr;
};

Setup& Bench() {
    static Setup setup;
    return setup;
}

void ReadDescriptionFile(benchmark::State& state) {
    Bench();
    for (auto _ : state) {
        // Not listed under this name, so every Get reads the file.
        ParticleEmitterDesc* desc = ParticleEmitterDesc::Get("bench.pse");
        if (!desc) state.SkipWithError("bench.pse not read");
        benchmark::DoNotOptimize(desc);
        desc->Release();
    }
}
BENCHMARK(ReadDescriptionFile)->Unit(benchmark::kMicrosecond);

void SetupAndEvaluateParticle(benchmark::State& state) {
    const ParticleEmitterDesc* desc = Bench().desc;
    const KedoQuaternion q(0.1f, 0.2f, 0.3f, 0.927f);
    const KedoVector3 pos{10, 20, 30};
    int i = 0;
    for (auto _ : state) {
        Particle p;
        Particle::sRandSeed = i;
        desc->SetupParticle(p, q, pos);
        desc->UpdateParticle(p, float(i & 255) * (2.2f / 256.0f));
        benchmark::DoNotOptimize(p);
        ++i;
    }
}
BENCHMARK(SetupAndEvaluateParticle);

void PointGetAndRelease(benchmark::State& state) {
    const KedoQuaternion q;
    const KedoVector3 pos{1, 2, 3};
    // Some points in use, as while emitters run.
    for (int k = 0; k < 100; ++k) EmitterPoint::Get(q, pos, 0.0f);
    float time = 0.0f;
    for (auto _ : state) {
        EmitterPoint* point = EmitterPoint::Get(q, pos, time);
        benchmark::DoNotOptimize(point);
        point->Release();
        time += 0.01f;
    }
}
BENCHMARK(PointGetAndRelease);

// A hundred emitters flying in front of the camera, each with 30 living particles: one simulation
// step of the manager, then one view rebuilding every particle into the particle caches.
void HundredEmittersStepAndView(benchmark::State& state) {
    Bench();
    GctNullVideo video;
    auto* camera = new (false) KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f);
    camera->UpdatePosition(0.0f);
    ParticleEmitterDesc* desc = ParticleEmitterDesc::Get("emitters");
    if (!desc) std::abort();
    // Each emitter flies straight at its own steady speed: a steady emitter records no new points.
    const float step = 1.0f / 60.0f;
    float time = 0.0f;
    auto place = [&](int i) {
        return KedoVector3(-20.0f + 0.4f * float(i) + 0.5f * time, 0.3f * float(i % 10) - 1.5f,
                           60.0f + 0.1f * float(i));
    };
    std::vector<ParticleEmitterObject*> objects;
    for (int i = 0; i < 100; ++i)
        objects.push_back(
            ParticleManager::CreateObjectHandled(KedoQuaternion(), place(i), desc, nullptr, true, false));
    auto move = [&] {
        time += step;
        for (int i = 0; i < 100; ++i) objects[i]->SetPosition(place(i));
    };
    // Two seconds first: every emitter has its full 30 particles.
    for (int i = 0; i < 120; ++i) {
        move();
        ParticleManager::Update(step);
    }
    int drawn = 0;
    for (auto _ : state) {
        move();
        ParticleManager::Update(step);
        ParticleManager::Render(camera);
        for (ParticleEmitterObject* o : objects) o->RenderAll(camera, o->GetWorldMatrix(nullptr), 0);
        drawn = KedoParticleCache::sFreeIndex;
        KedoParticleCache::RenderAll(camera);
    }
    state.counters["particles"] = drawn;
    ParticleManager::Destroy();
    for (ParticleEmitterObject* o : objects) o->Release();
    desc->Release();
    camera->Release();
}
BENCHMARK(HundredEmittersStepAndView)->Unit(benchmark::kMicrosecond);

} // namespace
