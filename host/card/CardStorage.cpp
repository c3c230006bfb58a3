// The memory card's host files, each replaced atomically.
#include "host/card/CardStorage.h"

#include "host/os/HostFile.h"
#include "host/os/OS.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace host::card {
namespace {

namespace fs = std::filesystem;

// Called once, partway through the next WriteFileAtomic, and then cleared.
void (*gTornWriteHook)() = nullptr;
std::size_t gTornCutAt = kCutAtHalf;

// Slot 7 with "sta" becomes "0007.sta" in the folder. The buffer holds any 32-bit number with a
// three-letter extension.
std::string EntryPath(const std::string& folder, int32_t fileNo, const char* ext) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.%s", int(fileNo), ext);
    return folder + "/" + name;
}

// A write may take only part of the bytes, so the loop goes on from where it stopped. An
// interrupted call is retried; a return of zero counts as failure, as otherwise the loop might
// never end.
bool WriteAll(int fd, const uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

// A rename or removal is durable only once the folder itself is synced. This is best effort:
// failures are not passed on.
void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void SetStorageTornWriteHook(void (*hook)(), std::size_t cutAt) {
    gTornWriteHook = hook;
    gTornCutAt = cutAt;
}

// The file must already exist, as it is neither created nor truncated. Writing starts at its
// beginning, and a failure partway leaves new bytes followed by old ones, unlike WriteFileAtomic.
bool StoreDataInPlace(const std::string& folder, int32_t fileNo, const uint8_t* bytes, std::size_t size,
                      std::string& error) {
    std::string path = EntryPath(folder, fileNo, "dat");
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes, size) && ::fsync(fd) == 0;
    // Saved before the close, which may change errno.
    int savedErrno = errno;
    ::close(fd);
    if (!ok) error = "cannot write " + path + ": " + std::strerror(savedErrno);
    return ok;
}

// Writes the bytes to a ".new" file beside the target, syncs it and renames it over the target.
// The sync must come before the rename, or a crash could leave the final name on incomplete data.
bool WriteFileAtomic(const std::string& path, const uint8_t* bytes, std::size_t size, std::string& error) {
    std::string temp = path + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    // The write is always split in two, hook or not. For 68 bytes the first part is 34 by default;
    // a cut of 100 is limited to 68, leaving nothing for the second part.
    std::size_t half = gTornWriteHook && gTornCutAt != kCutAtHalf ? std::min(gTornCutAt, size) : size / 2;
    bool ok = WriteAll(fd, bytes, half);
    if (ok && gTornWriteHook) {
        void (*hook)() = gTornWriteHook;
        // Cleared before the call, so a hook that itself writes a file through here does not run
        // again.
        gTornWriteHook = nullptr;
        hook();
    }
    ok = ok && WriteAll(fd, bytes + half, size - half) && ::fsync(fd) == 0;
    int savedErrno = errno;
    ::close(fd);
    // The rename is tried only if all bytes were written and synced. When it is the rename that
    // fails, its errno replaces the saved one before the unlink can change it.
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        if (ok) savedErrno = errno;
        error = "cannot write " + path + ": " + std::strerror(savedErrno);
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(fs::path(path).parent_path().string());
    return true;
}

