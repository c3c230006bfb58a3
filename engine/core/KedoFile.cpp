// The engine's data-file reader: opening, the bare-name search paths, binary reads and cursor
// movement. The text scanning lives in KedoFileScan.cpp.
#include "engine/core/KedoFile.h"

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoTree.h"
#include "host/dvd/DVD.h"
#include "host/os/OS.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

namespace {

// Bare file name (lower-case CRC) to disc entry. The first file registered under a name keeps it.
class PathTree : public KedoVisTree<uint32_t, uint32_t> {
public:
    void DoNothing() override {}
};

PathTree& Paths() {
    static PathTree tree;
    return tree;
}

int DefaultRead(host::dvd::FileInfo* info, void* buffer, int32_t length, int32_t offset, int32_t priority) {
    return host::dvd::ReadPrio(info, buffer, length, offset, priority);
}

KedoFile::ReadHook readHook = DefaultRead;

std::string WithForwardSlashes(const char* name) {
    std::string copy(name);
    for (char& c : copy)
        if (c == '\\') c = '/';
    return copy;
}

// A bare name goes through the path tree; anything with a directory part is a disc path.
int32_t LookUp(const char* name) {
    const std::string copy = WithForwardSlashes(name);
    if (copy.find('/') == std::string::npos) {
        const auto* node = Paths().Find(CalcLowerCRC(copy.c_str(), 0));
        return node ? static_cast<int32_t>(node->GetValue()) : -1;
    }
    return host::dvd::ConvertPathToEntrynum(copy.c_str());
}

void AddPathInternal(int32_t dirEntry, bool recursive) {
    host::dvd::DirInfo dir;
    if (!host::dvd::FastOpenDir(dirEntry, &dir)) return;
    host::dvd::DirEntry item;
    while (host::dvd::ReadDir(&dir, &item)) {
        if (!item.isDir) {
            // Insert refuses a key already present: the earlier file keeps it.
            Paths().Insert(static_cast<uint32_t>(item.entry), CalcLowerCRC(item.name, 0));
        } else if (recursive && item.name && item.name[0] != '.') {
            AddPathInternal(item.entry, recursive);
        }
    }
    host::dvd::CloseDir(&dir);
}

bool EndsWithMsh(const std::string& name) {
    if (name.size() < 4) return false;
    const char* tail = name.c_str() + name.size() - 4;
    static const char kMsh[] = ".msh";
    for (int i = 0; i < 4; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kMsh[i]) return false;
    }
    return true;
}

// The disc entry a name opens, -1 when none. The platform's meshes are converted files of the
// same stem.
int32_t EntryFor(const char* name) {
    std::string wanted(name);
    if (EndsWithMsh(wanted)) wanted.replace(wanted.size() - 4, 4, ".gcm");
    const int32_t found = LookUp(wanted.c_str());
    return found >= 0 ? found : LookUp(name);
}

// Opens the entry for a whole-file read. The read covers whole 32-byte blocks; a file too large
// for that cannot be held.
bool OpenEntry(int32_t found, const char* name, host::dvd::FileInfo& info) {
    if (!host::dvd::FastOpen(found, &info)) return false;
    if (info.length > 0x7FFFFFE0u) {
        host::os::Report("KedoFile: \"%s\" is too large to read\n", name);
        host::dvd::Close(&info);
        return false;
    }
    return true;
}

// The buffer a file of `size` bytes is read into. An empty file still gets a block so that an
// open file always has data.
int32_t Rounded(int32_t size) {
    return size == 0 ? 32 : (size + 31) & ~31;
}

// Reads the open entry whole into `buffer` (Rounded(size) bytes) and closes it; false on a failed
// or short read.
bool ReadEntry(host::dvd::FileInfo& info, const char* name, uint8_t* buffer, int32_t size) {
    const int result = readHook(&info, buffer, Rounded(size), 0, 2);
    host::dvd::Close(&info);
    if (result < 0) return false;
    if (result < size) {
        // A short transfer would leave bytes of the buffer that were never written.
        host::os::Report("KedoFile: short read of \"%s\" (%d of %d bytes)\n", name, result, size);
        return false;
    }
    return true;
}

} // namespace

