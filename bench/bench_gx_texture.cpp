// Texture decoding throughput, counted in bytes of the console's image read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/gx/TexFormat.h"

using host::gx::TexFormat;

// A square image of pseudo-random bytes: every CMPR block a mix of four- and three-colour modes.
static void DecodeLevel(benchmark::State& state, TexFormat format) {
    const auto size = static_cast<uint16_t>(state.range(0));
    std::vector<uint8_t> image(host::gx::TexLevelBytes(size, size, format));
    uint32_t seed = 12345;
    for (uint8_t& b : image) {
        seed = seed * 1664525 + 1013904223;
        b = static_cast<uint8_t>(seed >> 24);
    }
    std::vector<uint32_t> rgba(static_cast<std::size_t>(size) * size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            host::gx::DecodeTexture(format, size, size, image.data(), image.size(), rgba.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}

static void BM_DecodeCMPR(benchmark::State& state) {
    DecodeLevel(state, TexFormat::CMPR);
}
BENCHMARK(BM_DecodeCMPR)->Arg(256)->Arg(1024);

static void BM_DecodeRGBA8(benchmark::State& state) {
    DecodeLevel(state, TexFormat::RGBA8);
}
BENCHMARK(BM_DecodeRGBA8)->Arg(256)->Arg(1024);

static void BM_DecodeI8(benchmark::State& state) {
    DecodeLevel(state, TexFormat::I8);
}
BENCHMARK(BM_DecodeI8)->Arg(256)->Arg(1024);

// A whole mip-mapped CMPR colour map, level by level, as an upload does it.
static void BM_DecodeCMPRChain(benchmark::State& state) {
    constexpr uint16_t kSize = 256;
    std::vector<uint8_t> image(host::gx::TexBufferSize(kSize, kSize, TexFormat::CMPR, true, 10));
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 131 + 7);
    std::vector<uint32_t> rgba(kSize * kSize);
    for (auto _ : state) {
        for (uint32_t level = 0; level < 9; ++level) {
            benchmark::DoNotOptimize(host::gx::DecodeTextureMip(TexFormat::CMPR, kSize, kSize, level,
                                                                image.data(), image.size(), rgba.data()));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_DecodeCMPRChain);