// Only a missing or bad header makes the load fail. A file that cannot be used is reported and
// marked damaged, and the rest still load.
bool LoadCard(const std::string& folder, CardImage& image, std::string& error) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!os::ReadHostFile(folder + "/card.bin", bytes, why)) {
        error = "no card header in " + folder + ": " + why;
        return false;
    }
    CardHeader header;
    if (!DecodeHeader(bytes.data(), bytes.size(), header, error)) {
        error = folder + "/card.bin: " + error;
        return false;
    }
    image = CardImage(header);
    // The bytes open to files, for example 251 * 8192 = 2056192. This is the most a single record
    // may claim.
    uint32_t capacity = uint32_t(image.UserBlocks()) * header.sectorSize;
    for (int32_t i = 0; i < kDirectoryEntries; ++i) {
        std::string statPath = EntryPath(folder, i, "sta");
        std::error_code ec;
        if (!fs::exists(statPath, ec)) continue; // a data file alone is a creation cut short
        CardEntry& entry = image.Entry(i);
        why.clear();
        std::vector<uint8_t> record;
        Stat stat;
        std::vector<uint8_t> data;
        std::string readError;
        // The first step to fail ends the chain. An empty reason is what marks success below, so
        // each failure must leave some text in it; DecodeStatusRecord writes its own, hence the
        // empty branch.
        if (!os::ReadHostFile(statPath, record, readError)) {
            why = readError;
        } else if (!DecodeStatusRecord(record.data(), record.size(), header.sectorSize, capacity, stat,
                                       why)) {
        } else if (!os::ReadHostFile(EntryPath(folder, i, "dat"), data, readError)) {
            why = "its data file cannot be read: " + readError;
        } else if (data.size() != stat.length) {
            why = "its data file has " + std::to_string(data.size()) + " bytes, the record says " +
                  std::to_string(stat.length);
        }
        if (why.empty()) {
            entry.state = CardEntry::State::Used;
            entry.stat = stat;
            entry.data = std::move(data);
        } else {
            os::Report("card: %s: file %d is damaged: %s; it is left as it is\n", folder.c_str(), int(i),
                       why.c_str());
            entry.state = CardEntry::State::Damaged;
            std::error_code sizeError;
            auto dataSize = fs::file_size(EntryPath(folder, i, "dat"), sizeError);
            // With no readable data file nothing is reserved but the slot. The cap at the card's
            // capacity also makes the size fit in 32 bits.
            entry.reservedBytes = sizeError ? 0 : uint32_t(std::min<uintmax_t>(dataSize, capacity));
        }
    }
    return true;
}

// Must not run while WriteFileAtomic is at work in the folder, since it would delete the temporary
// file before the rename. A file that cannot be removed is reported and the walk goes on.
void RemoveStrayNewFiles(const std::string& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".new" || !it->is_regular_file(ec)) continue;
        if (::unlink(path.c_str()) != 0)
            os::Report("card: cannot remove %s: %s\n", path.c_str(), std::strerror(errno));
    }
}

// Old entries go first and the new header is written last. An error from creating the folder is
// not tested here; a folder that is still missing makes the header write fail.
bool StoreFormatted(const std::string& folder, const CardImage& image, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (int32_t i = 0; i < kDirectoryEntries; ++i)
        if (!RemoveEntry(folder, i, error)) return false;
    std::vector<uint8_t> header = EncodeHeader(image.Header());
    return WriteFileAtomic(folder + "/card.bin", header.data(), header.size(), error);
}

// For a new file this must come before StoreStatus: LoadCard ignores data without a record, but
// takes a record without data as damage.
bool StoreData(const std::string& folder, int32_t fileNo, const std::vector<uint8_t>& data,
               std::string& error) {
    return WriteFileAtomic(EntryPath(folder, fileNo, "dat"), data.data(), data.size(), error);
}

bool StoreStatus(const std::string& folder, int32_t fileNo, const CardImage& image, std::string& error) {
    std::vector<uint8_t> record = EncodeStatusRecord(image.Entry(fileNo).stat);
    return WriteFileAtomic(EntryPath(folder, fileNo, "sta"), record.data(), record.size(), error);
}

bool RemoveEntry(const std::string& folder, int32_t fileNo, std::string& error) {
    // The record goes first, so a stop between the two leaves only a data file, which LoadCard
    // skips. A file that is already gone is no error, so an empty slot can be removed too.
    for (const char* ext : {"sta", "dat"}) {
        std::string path = EntryPath(folder, fileNo, ext);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            error = "cannot remove " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    SyncFolder(folder);
    return true;
}

} // namespace host::card
