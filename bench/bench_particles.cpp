// Particles: reading a description file of 40 keys, setting up and evaluating one particle through
// two stages, and taking a point from the emitter point pool and giving it back.
#include "bench/BenchDisc.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "game/environment/EmitterPoint.h"
#include "game/environment/Particle.h"
#include "game/environment/ParticleEmitterDesc.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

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

struct Setup {
    Setup() : disc("particles") {
        KedoStartup::InitEngine();
        Particle::FillRandArray();
        disc.Put("bench.pse", kDescription, sizeof kDescription - 1);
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

} // namespace
