// The disc drive: a host folder (or, for tests and fuzz targets, files in memory) stands for the
// disc. Its files and folders are numbered once, walked in sorted, case-insensitive order; reads
// are asynchronous and prioritised and complete through the interrupt dispatcher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::dvd {

// Drive and command states, as the console reports them.
enum State : int32_t {
    kStateFatalError = -1,
    kStateEnd = 0, // idle / finished
    kStateBusy = 1,
    kStateWaiting = 2,
    kStateCoverClosed = 3,
    kStateNoDisk = 4,
    kStateCoverOpen = 5,
    kStateWrongDisk = 6,
    kStateMotorStopped = 7,
    kStatePausing = 8,
    kStateIgnored = 9,
    kStateCanceled = 10,
    kStateRetry = 11,
};

// Results of a read other than the byte count.
constexpr int32_t kResultFatalError = -1;
constexpr int32_t kResultCanceled = -3;

struct FileInfo;
using Callback = void (*)(int32_t result, FileInfo* info);

// An open file and, while a read is under way, its command block.
struct FileInfo {
    int32_t entry = -1;
    uint32_t startAddr = 0; // the file's position on the disc, for ordering only
    uint32_t length = 0;
    int32_t state = kStateEnd; // of the last command on this file
    int32_t transferred = 0;
    Callback callback = nullptr;
    void* userData = nullptr; // free for the caller
};

struct DirInfo {
    int32_t entry = -1;    // the directory
    int32_t location = -1; // next entry to return
    int32_t next = -1;     // first entry past the directory
};

struct DirEntry {
    int32_t entry = -1;
    bool isDir = false;
    const char* name = nullptr; // valid while the disc stays mounted
};

// ---- Start-up and the disc folder -----------------------------------------------------------
// Init is the console library's start-up and may run during static initialisation; it mounts
// nothing and leaves a mounted disc alone. Mount walks the folder and numbers its entries
// (entry 0 is the root): each folder's children sorted case-insensitively (ties by exact bytes),
// numbered depth first, so a folder's entries are contiguous and DirInfo.next marks their end.
// Symbolic links, special files, names longer than 255 bytes and files of 4 GiB or more are left
// off the disc. It returns false when the folder cannot be read. Mounting again, or unmounting,
// replaces the disc: reads still queued fail, and entry names handed out before are invalid.
void Init();
// overlay, when given and readable, is laid over the disc: its files appear at the same paths,
// replacing disc files of the same name (any case), and its folders merge with the disc's. The
// host's writable folder is mounted so, so that what the game saved there is found first.
bool Mount(const std::string& folder, const std::string& overlay = std::string());
void Unmount();
bool IsMounted();

// ---- A disc in memory, for tests and fuzz targets --------------------------------------------
// A file of a memory disc: its path on the disc ("/" separates folders, a leading "/" is allowed)
// and its bytes.
struct MemoryFile {
    std::string path;
    std::vector<uint8_t> bytes;
};
// Mounts a disc whose files are held in memory instead of a host folder: numbered, opened, listed
// and read exactly as a folder disc holding the same files (folders are made as the paths need
// them; of two files of one path, the later stays). It has no identification file, so
// its codes are the defaults. Refuses, with a report and nothing mounted, a path with an empty,
// "." or ".." part or a name longer than 255 bytes, a file where another path needs a folder, and
// a file of 4 GiB or more.
bool MountMemory(std::vector<MemoryFile> files);
// Gives a file of the memory disc new bytes: it keeps its entry, its length becomes the new size
// (later files move on the disc, as a mount would place them) and reads not yet performed read the
// new bytes. False when no memory disc is mounted or the path names no file of it.
bool SetMemoryFile(const char* path, const void* bytes, size_t size);
int32_t FileCount();
int32_t FolderCount(); // not counting the root
// The codes of the disc (from the identification file at its root, not an entry of the disc).
const char* GameCode();
const char* MakerCode();

// ---- File system ------------------------------------------------------------------------------
// Case-insensitive; "/" separates folders; a leading "/" is allowed. "." is the folder reached so
// far and ".." its parent (the root's parent is the root), so a path never leaves the disc. -1
// when missing.
int32_t ConvertPathToEntrynum(const char* path);
bool FastOpen(int32_t entry, FileInfo* info);
bool Open(const char* path, FileInfo* info);
// A read still under way on the file is dropped: its callback never runs.
bool Close(FileInfo* info);
bool FastOpenDir(int32_t entry, DirInfo* dir);
bool OpenDir(const char* path, DirInfo* dir);
// Returns the next entry of the folder in disc order; false at the end.
bool ReadDir(DirInfo* dir, DirEntry* out);
bool CloseDir(DirInfo* dir);
bool IsDirectory(int32_t entry);
const char* EntryName(int32_t entry);

// ---- Reads ------------------------------------------------------------------------------------
// Starts a read of length bytes at offset into buffer. Length must be a multiple of 32 and the
// offset a multiple of 4; bytes past the end of the file read as zero. The callback (may be null)
// runs through the interrupt dispatcher with length on success, or a negative result on failure.
// Reads complete one per poll point; higher priority numbers (0 to 3, 0 highest) wait behind
// lower ones, and equal ones complete in the order they were started. A file has one read at a
// time. Returns false, with a report, when the request is refused.
bool ReadAsyncPrio(FileInfo* info, void* buffer, int32_t length, int32_t offset, Callback callback,
                   int32_t priority);
// Blocking read (polls the dispatcher while it waits); returns the bytes read or a negative value.
// Refused (negative) while interrupts are masked, where its completion could never run. Waits as
// long as an injected cover-open, no-disk or wrong-disk state lasts.
int32_t ReadPrio(FileInfo* info, void* buffer, int32_t length, int32_t offset, int32_t priority);
// State of the command running on the file (a poll point): kStateBusy while its read is under
// way (or the injected drive state while the drive holds it back), then the final state:
// kStateEnd, kStateCanceled, or the error state that failed it.
int32_t GetCommandBlockStatus(const FileInfo* info);
int32_t GetFileInfoStatus(const FileInfo* info);
// State of the drive: kStateEnd when idle, kStateBusy while a read runs, or an error state
// (a poll point).
int32_t GetDriveStatus();
// Takes a read that has not yet been performed off the queue; its callback runs through the
// dispatcher with kResultCanceled. False when the read is already done and its callback pending.
bool Cancel(FileInfo* info);

// ---- Faults, for tests ------------------------------------------------------------------------
// From now on the drive reports this state and reads do not complete (kStateEnd clears it;
// kStateRetry and kStateFatalError also fail the reads under way with a negative result).
void InjectDriveState(int32_t state);

void ResetForTests();

} // namespace host::dvd
