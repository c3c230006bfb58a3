// Variable look-ups by dotted path, the way the console and the game's modules find their items.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/config/VarSys.h"

namespace {

// A tree of the size modules build: 16 scopes at the root, each with 16 scopes of 16 scopes of 16
// integers, so every look-up passes siblings at each level. The item looked up is the last made at
// each level, the worst case of the linear walk.
void Populate() {
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b)
            for (int c = 0; c < 16; ++c)
                for (int d = 0; d < 16; ++d) {
                    std::string path = "module" + std::to_string(a) + ".group" + std::to_string(b) + ".set" +
                                       std::to_string(c) + ".value" + std::to_string(d);
                    VarSys::CreateInteger(path.c_str(), d, 0, 0, 100);
                }
}

} // namespace

static void BM_FindVarItem4Levels(benchmark::State& state) {
    VarSys::Init();
    Populate();
    for (auto _ : state)
        benchmark::DoNotOptimize(VarSys::FindVarItem("Module15.Group15.Set15.Value15", false));
    VarSys::Done();
}
BENCHMARK(BM_FindVarItem4Levels);

static void BM_FindVarItem4LevelsFirst(benchmark::State& state) {
    VarSys::Init();
    Populate();
    for (auto _ : state) benchmark::DoNotOptimize(VarSys::FindVarItem("module0.group0.set0.value0", false));
    VarSys::Done();
}
BENCHMARK(BM_FindVarItem4LevelsFirst);
