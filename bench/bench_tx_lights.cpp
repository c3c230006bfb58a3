// Choosing the texture lights of each drawn segment: capsule lights (shots and explosions) spread
// over a battlefield, and the segments of a frame drawn among them. The arguments are the number of
// lights in view and whether every light moves between frames (as shots do), which makes the choice
// lay its table out again; `segments` per second is the figure to compare.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/KedoStartup.h"
#include "engine/render/KedoTxLight.h"
#include "game/environment/CapsuleData.h"
#include "game/environment/CapsuleShape.h"
#include "game/environment/CapsuleTxLight.h"

namespace {

constexpr int kSegments = 2000;
constexpr float kField = 300.0f; // metres across the battlefield

struct Lcg {
    uint32_t seed;
    float Next() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    }
};

void BM_ChooseTextureLights(benchmark::State& state) {
    KedoStartup::InitEngine();
    const int count = int(state.range(0));
    const bool moving = state.range(1) != 0;
    Lcg rng{4242};
    std::vector<CapsuleTxLight*> lights;
    CapsuleData data;
    data.length = 8.0f;
    data.radius = 2.0f;
    for (int i = 0; i < count; ++i) {
        auto* light = new (false) CapsuleTxLight(&sCapsuleClass, data);
        light->SetPosition(KedoVector3(rng.Next() * kField, rng.Next() * 10.0f, rng.Next() * kField));
        const float h = rng.Next() * 3.0f;
        light->SetRotation(KedoQuaternion(0.0f, std::sin(h), 0.0f, std::cos(h)));
        light->SetEnable(true);
        light->SetVisible(true);
        lights.push_back(light);
    }
    std::vector<KedoSphere> segments(kSegments);
    for (KedoSphere& s : segments) {
        s.position = KedoVector4(rng.Next() * kField, rng.Next() * 10.0f, rng.Next() * kField, 1.0f);
        s.radius = 1.0f + rng.Next() * 6.0f;
    }
    int active = 0;
    float step = 0.25f;
    for (auto _ : state) {
        if (moving) {
            for (CapsuleTxLight* light : lights)
                light->SetPosition(light->GetPosition() + KedoVector3(step, 0, 0));
            step = -step;
        }
        for (const KedoSphere& s : segments) {
            KedoTxLight::SetActive(&s);
            active += KedoTxLight::GetActiveList().GetCount();
        }
    }
    benchmark::DoNotOptimize(active);
    state.counters["segments"] =
        benchmark::Counter(double(state.iterations()) * kSegments, benchmark::Counter::kIsRate);
    state.counters["lights_per_segment"] = double(active) / (double(state.iterations()) * kSegments);
    for (CapsuleTxLight* light : lights) light->Release();
}
BENCHMARK(BM_ChooseTextureLights)
    ->ArgNames({"lights", "moving"})
    ->Args({8, 0})
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({200, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
