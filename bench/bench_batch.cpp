// The console particle batch: one pass over 3,000 records into the vertex and index streams (the
// per-frame build), and the whole Render of the same cache through the null graphics back end.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/KedoStartup.h"
#include "engine/render/NullVideo.h"
#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcParticleCache.h"
#include "host/gx/GX.h"

namespace {

constexpr int kParticles = 3000;

class BatchVideo : public NullVideo {
public:
    KedoParticleCache* CreateParticleCache(const char* texture, KedoRenderBlendMode mode) override {
        return new (false) gcParticleCache(this, texture, mode);
    }
    // There is no disc: the particle texture is a blank surface of a texture's size, as a loaded
    // one would be, rather than a name no loader can read.
    KedoSurface* UseSurface(const char*, const SURFACE_CONTEXT& context) override {
        return MakeSurface(64, 64, context);
    }
};

struct World {
    World() {
        KedoStartup::InitEngine();
        host::gx::Init(fifo, sizeof fifo);
        camera = new (false) gcCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f);
        camera->UpdatePosition(0.0f);
        cache = KedoParticleCache::GetCache(&video, "spark", KEDO_BLEND_ALPHA);
    }
    // 3,000 rotated particles in front of the camera (a few ribbons among them when asked).
    void Fill(bool ribbons) {
        gcBuffer::StartFrame(); // what is left from the last run is drawn in a frame of its own
        KedoParticleCache::RenderAll(camera);
        uint32_t seed = 777;
        for (int i = 0; i < kParticles; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const KedoVector3 p(float(int(seed >> 8) % 200 - 100) * 0.1f,
                                float(int(seed >> 16) % 100 - 50) * 0.1f, 30.0f + float(i % 50));
            const KedoColor c{uint8_t(seed), uint8_t(seed >> 8), 255, 200};
            if (ribbons && i % 10 == 7)
                cache->AddStreakHead(camera, p, c, 0.5f, 0.1f);
            else if (ribbons && i % 10 > 7)
                cache->AddStreakTail(camera, p, c, 0.5f, 0.2f);
            else
                cache->AddParticle(camera, p, c, 0.3f, float(i) * 0.01f);
        }
    }

    alignas(32) uint8_t fifo[256];
    BatchVideo video;
    gcCamera* camera = nullptr;
    KedoParticleCache* cache = nullptr;
};

World& GetWorld() {
    static World w;
    return w;
}

void BuildStreams(benchmark::State& state, bool ribbons) {
    World& w = GetWorld();
    w.Fill(ribbons);
    int ribbonVertices = 0, ribbonIndices = 0;
    gcParticleCache::CountRibbons(w.cache->GetFirst(), w.cache->GetLast(), ribbonVertices, ribbonIndices);
    const int quadVertices = 4 * kParticles, entries = quadVertices + ribbonVertices;
    std::vector<int16_t> quadPos(3 * size_t(quadVertices)), tex(2 * size_t(entries));
    std::vector<float> ribbonPos(3 * size_t(ribbonVertices) + 3);
    std::vector<KedoColor> colors(static_cast<size_t>(entries));
    std::vector<uint16_t> quadIdx(3 * size_t(quadVertices)), ribbonIdx(3 * size_t(ribbonIndices) + 3);
    gcParticleStreams s;
    s.quadPositions = quadPos.data();
    s.ribbonPositions = ribbonPos.data();
    s.colors = colors.data();
    s.texCoords = tex.data();
    for (int a = 0; a < 3; ++a) {
        s.quadIndex[a] = quadIdx.data() + a * quadVertices;
        s.ribbonIndex[a] = ribbonIdx.data() + a * ribbonIndices;
    }
    s.quadPositionCapacity = s.quadIndexCapacity = quadVertices;
    s.ribbonPositionCapacity = ribbonVertices;
    s.ribbonIndexCapacity = ribbonIndices;
    s.colorCapacity = s.texCoordCapacity = entries;
    const gcParticleView view = gcParticleCache::MakeView(w.camera);
    for (auto _ : state) {
        gcParticleCache::BuildStreams(w.cache->GetFirst(), w.cache->GetLast(), view, s);
        benchmark::DoNotOptimize(s.quadIndexCount);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

void BM_BuildStreams3000Particles(benchmark::State& state) {
    BuildStreams(state, false);
}
BENCHMARK(BM_BuildStreams3000Particles)->Unit(benchmark::kMicrosecond);

void BM_BuildStreams3000Mixed(benchmark::State& state) {
    BuildStreams(state, true);
}
BENCHMARK(BM_BuildStreams3000Mixed)->Unit(benchmark::kMicrosecond);

// Adding the records again each time is part of the measurement (the pool empties on Render).
void BM_AddAndRender3000Particles(benchmark::State& state) {
    World& w = GetWorld();
    for (auto _ : state) {
        w.Fill(false);
        w.cache->Render(w.camera);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_AddAndRender3000Particles)->Unit(benchmark::kMicrosecond);

} // namespace
