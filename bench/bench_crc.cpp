// Name CRC throughput over a large buffer and over typical short names.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/KedoCRC.h"

// Times two CRC routines over buffers filled before the timed loop. DoNotOptimize keeps each
// otherwise unused result alive, so the compiler can't drop the call, and iterations times buffer
// size gives the bytes behind the reported throughput.
static void BM_CalcCRC(benchmark::State& state) {
    std::vector<unsigned char> data(size_t(state.range(0)));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
    for (auto _ : state) benchmark::DoNotOptimize(CalcCRC(data.data(), unsigned(data.size()), 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CalcCRC)->Arg(64)->Arg(1 << 20);

static void BM_CalcLowerCRC(benchmark::State& state) {
    std::vector<unsigned char> data(size_t(state.range(0)));
    // Cycles through codes 65 to 116 ('A' to 't'), so the input mixes both letter cases.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>('A' + i % 52);
    for (auto _ : state) benchmark::DoNotOptimize(CalcLowerCRC(data.data(), unsigned(data.size()), 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CalcLowerCRC)->Arg(16)->Arg(1 << 20);
