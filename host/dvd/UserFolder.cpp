// Files the game writes outside the memory card.
#include "host/dvd/UserFolder.h"

#include <filesystem>
#include <system_error>

#include "host/os/OS.h"

namespace host::dvd {
namespace {

std::string gFolder;

} // namespace

void SetUserFolder(const std::string& folder) {
    gFolder = folder;
}

const std::string& GetUserFolder() {
    return gFolder;
}

std::FILE* OpenUserFile(const char* path) {
    if (gFolder.empty() || !path || !*path) return nullptr;
    std::string relative(path);
    for (char& c : relative)
        if (c == '\\') c = '/';
    const std::filesystem::path inside(relative);
    bool safe = !inside.has_root_path() && !inside.has_root_name();
    for (const auto& part : inside)
        if (part == "..") safe = false;
    if (!safe) {
        os::Report("User folder: refusing to write \"%s\" outside it\n", path);
        return nullptr;
    }
    const std::filesystem::path full = std::filesystem::path(gFolder) / inside;
    std::error_code error;
    std::filesystem::create_directories(full.parent_path(), error);
    std::FILE* file = std::fopen(full.c_str(), "w");
    if (!file) os::Report("User folder: cannot write \"%s\"\n", full.c_str());
    return file;
}

} // namespace host::dvd