KedoFile::ReadHook KedoFile::SetReadHook(ReadHook hook) {
    ReadHook previous = readHook;
    readHook = hook ? hook : DefaultRead;
    return previous;
}

KedoFile::KedoFile(const char* name, const char* mode) {
    OpenFile(name, mode);
}

KedoFile::~KedoFile() {
    CloseFile();
}

void KedoFile::OpenFile(const char* name, const char* mode) {
    // Opening again must not leak the data of the file opened before.
    CloseFile();
    entry = -1;
    if (!name) return;
    if (mode && std::strchr(mode, 'w')) return;

    const int32_t found = EntryFor(name);
    if (found < 0) return;
    host::dvd::FileInfo info;
    if (!OpenEntry(found, name, info)) return;
    size = static_cast<int32_t>(info.length);
    const int32_t rounded = Rounded(size);
    data = static_cast<uint8_t*>(KedoMalloc(static_cast<unsigned int>(rounded)));
    cursor = 0;
    if (!data) {
        host::os::Report("KedoFile: no memory to read \"%s\"\n", name);
        size = 0;
        host::dvd::Close(&info);
        return;
    }
    if (!ReadEntry(info, name, data, size)) return; // the buffer stays until CloseFile
    entry = found;
}

KedoFile::Block::~Block() {
    ::operator delete[](bytes, std::align_val_t(32));
}

int32_t KedoFile::ReadWhole(const char* name, Block& block) {
    if (!name) return -1;
    const int32_t found = EntryFor(name);
    if (found < 0) return -1;
    host::dvd::FileInfo info;
    if (!OpenEntry(found, name, info)) return -1;
    const int32_t size = static_cast<int32_t>(info.length);
    const int32_t rounded = Rounded(size);
    if (block.capacity < rounded) {
        ::operator delete[](block.bytes, std::align_val_t(32));
        block.bytes = static_cast<uint8_t*>(::operator new[](size_t(rounded), std::align_val_t(32)));
        block.capacity = rounded;
    }
    return ReadEntry(info, name, block.bytes, size) ? size : -1;
}

bool KedoFile::ReadHead(const char* name, void* out, int32_t bytes) {
    if (!name || !out || bytes < 0 || bytes > 32) return false;
    const int32_t found = EntryFor(name);
    if (found < 0) return false;
    host::dvd::FileInfo info;
    if (!OpenEntry(found, name, info)) return false;
    if (int64_t{info.length} < bytes) {
        host::dvd::Close(&info);
        return false;
    }
    alignas(32) uint8_t block[32];
    if (!ReadEntry(info, name, block, bytes)) return false;
    std::memcpy(out, block, static_cast<size_t>(bytes));
    return true;
}

void KedoFile::CloseFile() {
    DropLines();
    if (!data) return;
    KedoFree(data);
    data = nullptr;
    size = 0;
    cursor = 0;
}

bool KedoFile::LoadBytesForTests(const void* bytes, int32_t length) {
    CloseFile();
    entry = -1;
    if (length < 0 || length > 0x7FFFFFE0) return false;
    const int32_t rounded = length == 0 ? 32 : (length + 31) & ~31;
    data = static_cast<uint8_t*>(KedoMalloc(static_cast<unsigned int>(rounded)));
    if (!data) return false;
    if (length > 0) std::memcpy(data, bytes, static_cast<size_t>(length));
    size = length;
    cursor = 0;
    entry = 0;
    return true;
}

void KedoFile::AddPath(const char* path, bool recursive) {
    if (!path) return;
    const std::string copy = WithForwardSlashes(path);
    const int32_t dirEntry = host::dvd::ConvertPathToEntrynum(copy.c_str());
    if (dirEntry < 0) {
        host::os::Report("Cannot add path \"%s\"\n", copy.c_str());
        return;
    }
    AddPathInternal(dirEntry, recursive);
}

void KedoFile::ClearPaths() {
    Paths().RemoveAll();
}

int KedoFile::FindCookie(const char* name) {
    return name ? LookUp(name) : -1;
}

