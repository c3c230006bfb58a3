// GetConfigInt over arbitrary "config.ini" bytes, read from a disc folder the way the game reads
// it: through the search paths and the whole-file read.
#include "engine/core/KedoConfig.h"
#include "engine/core/KedoFile.h"
#include "host/dvd/DVD.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The disc folder, made on first use and removed at exit.
struct DiscFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kedo-fuzz-configini-" + std::to_string(::getpid()));
    DiscFolder() { std::filesystem::create_directories(path); }
    ~DiscFolder() {
        host::dvd::Unmount();
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::filesystem::path& Folder() {
    static DiscFolder folder;
    return folder.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = (Folder() / "config.ini").string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);

    // The disc takes file lengths when it is mounted.
    if (!host::dvd::Mount(Folder().string())) return 0;
    KedoFile::ClearPaths();
    KedoFile::AddPath("/", false);
    for (const char* key : {"lagTurns", "[default]", "a", "", "x y"}) GetConfigInt(key, false);
    return 0;
}
