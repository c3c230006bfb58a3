// What the fuzz targets set up around one input: the engine, started once per process, and a disc
// folder holding the input as its only file, read the way the game reads its files.
#pragma once

#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "host/dvd/DVD.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fuzzdisc {

// Starts the engine on the first input only: start-up is far slower than one run, and the state it
// makes is what every reader expects.
inline void StartEngine() {
    static const bool started = [] {
        KedoStartup::InitEngine();
        return true;
    }();
    (void)started;
}

// The disc folder, made on first use and removed at exit. The target's name and the process id
// keep parallel fuzzing jobs on folders of their own.
class DiscFolder {
public:
    explicit DiscFolder(const char* target)
        : mPath(std::filesystem::temp_directory_path() /
                (std::string("kedo-fuzz-") + target + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(mPath);
    }
    DiscFolder(const DiscFolder&) = delete;
    DiscFolder& operator=(const DiscFolder&) = delete;
    ~DiscFolder() {
        host::dvd::Unmount();
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }

    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

// Writes the bytes as `name` into the folder of `target` and mounts it, with the disc's root as the
// only search path, so that the bare name opens the input. False when the disc cannot be made.
inline bool PutOnDisc(const char* target, const char* name, const uint8_t* data, size_t size) {
    static const DiscFolder folder(target);
    const std::string path = (folder.Path() / name).string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
    // The disc takes file lengths when it is mounted, so it is mounted after every write.
    if (!host::dvd::Mount(folder.Path().string())) return false;
    KedoFile::ClearPaths();
    KedoFile::AddPath("/", false);
    return true;
}

} // namespace fuzzdisc