// ---- Binary reads ---------------------------------------------------------------------------

int KedoFile::ReadSwapped(void* dst, int itemSize, int count, int unit) const {
    if (!dst || !data || itemSize <= 0 || count <= 0) return 0;
    const int64_t wanted = static_cast<int64_t>(itemSize) * count;
    const int64_t left = cursor < size ? size - cursor : 0;
    const int32_t n = static_cast<int32_t>(wanted < left ? wanted : left);
    if (n <= 0) return 0;
    const uint8_t* from = data + cursor;
    uint8_t* to = static_cast<uint8_t*>(dst);
    if (unit > 1 && n % unit == 0) {
        for (int32_t i = 0; i < n; i += unit)
            for (int b = 0; b < unit; ++b) to[i + b] = from[i + unit - 1 - b];
    } else {
        std::memmove(to, from, static_cast<size_t>(n));
    }
    cursor += n;
    return n / itemSize;
}

int KedoFile::Read32(void* dst, int itemSize, int count) const {
    return ReadSwapped(dst, itemSize, count, 4);
}

int KedoFile::Read16(void* dst, int itemSize, int count) const {
    return ReadSwapped(dst, itemSize, count, 2);
}

int KedoFile::Read8(void* dst, int itemSize, int count) const {
    return ReadSwapped(dst, itemSize, count, 1);
}

// ---- Cursor ---------------------------------------------------------------------------------

bool KedoFile::HasData(const char* operation) const {
    if (data) return true;
    host::os::Report("KedoFile::%s not supported on this platform!\n", operation);
    return false;
}

int KedoFile::Getc() const {
    if (!HasData("Getc")) return -1;
    if (cursor >= size) return -1;
    // Unsigned, so that a 0xFF byte is data and not the end.
    return data[cursor++];
}

void KedoFile::UnGetc() const {
    if (!HasData("UnGetc")) return;
    if (cursor > 0) --cursor;
}

int KedoFile::Size() const {
    return HasData("Size") ? size : 0;
}

int KedoFile::Tell() const {
    return HasData("Tell") ? cursor : 0;
}

int KedoFile::SeekCur(int delta) const {
    if (!HasData("Seek")) return 0;
    int64_t to = static_cast<int64_t>(cursor) + delta;
    if (to < 0) to = 0;
    if (to > INT32_MAX) to = INT32_MAX;
    cursor = static_cast<int32_t>(to);
    return cursor;
}

void KedoFile::Rewind() const {
    if (HasData("Rewind")) cursor = 0;
}

// ---- Unsupported on a read-only disc --------------------------------------------------------

int KedoFile::Flush() {
    host::os::Report("KedoFile::Flush not supported on this platform!\n");
    return 0;
}

int KedoFile::Print(const char*, ...) {
    host::os::Report("KedoFile::Print not supported on this platform!\n");
    return 0;
}

void KedoFile::BeginBatch(const char*) {}
void KedoFile::EndBatch() {}
void KedoFile::BatchOdf() {}
void KedoFile::SetCache(bool) {}

// ---- Path splitting -------------------------------------------------------------------------

namespace {

void CopyRange(char* out, const char* from, const char* to) {
    if (!out) return;
    const size_t n = static_cast<size_t>(to - from);
    std::memcpy(out, from, n);
    out[n] = '\0';
}

} // namespace

void SplitPath(const char* path, char* drive, char* dir, char* name, char* ext) {
    if (!path) path = "";
    const char* end = path + std::strlen(path);
    const char* colon = std::strrchr(path, ':');
    const char* dirStart = colon ? colon + 1 : path;
    const char* slash = std::strrchr(dirStart, '\\');
    if (!slash) slash = std::strrchr(dirStart, '/');
    const char* nameStart = slash ? slash + 1 : dirStart;
    const char* dot = std::strrchr(nameStart, '.');
    const char* nameEnd = dot ? dot : end;
    CopyRange(drive, path, dirStart);
    CopyRange(dir, dirStart, nameStart);
    CopyRange(name, nameStart, nameEnd);
    CopyRange(ext, nameEnd, end);
}
