// One allocate-and-free pair from a pool allocator, the cost every object and node pays.
#include <benchmark/benchmark.h>

#include "engine/core/KedoAllocator.h"

static void BM_PoolAllocFree(benchmark::State& state) {
    KedoAllocator* pool = KedoAllocator::GetSimAllocator(32, 48);
    for (auto _ : state) {
        void* p = pool->malloc(48);
        benchmark::DoNotOptimize(p);
        pool->free(p);
    }
}
BENCHMARK(BM_PoolAllocFree);

// Many live elements at once, freed in another order than taken.
static void BM_PoolChurn(benchmark::State& state) {
    KedoAllocator* pool = KedoAllocator::GetSimAllocator(32, 80);
    constexpr int kLive = 1024;
    void* live[kLive];
    for (auto _ : state) {
        for (int i = 0; i < kLive; ++i) live[i] = pool->malloc(80);
        for (int i = 0; i < kLive; i += 2) pool->free(live[i]);
        for (int i = 1; i < kLive; i += 2) pool->free(live[i]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLive);
}
BENCHMARK(BM_PoolChurn);
