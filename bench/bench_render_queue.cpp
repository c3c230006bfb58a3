// The render pipeline's per-frame hot paths: queueing and flushing 4,000 items through the shared
// render-item queue, and camera visibility tests of 10,000 boxes.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoCameraSphere.h"

namespace {

// InitEngine runs ahead of the static's initialiser, so the engine is up when the one camera is
// constructed; both benchmarks share it and nothing here releases it.
KedoCamera* Camera() {
    KedoStartup::InitEngine();
    static KedoCamera* camera = new (false) KedoCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f);
    return camera;
}

void BM_QueueAndFlush4000(benchmark::State& state) {
    KedoCamera* camera = Camera();
    uint32_t seed = 12345;
    std::vector<unsigned int> keys(4000);
    for (unsigned int& k : keys) {
        // Unsigned arithmetic wraps modulo 2^32, so the fixed seed gives the same keys in every
        // run; the shift below keeps them under 2^31.
        seed = seed * 1664525u + 1013904223u;
        k = seed >> 1;
    }
    for (auto _ : state) {
        camera->BeginScene();
        for (unsigned int k : keys) {
            KedoRenderItem* item = camera->GetRenderItem(k);
            item->segment = nullptr;
        }
        camera->EndScene();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
}
BENCHMARK(BM_QueueAndFlush4000)->Unit(benchmark::kMicrosecond);

void BM_Visibility10000(benchmark::State& state) {
    KedoCamera* camera = Camera();
    std::vector<KedoCameraSphere> boxes;
    uint32_t seed = 777;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the result is at least 0 and below 1; a draw of
        // 0.5 puts x at 0.5 * 400 - 200 = 0.
        return float(seed >> 8) / float(1 << 24);
    };
    for (int i = 0; i < 10000; ++i) {
        KedoSphere s;
        s.position =
            KedoVector4(next() * 400.0f - 200.0f, next() * 100.0f - 50.0f, next() * 600.0f - 100.0f, 1.0f);
        s.size = KedoVector3(1.0f + next() * 4.0f, 1.0f + next() * 4.0f, 1.0f + next() * 4.0f);
        s.radius = 8.0f;
        boxes.emplace_back(s);
    }
    for (auto _ : state) {
        int visible = 0;
        // Zero or more counts as visible and adds 1; a negative result adds 0.
        for (const KedoCameraSphere& b : boxes) visible += b.VisibilityTest(camera) >= 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_Visibility10000)->Unit(benchmark::kMicrosecond);

} // namespace
