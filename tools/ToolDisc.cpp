// The disc of the command-line tools.
#include "tools/ToolDisc.h"

#include <cstring>

#include "engine/config/PTree.h"
#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "host/dvd/DVD.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace tooldisc {

namespace {

std::string& MountedFolder() {
    static std::string folder;
    return folder;
}

// The engine writes its reports straight to stderr. While a file is read they go to a temporary
// file instead; afterwards they are passed on, and their presence is the verdict.
class ReportCatcher {
public:
    ReportCatcher() {
        std::fflush(stderr);
        mFile = std::tmpfile();
        mSaved = mFile ? ::dup(STDERR_FILENO) : -1;
        if (mSaved >= 0 && ::dup2(::fileno(mFile), STDERR_FILENO) < 0) {
            ::close(mSaved);
            mSaved = -1;
        }
    }
    ReportCatcher(const ReportCatcher&) = delete;
    ReportCatcher& operator=(const ReportCatcher&) = delete;
    ~ReportCatcher() { Release(); }

    // Restores stderr and passes on what was caught (unless told to drop it); true when anything
    // was caught.
    bool Release(bool passOn = true) {
        bool caught = false;
        if (mSaved >= 0) {
            std::fflush(stderr);
            ::dup2(mSaved, STDERR_FILENO);
            ::close(mSaved);
            mSaved = -1;
            std::rewind(mFile);
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), mFile)) > 0;) {
                if (passOn) std::fwrite(buffer, 1, n, stderr);
                caught = true;
            }
        }
        if (mFile) std::fclose(mFile);
        mFile = nullptr;
        return caught;
    }

private:
    std::FILE* mFile = nullptr;
    int mSaved = -1;
};

bool Mount(const std::string& folder) {
    if (MountedFolder() == folder && host::dvd::IsMounted()) return true;
    MountedFolder().clear();
    KedoFile::ClearPaths();
    if (!host::dvd::Mount(folder)) {
        std::fprintf(stderr, "Unable to read the disc folder '%s'\n", folder.c_str());
        return false;
    }
    MountedFolder() = folder;
    KedoFile::AddPath("/", false);
    return true;
}

// Mounts `folder` with its root as the one search path; `recursive` lets bare names reach the
// files of its subfolders.
bool MountForTool(const char* tool, const std::string& folder, bool recursive) {
    MountedFolder().clear();
    KedoFile::ClearPaths();
    if (!host::dvd::Mount(folder)) {
        std::fprintf(stderr, "%s: cannot read the disc folder %s\n", tool, folder.c_str());
        return false;
    }
    KedoFile::AddPath("/", recursive);
    return true;
}

} // namespace

void StartEngine() {
    ReportCatcher catcher;
    KedoStartup::InitEngine();
    // The heap is made, and its figures reported, on the first allocation.
    KedoFree(KedoMalloc(32));
    catcher.Release(false);
}

bool UseDisc(const std::string& folder) {
    return Mount(folder);
}

bool UseHostFile(const std::string& path, std::string& name) {
    // The real file, so that a link given on the command line still names a file of the disc
    // (the disc leaves links out).
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    if (error || !std::filesystem::is_regular_file(file, error)) {
        std::fprintf(stderr, "Unable to open file '%s'\n", path.c_str());
        return false;
    }
    name = file.filename().string();
    return Mount(file.parent_path().string());
}

bool UseDiscOrHostFile(const char* tool, const char* disc, const char* file, std::string& name) {
    if (disc) {
        name = file;
        return MountForTool(tool, disc, true);
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(file, error);
    if (error || !std::filesystem::is_regular_file(path, error)) {
        std::fprintf(stderr, "%s: no file %s\n", tool, file);
        return false;
    }
    name = path.filename().string();
    return MountForTool(tool, path.parent_path().string(), false);
}

bool ReadConfig(PTree& tree, const std::string& name, bool& reported) {
    // Messages of the tokenizer name the file through the name table.
    CalcStrCRC(name.c_str(), 0);
    ReportCatcher catcher;
    const bool read = tree.AddFile(name.c_str());
    reported = catcher.Release();
    if (!read) std::fprintf(stderr, "%s\n", tree.LastError());
    return read;
}

bool ParseDiscAndFile(int argc, char** argv, const char*& disc, const char*& file) {
    disc = nullptr;
    file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--disc") == 0) {
            if (++i >= argc || disc) return false;
            disc = argv[i];
        } else if (argv[i][0] == '-' || file) {
            return false;
        } else {
            file = argv[i];
        }
    }
    return file != nullptr;
}

} // namespace tooldisc
