// Files the game writes outside the memory card.
#include "host/dvd/UserFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "host/os/OS.h"

namespace host::dvd {
namespace {

std::string gFolder;

// The files open for writing, each with the path it replaces when closed.
struct OpenFile {
    std::FILE* file;
    std::string path;
};
std::vector<OpenFile> gOpen;

std::string NewPath(const std::string& path) {
    return path + ".new";
}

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
    std::FILE* file = std::fopen(NewPath(full.string()).c_str(), "w");
    if (!file) {
        os::Report("User folder: cannot write \"%s\": %s\n", full.c_str(), std::strerror(errno));
        return nullptr;
    }
    gOpen.push_back({file, full.string()});
    return file;
}

bool CloseUserFile(std::FILE* file) {
    auto it = std::find_if(gOpen.begin(), gOpen.end(), [&](const OpenFile& o) { return o.file == file; });
    if (!file || it == gOpen.end()) return false;
    const std::string path = it->path;
    gOpen.erase(it);
    const std::string temporary = NewPath(path);
    bool ok = std::fflush(file) == 0 && !std::ferror(file) && ::fsync(::fileno(file)) == 0;
    int reason = ok ? 0 : errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        os::Report("User folder: cannot write \"%s\": %s; the old file is kept\n", path.c_str(),
                   reason ? std::strerror(reason) : "write error");
        ::unlink(temporary.c_str());
    }
    return ok;
}

} // namespace host::dvd
