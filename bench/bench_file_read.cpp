// Whole-file read of a 16 MB disc file through KedoFile, against a plain std::FILE read of the
// same file into a buffer of the same size.
#include "bench/BenchDisc.h"
#include "engine/core/KedoFile.h"
#include "host/dvd/DVD.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kFileBytes = 16u << 20;

// A disc folder holding one 16 MB file, made once and removed at exit.
struct Disc {
    BenchDisc disc{"file"};
    std::string file;
    Disc() {
        std::vector<unsigned char> bytes(kFileBytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
        file = disc.Put("big.bin", bytes.data(), bytes.size());
        disc.Mount();
    }
};

Disc& TheDisc() {
    static Disc disc;
    return disc;
}

void WholeFileThroughKedoFile(benchmark::State& state) {
    TheDisc();
    for (auto _ : state) {
        KedoFile file("/big.bin", "r");
        if (file.GetEntry() < 0 || file.Size() != int(kFileBytes)) {
            state.SkipWithError("KedoFile could not read the file");
            break;
        }
        benchmark::DoNotOptimize(file.Getc());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(WholeFileThroughKedoFile)->Unit(benchmark::kMillisecond);

void WholeFileThroughStdFile(benchmark::State& state) {
    const std::string path = TheDisc().file;
    for (auto _ : state) {
        // The same work as the reader: a fresh buffer of the rounded size, one read of the file.
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[(kFileBytes + 31) & ~size_t(31)]);
        std::FILE* in = std::fopen(path.c_str(), "rb");
        if (!in || std::fread(buffer.get(), 1, kFileBytes, in) != kFileBytes) {
            if (in) std::fclose(in);
            state.SkipWithError("fread failed");
            break;
        }
        std::fclose(in);
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(WholeFileThroughStdFile)->Unit(benchmark::kMillisecond);

} // namespace
