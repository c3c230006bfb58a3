// Whole-file reads and writes over POSIX calls, which report folders, permissions and full disks
// through errno rather than by throwing.
#include "host/os/HostFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace host::os {

// Opens first and then checks the open descriptor with fstat, so the type test applies to the very
// file that will be read. After the open, each return closes the descriptor, and bytes holds data
// only on success.
bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            error = "\"" + path + "\" does not exist";
        else
            error = "cannot read \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = "cannot read \"" + path + "\": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Opening a folder read-only succeeds on POSIX systems, so a folder has to be caught here by
    // its type and not by a failed open.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        error = S_ISDIR(info.st_mode) ? "\"" + path + "\" is a folder, not a file"
                                      : "\"" + path + "\" is not a regular file";
        return false;
    }
    // The size is only a hint to save reallocations. The loop below reads until read returns 0, so
    // a file that grows meanwhile is still taken to its end.
    bytes.reserve(size_t(info.st_size));
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A signal that arrives before any byte was read is no failure; the same read is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read \"" + path + "\": " + std::strerror(errno);
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return true;
}

bool HostFileWriter::Open(const std::string& path, std::string& error) {
    Discard();
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        error = "cannot write \"" + path + "\": it is a folder";
        return false;
    }
    mPath = path;
    // An empty mTemporary marks a straight write: Commit then skips the sync and the rename, and
    // neither Commit nor Discard has a file to unlink.
    if (exists && !S_ISREG(info.st_mode)) {
        mTemporary.clear();
        mFile = std::fopen(path.c_str(), "wb");
    } else {
        // The process id keeps two writers of one destination apart; O_EXCL never reuses a file
        // someone else made.
        mTemporary = path + "." + std::to_string(::getpid()) + ".tmp";
        const int fd = ::open(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        mFile = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (fd >= 0 && !mFile) ::close(fd);
        if (!mFile && fd >= 0) ::unlink(mTemporary.c_str());
    }
    if (!mFile) {
        error = "cannot write \"" + path + "\": " + std::strerror(errno);
        mTemporary.clear();
        return false;
    }
    return true;
}

bool HostFileWriter::Commit(std::string& error) {
    if (!mFile) {
        error = "cannot write \"" + mPath + "\": it is not open";
        return false;
    }
    // ferror remembers a write that failed earlier through File(), even when this last flush has
    // nothing left to do.
    bool ok = std::fflush(mFile) == 0 && !std::ferror(mFile);
    int reason = ok ? 0 : errno;
    // A device or a pipe has nothing to sync.
    if (ok && !mTemporary.empty() && ::fsync(::fileno(mFile)) != 0) {
        ok = false;
        reason = errno;
    }
    // The close runs even after a failure, since it frees the stream; testing ok second keeps the
    // first reason.
    if (std::fclose(mFile) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    mFile = nullptr;
    // Only a synced and closed file is renamed, so the old destination stays until the new bytes
    // are complete.
    if (ok && !mTemporary.empty() && std::rename(mTemporary.c_str(), mPath.c_str()) != 0) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        error = "cannot write \"" + mPath + "\": " + (reason ? std::strerror(reason) : "write error");
        if (!mTemporary.empty()) ::unlink(mTemporary.c_str());
    }
    // With both members reset, the destructor's Discard finds nothing to close or unlink.
    mTemporary.clear();
    return ok;
}

void HostFileWriter::Discard() {
    if (mFile) std::fclose(mFile);
    mFile = nullptr;
    if (!mTemporary.empty()) ::unlink(mTemporary.c_str());
    mTemporary.clear();
}

bool WriteHostFile(const std::string& path, const void* data, std::size_t size, std::string& error) {
    HostFileWriter writer;
    if (!writer.Open(path, error)) return false;
    if (size > 0 && std::fwrite(data, 1, size, writer.File()) != size) {
        // Saved before Discard, whose own calls may change errno.
        const int reason = errno;
        writer.Discard();
        error = "cannot write \"" + path + "\": " + std::strerror(reason);
        return false;
    }
    return writer.Commit(error);
}

} // namespace host::os
