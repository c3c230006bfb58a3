// Benchmarks only: a temporary host folder mounted as the disc, filled with generated files,
// unmounted and removed when the benchmark program ends.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/dvd/DVD.h"

class BenchDisc {
public:
    explicit BenchDisc(const char* tag)
        : mFolder(std::filesystem::temp_directory_path() /
                  ("kedo-bench-" + std::string(tag) + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(mFolder);
    }
    BenchDisc(const BenchDisc&) = delete;
    BenchDisc& operator=(const BenchDisc&) = delete;
    ~BenchDisc() {
        host::dvd::Unmount();
        std::filesystem::remove_all(mFolder);
    }

    // Writes a file into the folder; a benchmark cannot run without its data, so a failure aborts.
    std::string Put(const std::string& name, const void* data, size_t size) const {
        const std::string path = (mFolder / name).string();
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(data, 1, size, out) != size) std::abort();
        std::fclose(out);
        return path;
    }
    // Mounts the folder as the disc once every file is written.
    void Mount() const {
        if (!host::dvd::Mount(mFolder.string())) std::abort();
    }

private:
    std::filesystem::path mFolder;
};

#ifdef KEDO_DEMO_DISC
// A file of the demo disc, by its path there; a benchmark cannot run without its data.
inline std::string DemoFile(const char* path) {
    std::ifstream in(std::string(KEDO_DEMO_DISC) + "/" + path, std::ios::binary);
    if (!in) std::abort();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
#endif
