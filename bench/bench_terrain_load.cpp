// Loading the demo valley (121 x 121 samples, 128 x 128 maps, 64 patches, about 460 KB): the
// terrain reader over the file's bytes in memory, and the whole load by name from the demo disc.
// Throughput is bytes of file per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/gc/terrainfile/gcTerrainObj.h"
#include "host/dvd/DVD.h"

namespace {

// Times the terrain constructor on bytes already in memory and then on a name looked up through
// the mounted disc. Both benchmarks call Start and ValleyBytes before their loops; the
// function-local statics there do their work on the first call only, so engine start-up and the
// plain file read stay out of the timings. A missing or empty valley.gxw aborts the whole run.
const std::vector<uint8_t>& ValleyBytes() {
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(std::string(KEDO_DEMO_DISC) + "/Meshes/valley.gxw", std::ios::binary);
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (b.empty()) {
            std::fprintf(stderr, "bench_terrain_load: no valley.gxw on the demo disc\n");
            std::abort();
        }
        return b;
    }();
    return bytes;
}

void Start() {
    static const bool started = [] {
        KedoStartup::InitEngine();
        return true;
    }();
    (void)started;
}

void BM_TerrainReader(benchmark::State& state) {
    Start();
    const std::vector<uint8_t>& bytes = ValleyBytes();
    for (auto _ : state) {
        auto* terrain = new (false) gcTerrainObj(nullptr, bytes.data(), bytes.size());
        if (!terrain->Ok()) state.SkipWithError("the valley did not load");
        benchmark::DoNotOptimize(terrain->GetQuadTree());
        terrain->Release();
    }
    // Widened to 64 bits before multiplying: 10,000 passes over some 460 KB come to about 4.6
    // billion bytes, beyond a 32-bit int.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_TerrainReader)->Unit(benchmark::kMicrosecond);

void BM_TerrainFromDisc(benchmark::State& state) {
    Start();
    // Only the length is needed here, for the throughput figure; it is read through std::ifstream,
    // so no mounted disc is required yet.
    const std::size_t size = ValleyBytes().size();
    if (!host::dvd::Mount(KEDO_DEMO_DISC)) {
        state.SkipWithError("cannot mount the demo disc");
        return;
    }
    KedoFile::ClearPaths();
    KedoFile::AddPath("Meshes", true);
    for (auto _ : state) {
        auto* terrain = new (false) gcTerrainObj(nullptr, "valley.ter");
        if (!terrain->Ok()) state.SkipWithError("the valley did not load");
        benchmark::DoNotOptimize(terrain->GetQuadTree());
        terrain->Release();
    }
    // The path list and the mount outlive this call, and the library may call the function again
    // with a larger iteration count, so both are undone here.
    KedoFile::ClearPaths();
    host::dvd::Unmount();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_TerrainFromDisc)->Unit(benchmark::kMicrosecond);

} // namespace
