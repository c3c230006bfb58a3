// Loading the demo disc's save icon (eight 32 x 32 C8 frames and their palette) from a disc in
// memory: the whole file read, its headers checked, and the eight textures looked up, as the save
// does once per write.
#include "bench/BenchDisc.h"
#include "host/dvd/DVD.h"
#include "host/tex/TEX.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void LoadIconAndItsEightTextures(benchmark::State& state) {
    const std::string icon = DemoFile("Data/Interface/icon.tpl");
    if (!host::dvd::MountMemory(
            {{"Data/Interface/icon.tpl", std::vector<uint8_t>(icon.begin(), icon.end())}})) {
        state.SkipWithError("the memory disc could not be made");
        return;
    }
    for (auto _ : state) {
        host::tex::TEXPalette* palette = host::tex::TEXGetPalette("Data/Interface/icon.tpl");
        if (!palette) {
            state.SkipWithError("the icon could not be loaded");
            break;
        }
        for (uint32_t i = 0; i < 8; ++i) benchmark::DoNotOptimize(host::tex::TEXGet(palette, i));
        host::tex::TEXReleasePalette(&palette);
    }
    host::dvd::Unmount();
}
BENCHMARK(LoadIconAndItsEightTextures)->Unit(benchmark::kMicrosecond);

} // namespace
