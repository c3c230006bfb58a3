// Files the game writes outside the memory card.
#include "host/dvd/UserFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "host/os/OS.h"

namespace host::dvd {
namespace {

std::string gFolder;

// The memory user folder: its files by path, while it is in use.
bool gInMemory = false;
std::map<std::string, std::string> gMemoryFiles;

// Where a memory stream keeps its text; fixed in place while the stream is open.
struct MemoryText {
    char* bytes = nullptr;
    size_t size = 0;
};

// The files open for writing, each with the path it replaces when closed.
struct OpenFile {
    std::FILE* file;
    std::string path;
    std::unique_ptr<MemoryText> memory; // a file of the memory user folder
};
std::vector<OpenFile> gOpen;

// A game path with "/" between its folders.
std::string Slashed(const char* path) {
    std::string relative(path);
    for (char& c : relative)
        if (c == '\\') c = '/';
    return relative;
}

// Slashed(path), or empty (with a report) when the path would leave the folder.
std::string Inside(const char* path) {
    const std::string relative = Slashed(path);
    const std::filesystem::path inside(relative);
    bool safe = !inside.has_root_path() && !inside.has_root_name();
    for (const auto& part : inside)
        if (part == "..") safe = false;
    if (safe) return relative;
    os::Report("User folder: refusing to write \"%s\" outside it\n", path);
    return {};
}

bool CloseMemoryFile(std::FILE* file, const std::string& path, MemoryText& memory) {
    const bool ok = std::fflush(file) == 0 && !std::ferror(file);
    // Closing makes the stream's text final; it stays the caller's to free.
    std::fclose(file);
    if (ok) gMemoryFiles[path].assign(memory.bytes ? memory.bytes : "", memory.size);
    std::free(memory.bytes);
    if (!ok) os::Report("User folder: cannot write \"%s\" in memory; the old file is kept\n", path.c_str());
    return ok;
}

std::string NewPath(const std::string& path) {
    return path + ".new";
}

} // namespace

void SetUserFolder(const std::string& folder) {
    gFolder = folder;
    gInMemory = false;
    gMemoryFiles.clear();
    // A save killed before its rename leaves its ".new" file; the last whole file beside it is the
    // one that counts, so the leftover goes when the folder is next taken up, as on the card.
    std::error_code ec;
    if (folder.empty()) return;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        if (path.extension() != ".new" || !it->is_regular_file(ec)) continue;
        if (::unlink(path.c_str()) != 0)
            os::Report("User folder: cannot remove %s: %s\n", path.c_str(), std::strerror(errno));
    }
}

const std::string& GetUserFolder() {
    return gFolder;
}

void UseMemoryUserFolder() {
    SetUserFolder("");
    gInMemory = true;
}

bool GetMemoryUserFile(const char* path, std::string& text) {
    if (!gInMemory || !path) return false;
    const auto it = gMemoryFiles.find(Slashed(path));
    if (it == gMemoryFiles.end()) return false;
    text = it->second;
    return true;
}

std::FILE* OpenUserFile(const char* path) {
    if ((gFolder.empty() && !gInMemory) || !path || !*path) return nullptr;
    const std::string relative = Inside(path);
    if (relative.empty()) return nullptr;
    if (gInMemory) {
        auto memory = std::make_unique<MemoryText>();
        std::FILE* file = open_memstream(&memory->bytes, &memory->size);
        if (!file) {
            os::Report("User folder: cannot write \"%s\" in memory: %s\n", path, std::strerror(errno));
            return nullptr;
        }
        gOpen.push_back({file, relative, std::move(memory)});
        return file;
    }
    const std::filesystem::path full = std::filesystem::path(gFolder) / relative;
    std::error_code error;
    std::filesystem::create_directories(full.parent_path(), error);
    std::FILE* file = std::fopen(NewPath(full.string()).c_str(), "w");
    if (!file) {
        os::Report("User folder: cannot write \"%s\": %s\n", full.c_str(), std::strerror(errno));
        return nullptr;
    }
    gOpen.push_back({file, full.string(), nullptr});
    return file;
}

bool CloseUserFile(std::FILE* file) {
    auto it = std::find_if(gOpen.begin(), gOpen.end(), [&](const OpenFile& o) { return o.file == file; });
    if (!file || it == gOpen.end()) return false;
    const std::string path = it->path;
    const std::unique_ptr<MemoryText> memory = std::move(it->memory);
    gOpen.erase(it);
    if (memory) return CloseMemoryFile(file, path, *memory);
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
