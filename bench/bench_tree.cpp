// Red-black tree lookups against std::map over the same 100,000 keys (CRC-like, unordered).
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoTree.h"

namespace {

// Fills each container with the CRCs of 0 to 99,999 before timing starts, then does one lookup per
// iteration. Keys and Probes use no outside randomness, so both benchmarks search for the same
// keys in the same order.
constexpr int kKeys = 100000;

std::vector<unsigned int> Keys() {
    std::vector<unsigned int> keys(kKeys);
    for (int i = 0; i < kKeys; ++i) keys[size_t(i)] = CalcCRC(&i, sizeof i, 0);
    return keys;
}

// Lookups in a shuffled order so that neither container gets a cache-friendly walk.
std::vector<unsigned int> Probes(const std::vector<unsigned int>& keys) {
    std::vector<unsigned int> probes(keys);
    unsigned int state = 12345;
    // Fisher-Yates from the back: the first pass swaps slot 99,999 with one of 0 to 99,999. The
    // keys must not be empty, or size() - 1 would wrap.
    for (size_t i = probes.size() - 1; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        std::swap(probes[i], probes[state % (i + 1)]);
    }
    return probes;
}

} // namespace

static void BM_KedoTreeFind(benchmark::State& state) {
    auto keys = Keys();
    auto probes = Probes(keys);
    KedoVisTree<int, unsigned int> tree;
    for (int i = 0; i < kKeys; ++i) tree.Insert(i, keys[size_t(i)]);
    size_t next = 0;
    for (auto _ : state) {
        // Probes are a permutation of the inserted keys, so only successful lookups are timed.
        benchmark::DoNotOptimize(tree.Find(probes[next]));
        if (++next == probes.size()) next = 0;
    }
}
BENCHMARK(BM_KedoTreeFind);

static void BM_StdMapFind(benchmark::State& state) {
    auto keys = Keys();
    auto probes = Probes(keys);
    std::map<unsigned int, int> map;
    for (int i = 0; i < kKeys; ++i) map.emplace(keys[size_t(i)], i);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(probes[next]));
        // Wraps from 99,999 to 0 without a division in the timed loop.
        if (++next == probes.size()) next = 0;
    }
}
BENCHMARK(BM_StdMapFind);
