// The disc drive over a host folder: the numbered file table, directory walks and the queue of
// prioritised reads, which complete at poll points through the interrupt dispatcher.
//
// Invariants of the file table: entries are in disc order; a folder's subtree occupies the
// entries (folder, next), so walking a folder is a scan of that range, stepping over subfolders
// by their next. The state is made on first use and never destroyed, like the OS's.
#include "host/dvd/DVD.h"

#include "host/os/OS.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

namespace host::dvd {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxNameBytes = 255;
constexpr const char* kDiscIdName = ".disc-id";
constexpr const char* kDefaultGameCode = "KEDO";
constexpr const char* kDefaultMakerCode = "01";

struct Entry {
    std::string name;
    std::string hostPath;       // files of a folder disc
    std::vector<uint8_t> bytes; // files of a memory disc
    bool isDir = false;
    int32_t parent = 0;
    int32_t next = 0; // folders: the first entry past the subtree
    uint32_t length = 0;
    uint32_t startAddr = 0;
};

struct Request {
    uint64_t id = 0;
    FileInfo* info = nullptr; // null once the file was closed under it
    int32_t entry = -1;
    void* buffer = nullptr;
    int32_t length = 0;
    int32_t offset = 0;
    int32_t priority = 0;
    Callback callback = nullptr;
    int32_t result = 0; // once performed
    int32_t finalState = kStateEnd;
};

struct DiscState {
    bool mounted = false;
    bool inMemory = false; // mounted by MountMemory
    std::vector<Entry> entries;
    int32_t files = 0;
    int32_t folders = 0;
    char gameCode[5] = {'K', 'E', 'D', 'O', 0};
    char makerCode[3] = {'0', '1', 0};
    std::vector<Request> queued; // in the order started
    std::vector<Request> posted; // performed; completion waiting for the dispatcher
    int32_t injected = kStateEnd;
    // The host file of the entry read last, kept open while that entry is open: a reader that
    // takes a file in small windows opens it once, not once a window.
    int32_t heldEntry = -1;
    int heldFd = -1;
};

DiscState& S() {
    alignas(DiscState) static unsigned char storage[sizeof(DiscState)];
    static DiscState* state = new (storage) DiscState();
    return *state;
}

// Request ids are never reused, not even across ResetForTests, so a completion posted before a
// reset can never be taken for a later request.
uint64_t gNextRequestId = 1;

char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool FoldEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

// Case-insensitive order made total by the exact bytes, so that "a" and "A" (both possible on a
// case-sensitive host) always come out in the same order.
bool DiscOrder(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(Fold(a[i]));
        auto y = static_cast<unsigned char>(Fold(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

bool ValidEntry(int32_t entry) {
    DiscState& s = S();
    return s.mounted && entry >= 0 && static_cast<size_t>(entry) < s.entries.size();
}

bool IsFile(int32_t entry) {
    return ValidEntry(entry) && !S().entries[static_cast<size_t>(entry)].isDir;
}

// One entry of a folder before it is numbered: a host file or folder (with every layer that holds
// it), or a file or folder of a memory disc.
struct Child {
    std::string name;
    std::vector<fs::path> hostPaths; // a file: the one that counts; a folder: every layer
    bool isDir = false;
    uint64_t size = 0;
    std::vector<uint8_t> bytes; // a memory file
    std::vector<Child> inner;   // a memory folder's entries
};

// Adds the entries of one host folder to the children; a later layer's file replaces an earlier
// layer's file of the same name (any case), and folders of one name merge.
void Layer(const fs::path& dir, bool root, std::vector<Child>& children) {
    const size_t fromEarlierLayers = children.size();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (root && name == kDiscIdName) continue;
        std::error_code sec;
        fs::file_status st = it->symlink_status(sec);
        if (sec || fs::is_symlink(st)) continue; // a link could lead off the disc
        if (name.size() > kMaxNameBytes) {
            os::Report("DVD: '%s' left off the disc: its name is longer than %zu bytes\n", it->path().c_str(),
                       kMaxNameBytes);
            continue;
        }
        Child c{std::move(name), {it->path()}, fs::is_directory(st), 0, {}, {}};
        if (!c.isDir) {
            if (!fs::is_regular_file(st)) continue;
            c.size = it->file_size(sec);
            if (sec || c.size > UINT32_MAX) {
                os::Report("DVD: '%s' left off the disc: its size cannot be read or is 4 GiB or more\n",
                           it->path().c_str());
                continue;
            }
        }
        // Within one folder two names may differ in case only; across layers they are one entry.
        const auto earlier = children.begin() + std::ptrdiff_t(fromEarlierLayers);
        auto same =
            std::find_if(children.begin(), earlier, [&](const Child& o) { return SameName(o.name, c.name); });
        if (same == earlier) {
            children.push_back(std::move(c));
        } else if (same->isDir != c.isDir) {
            os::Report("DVD: '%s' left off the disc: a %s of that name is there already\n",
                       it->path().c_str(), same->isDir ? "folder" : "file");
        } else if (c.isDir) {
            same->hostPaths.push_back(c.hostPaths[0]);
        } else {
            *same = std::move(c);
        }
    }
    if (ec) os::Report("DVD: cannot read folder '%s'; it stays empty\n", dir.c_str());
}

std::vector<Child> HostChildren(const std::vector<fs::path>& layers, bool root) {
    std::vector<Child> children;
    for (const fs::path& dir : layers) Layer(dir, root, children);
    return children;
}

// Places a memory file at its path among the root's children, making its folders. Names are kept
// apart by their exact bytes, as in one host folder; a path given again replaces the file given
// before. False, with a report, for a path that cannot name a file of the disc.
bool PlaceMemoryFile(std::vector<Child>& root, MemoryFile& file) {
    std::vector<Child>* folder = &root;
    std::string_view rest(file.path);
    auto refuse = [&](const char* why) {
        os::Report("DVD: memory file '%s' refused: %s\n", file.path.c_str(), why);
        return false;
    };
    if (file.bytes.size() > UINT32_MAX) return refuse("it is 4 GiB or more");
    if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    for (;;) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return refuse("a part of its path is empty, '.' or '..'");
        if (part.size() > kMaxNameBytes) return refuse("a name in its path is longer than 255 bytes");
        const bool last = slash == std::string_view::npos;
        auto same =
            std::find_if(folder->begin(), folder->end(), [&](const Child& o) { return o.name == part; });
        if (same != folder->end() && same->isDir == last) return refuse("a file and a folder share a name");
        if (last) {
            Child c{std::string(part), {}, false, file.bytes.size(), std::move(file.bytes), {}};
            if (same != folder->end())
                *same = std::move(c);
            else
                folder->push_back(std::move(c));
            return true;
        }
        if (same == folder->end()) {
            folder->push_back(Child{std::string(part), {}, true, 0, {}, {}});
            same = folder->end() - 1;
        }
        folder = &same->inner;
        rest.remove_prefix(slash + 1);
    }
}

// Numbers the children of one folder into the table, depth first in disc order.
struct Numbering {
    DiscState& s;
    uint64_t discPos = 0;

    void Folder(std::vector<Child> children, int32_t self) {
        std::sort(children.begin(), children.end(),
                  [](const Child& a, const Child& b) { return DiscOrder(a.name, b.name); });
        for (Child& c : children) {
            auto index = static_cast<int32_t>(s.entries.size());
            Entry e;
            if (!c.hostPaths.empty()) e.hostPath = c.hostPaths.back().string();
            e.bytes = std::move(c.bytes);
            e.name = std::move(c.name);
            e.isDir = c.isDir;
            e.parent = self;
            e.next = index + 1;
            if (!c.isDir) {
                e.length = static_cast<uint32_t>(c.size);
                e.startAddr = static_cast<uint32_t>(discPos);
                discPos += (c.size + 31) / 32 * 32;
                ++s.files;
            } else {
                ++s.folders;
            }
            s.entries.push_back(std::move(e));
            if (c.isDir) {
                Folder(c.hostPaths.empty() ? std::move(c.inner) : HostChildren(c.hostPaths, false), index);
                s.entries[static_cast<size_t>(index)].next = static_cast<int32_t>(s.entries.size());
            }
        }
    }
};

// Lays the files out again one after the other in disc order, as a mount would, after a file's
// length changed.
void PlaceFilesOnDisc(DiscState& s) {
    uint64_t discPos = 0;
    for (Entry& e : s.entries) {
        if (e.isDir) continue;
        e.startAddr = static_cast<uint32_t>(discPos);
        discPos += (uint64_t{e.length} + 31) / 32 * 32;
    }
}

// The identification file: the game code on its first line, the maker code on its second.
void ReadDiscId(DiscState& s, const fs::path& folder) {
    std::ifstream in(folder / kDiscIdName);
    if (!in) return;
    auto field = [&](char* out, size_t want, const char* what) {
        std::string line;
        std::getline(in, line);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        bool ok = line.size() == want &&
                  std::all_of(line.begin(), line.end(), [](char c) { return c > ' ' && c < 0x7F; });
        if (!ok) {
            os::Report("DVD: %s of the disc id is not %zu printable characters; using '%s'\n", what, want,
                       out);
            return;
        }
        std::memcpy(out, line.data(), want);
        out[want] = 0;
    };
    field(s.gameCode, 4, "game code");
    field(s.makerCode, 2, "maker code");
}

// Queues the completion of a performed (or failed) request for the dispatcher.
void Complete(void* context);

void Finish(Request req, int32_t result, int32_t finalState) {
    req.result = result;
    req.finalState = finalState;
    uint64_t id = req.id;
    S().posted.push_back(req);
    os::PostInterrupt(Complete, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
}

void Complete(void* context) {
    auto id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(context));
    auto& posted = S().posted;
    auto it = std::find_if(posted.begin(), posted.end(), [&](const Request& r) { return r.id == id; });
    if (it == posted.end()) return; // reset away
    Request req = *it;
    posted.erase(it);
    if (!req.info) return; // closed under it
    req.info->state = req.finalState;
    req.info->transferred = req.result >= 0 ? req.result : 0;
    if (req.callback) req.callback(req.result, req.info);
}

// Lowest priority number first; first started among equals.
std::vector<Request>::iterator NextRequest(std::vector<Request>& queued) {
    return std::min_element(queued.begin(), queued.end(), [](const Request& a, const Request& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.id < b.id;
    });
}

void DropHeldFile(DiscState& s) {
    if (s.heldFd >= 0) ::close(s.heldFd);
    s.heldFd = -1;
    s.heldEntry = -1;
}

// Reads `want` bytes at `offset` of an entry's host file into out (fewer where the file has become
// shorter); false, with a report, when it fails.
bool ReadHostFile(DiscState& s, int32_t entry, int32_t offset, unsigned char* out, size_t want, size_t& got) {
    const Entry& e = s.entries[static_cast<size_t>(entry)];
    if (s.heldEntry != entry) {
        DropHeldFile(s);
        s.heldFd = ::open(e.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (s.heldFd < 0) {
            os::Report("DVD: cannot open '%s'\n", e.hostPath.c_str());
            return false;
        }
        s.heldEntry = entry;
    }
    got = 0;
    while (got < want) {
        const ssize_t n = ::pread(s.heldFd, out + got, want - got, off_t(offset) + off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            os::Report("DVD: cannot read '%s' at %d\n", e.hostPath.c_str(), offset);
            DropHeldFile(s);
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    return true;
}

int32_t Perform(const Request& req) {
    DiscState& s = S();
    const Entry& e = s.entries[static_cast<size_t>(req.entry)];
    auto* out = static_cast<unsigned char*>(req.buffer);
    // The length seen at mount is the file's length on the disc; beyond it, zeros.
    int64_t avail = std::max<int64_t>(0, int64_t{e.length} - req.offset);
    auto want = static_cast<size_t>(std::min<int64_t>(req.length, avail));
    size_t got = 0;
    if (s.inMemory) {
        if (want > 0) std::memcpy(out, e.bytes.data() + req.offset, want);
        got = want;
    } else if (!ReadHostFile(s, req.entry, req.offset, out, want, got)) {
        return kResultFatalError;
    }
    std::memset(out + got, 0, static_cast<size_t>(req.length) - got);
    return req.length;
}

bool WaitState(int32_t state) {
    return state != kStateEnd && state != kStateRetry && state != kStateFatalError;
}

// The drive's work at a poll point: one read completes, or, while an error that fails reads is
// injected, every queued read fails.
void Advance() {
    DiscState& s = S();
    if (s.queued.empty()) return;
    if (s.injected == kStateRetry || s.injected == kStateFatalError) {
        while (!s.queued.empty()) {
            auto it = NextRequest(s.queued);
            Request req = *it;
            s.queued.erase(it);
            Finish(req, kResultFatalError, s.injected);
        }
        return;
    }
    if (WaitState(s.injected)) return;
    auto it = NextRequest(s.queued);
    Request req = *it;
    s.queued.erase(it);
    int32_t result = Perform(req);
    Finish(req, result, result >= 0 ? kStateEnd : kStateFatalError);
}

bool Queued(const FileInfo* info) {
    const auto& q = S().queued;
    return std::any_of(q.begin(), q.end(), [&](const Request& r) { return r.info == info; });
}

bool Pending(const FileInfo* info) {
    const auto& p = S().posted;
    return Queued(info) || std::any_of(p.begin(), p.end(), [&](const Request& r) { return r.info == info; });
}

void FailQueued(DiscState& s) {
    while (!s.queued.empty()) {
        auto it = NextRequest(s.queued);
        Request req = *it;
        s.queued.erase(it);
        Finish(req, kResultFatalError, kStateFatalError);
    }
}

} // namespace

// ---- Start-up and the disc folder -------------------------------------------------------------

void Init() {
    S();
    os::AddPollSource(Advance);
}

bool Mount(const std::string& folder, const std::string& overlay) {
    Unmount();
    DiscState& s = S();
    std::error_code ec;
    fs::path root(folder);
    if (folder.empty() || !fs::is_directory(root, ec)) return false;
    fs::directory_iterator probe(root, ec);
    if (ec) return false;

    s.entries.push_back(Entry{});
    s.entries[0].hostPath = root.string();
    s.entries[0].isDir = true;
    std::vector<fs::path> layers{root};
    if (!overlay.empty() && fs::is_directory(overlay, ec)) layers.emplace_back(overlay);
    Numbering{s}.Folder(HostChildren(layers, true), 0);
    s.entries[0].next = static_cast<int32_t>(s.entries.size());
    ReadDiscId(s, root);
    s.mounted = true;
    return true;
}

bool MountMemory(std::vector<MemoryFile> files) {
    Unmount();
    std::vector<Child> children;
    for (MemoryFile& file : files) {
        if (!PlaceMemoryFile(children, file)) return false;
    }
    DiscState& s = S();
    s.entries.push_back(Entry{});
    s.entries[0].isDir = true;
    Numbering{s}.Folder(std::move(children), 0);
    s.entries[0].next = static_cast<int32_t>(s.entries.size());
    s.inMemory = true;
    s.mounted = true;
    return true;
}

bool SetMemoryFile(const char* path, const void* bytes, size_t size) {
    DiscState& s = S();
    const int32_t entry = ConvertPathToEntrynum(path);
    if (!s.inMemory || !IsFile(entry) || size > UINT32_MAX || (size > 0 && !bytes)) return false;
    Entry& e = s.entries[static_cast<size_t>(entry)];
    // Copied with memcpy into the buffer the file had: files of fuzz inputs are replaced for
    // every input, and a sanitiser's memmove is a byte loop.
    e.bytes.resize(size);
    if (size > 0) std::memcpy(e.bytes.data(), bytes, size);
    if (e.length != size) {
        e.length = static_cast<uint32_t>(size);
        PlaceFilesOnDisc(s);
    }
    return true;
}

void Unmount() {
    DiscState& s = S();
    FailQueued(s);
    DropHeldFile(s);
    s.mounted = false;
    s.inMemory = false;
    s.entries.clear();
    s.files = 0;
    s.folders = 0;
    std::memcpy(s.gameCode, kDefaultGameCode, 5);
    std::memcpy(s.makerCode, kDefaultMakerCode, 3);
}

bool IsMounted() {
    return S().mounted;
}
int32_t FileCount() {
    return S().files;
}
int32_t FolderCount() {
    return S().folders;
}
const char* GameCode() {
    return S().gameCode;
}
const char* MakerCode() {
    return S().makerCode;
}

// ---- File system --------------------------------------------------------------------------------

int32_t ConvertPathToEntrynum(const char* path) {
    DiscState& s = S();
    if (!path || !s.mounted) return -1;
    int32_t cur = 0;
    std::string_view rest(path);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty()) continue;
        const Entry& dir = s.entries[static_cast<size_t>(cur)];
        if (!dir.isDir) return -1;
        if (part == ".") continue;
        if (part == "..") {
            cur = dir.parent;
            continue;
        }
        int32_t found = -1;
        for (int32_t i = cur + 1; i < dir.next; i = s.entries[static_cast<size_t>(i)].next) {
            if (FoldEqual(s.entries[static_cast<size_t>(i)].name, part)) {
                found = i;
                break;
            }
        }
        if (found < 0) return -1;
        cur = found;
    }
    return cur;
}

bool FastOpen(int32_t entry, FileInfo* info) {
    if (!info || !IsFile(entry)) return false;
    const Entry& e = S().entries[static_cast<size_t>(entry)];
    info->entry = entry;
    info->startAddr = e.startAddr;
    info->length = e.length;
    info->state = kStateEnd;
    info->transferred = 0;
    info->callback = nullptr;
    return true;
}

bool Open(const char* path, FileInfo* info) {
    return FastOpen(ConvertPathToEntrynum(path), info);
}

bool Close(FileInfo* info) {
    if (!info || info->entry < 0) return false;
    DiscState& s = S();
    std::erase_if(s.queued, [&](const Request& r) { return r.info == info; });
    for (Request& r : s.posted) {
        if (r.info == info) r.info = nullptr;
    }
    if (info->entry == s.heldEntry) DropHeldFile(s);
    info->entry = -1;
    info->state = kStateEnd;
    return true;
}

bool FastOpenDir(int32_t entry, DirInfo* dir) {
    if (!dir || !ValidEntry(entry)) return false;
    const Entry& e = S().entries[static_cast<size_t>(entry)];
    if (!e.isDir) return false;
    dir->entry = entry;
    dir->location = entry + 1;
    dir->next = e.next;
    return true;
}

bool OpenDir(const char* path, DirInfo* dir) {
    return FastOpenDir(ConvertPathToEntrynum(path), dir);
}

bool ReadDir(DirInfo* dir, DirEntry* out) {
    DiscState& s = S();
    if (!dir || !out || !s.mounted) return false;
    auto size = static_cast<int32_t>(s.entries.size());
    // The DirInfo is the caller's memory: trust none of it.
    if (dir->location <= 0 || dir->location >= dir->next || dir->next > size) return false;
    const Entry& e = s.entries[static_cast<size_t>(dir->location)];
    out->entry = dir->location;
    out->isDir = e.isDir;
    out->name = e.name.c_str();
    dir->location = e.isDir ? e.next : dir->location + 1;
    return true;
}

bool CloseDir(DirInfo* dir) {
    if (!dir) return false;
    *dir = DirInfo{};
    return true;
}

bool IsDirectory(int32_t entry) {
    return ValidEntry(entry) && S().entries[static_cast<size_t>(entry)].isDir;
}

const char* EntryName(int32_t entry) {
    return ValidEntry(entry) ? S().entries[static_cast<size_t>(entry)].name.c_str() : nullptr;
}

// ---- Reads --------------------------------------------------------------------------------------

bool ReadAsyncPrio(FileInfo* info, void* buffer, int32_t length, int32_t offset, Callback callback,
                   int32_t priority) {
    const char* why = nullptr;
    if (!info) {
        why = "no file";
    } else if (!S().mounted) {
        why = "no disc";
    } else if (!IsFile(info->entry)) {
        why = "the file is not open";
    } else if (Pending(info)) {
        why = "the file already has a read under way";
    } else if (!buffer) {
        why = "no buffer";
    } else if (length < 0 || length % 32 != 0) {
        why = "the length is not a non-negative multiple of 32";
    } else if (offset < 0 || offset % 4 != 0) {
        why = "the offset is not a non-negative multiple of 4";
    } else if (priority < 0 || priority > 3) {
        why = "the priority is not 0 to 3";
    }
    if (why) {
        os::Report("DVD: read of %d bytes at %d refused: %s\n", length, offset, why);
        return false;
    }
    os::AddPollSource(Advance);
    Request req;
    req.id = gNextRequestId++;
    req.info = info;
    req.entry = info->entry;
    req.buffer = buffer;
    req.length = length;
    req.offset = offset;
    req.priority = priority;
    req.callback = callback;
    info->callback = callback;
    info->state = kStateBusy;
    info->transferred = 0;
    S().queued.push_back(req);
    return true;
}

int32_t ReadPrio(FileInfo* info, void* buffer, int32_t length, int32_t offset, int32_t priority) {
    if (os::InterruptMaskLevel() > 0) {
        os::Report("DVD: blocking read refused: interrupts are masked, it could never finish\n");
        return kResultFatalError;
    }
    if (!ReadAsyncPrio(info, buffer, length, offset, nullptr, priority)) return kResultFatalError;
    while (Pending(info)) os::PollInterrupts();
    return info->state == kStateEnd ? info->transferred : kResultFatalError;
}

int32_t GetCommandBlockStatus(const FileInfo* info) {
    os::PollInterrupts();
    if (!info) return kStateFatalError;
    DiscState& s = S();
    if (Queued(info) && s.injected != kStateEnd) return s.injected;
    if (Pending(info)) return kStateBusy;
    return info->state;
}

int32_t GetFileInfoStatus(const FileInfo* info) {
    return GetCommandBlockStatus(info);
}

int32_t GetDriveStatus() {
    os::PollInterrupts();
    DiscState& s = S();
    if (s.injected != kStateEnd) return s.injected;
    return s.queued.empty() && s.posted.empty() ? kStateEnd : kStateBusy;
}

bool Cancel(FileInfo* info) {
    DiscState& s = S();
    auto it =
        std::find_if(s.queued.begin(), s.queued.end(), [&](const Request& r) { return r.info == info; });
    if (it != s.queued.end()) {
        Request req = *it;
        s.queued.erase(it);
        Finish(req, kResultCanceled, kStateCanceled);
        return true;
    }
    return !Pending(info);
}

// ---- Faults -------------------------------------------------------------------------------------

void InjectDriveState(int32_t state) {
    S().injected = state;
}

void ResetForTests() {
    DropHeldFile(S());
    S() = DiscState{};
}

} // namespace host::dvd
