// The console's memory-card library for the two card slots, over host folders: each slot is a
// folder under the card root ("A", "B"); a card file is one host file of data plus one host file
// holding its status record, named after its directory entry (never after the card file's own
// name, which is outside input). Writes go to a new host file that is flushed and renamed over the
// old one, so a pulled card or a killed process leaves the previous contents readable.
//
// Results: 0 ready or one of the negative codes below. The card's geometry is the console's:
// sectors (blocks) of 8 KiB, sizes in megabits, 127 directory entries, 5 blocks for the system.
// Asynchronous calls do their work and complete through the interrupt dispatcher
// (host::os::PostInterrupt); until then the slot answers busy. A pulled card posts the removal
// callback given to Mount and unmounts the slot.
#pragma once

#include <cstdint>
#include <string>

namespace host::card {

constexpr int32_t kSlotA = 0;
constexpr int32_t kSlotB = 1;
constexpr int32_t kSlotCount = 2;

constexpr int32_t kResultReady = 0;
constexpr int32_t kResultBusy = -1;
constexpr int32_t kResultWrongDevice = -2;
constexpr int32_t kResultNoCard = -3;
constexpr int32_t kResultNoFile = -4;
constexpr int32_t kResultIOError = -5;
constexpr int32_t kResultBroken = -6;
constexpr int32_t kResultExist = -7;
constexpr int32_t kResultNoEntry = -8;
constexpr int32_t kResultInsufficientSpace = -9;
constexpr int32_t kResultNoPermission = -10;
constexpr int32_t kResultLimit = -11;
constexpr int32_t kResultNameTooLong = -12;
constexpr int32_t kResultEncoding = -13;
constexpr int32_t kResultFatalError = -128;

constexpr uint32_t kSectorSize = 8192;
constexpr int32_t kDirectoryEntries = 127;
constexpr int32_t kSystemBlocks = 5;
constexpr uint32_t kFileNameMax = 32;
constexpr uint32_t kWorkAreaSize = 40960;
constexpr uint32_t kStatSize = 108; // the status block as the console lays it out

// Card sizes in megabits; blocks = megabits * 128 KiB / sector size.
constexpr uint16_t kSize4Mbit = 4;
constexpr uint16_t kSize16Mbit = 16;

// An open card file.
struct FileInfo {
    int32_t chan = -1;
    int32_t fileNo = -1;
    int32_t offset = 0;
    int32_t length = 0;
    uint16_t iBlock = 0xFFFF; // first block; 0xFFFF when not open
};

// A card file's status block: name, size, time, owner codes, banner, icons and comment.
struct Stat {
    char fileName[kFileNameMax] = {}; // not NUL-terminated when all 32 bytes are used
    uint32_t length = 0;
    uint32_t time = 0; // seconds
    char gameName[4] = {};
    char company[2] = {};
    uint8_t bannerFormat = 0;
    uint32_t iconAddr = 0xFFFFFFFF; // offset of the banner and icons in the file's data
    uint16_t iconFormat = 0;
    uint16_t iconSpeed = 0;
    uint32_t commentAddr = 0xFFFFFFFF;
};

// Removal callback and completion callback of the asynchronous calls (chan, result).
using Callback = void (*)(int32_t chan, int32_t result);

// ---- Set-up -----------------------------------------------------------------------------------
void Init();
// The folder holding the slots' folders (slot A in DIR/A, slot B in DIR/B). Made when missing,
// with a blank 16 Mbit card in slot A; slot B has a card only when its folder exists. Before any
// call the root is DefaultRootFolder(getenv("XDG_DATA_HOME"), getenv("HOME")).
void SetRootFolder(const std::string& dir);
const std::string& RootFolder();
// $XDG_DATA_HOME/kedo-card when that is an absolute path, else $HOME/.local/share/kedo-card, else
// .local/share/kedo-card under the working folder. (Beside the user folder, not inside it: the user
// folder is laid over the disc, and saves are no part of the disc.)
std::string DefaultRootFolder(const char* xdgDataHome, const char* home);

// ---- Slot and card ----------------------------------------------------------------------------
// Busy while an asynchronous call is pending; no card, wrong device, or ready with the card's
// size in megabits and its sector size in bytes.
int32_t ProbeEx(int32_t chan, int32_t* memSize, int32_t* sectorSize);
// True when something is in the slot (a quick look, never busy).
bool Probe(int32_t chan);
// Mounts the card with the caller's work area (kWorkAreaSize bytes). Returns ready, broken (the
// card's file system is damaged: mounted, but only Format may be used), encoding (formatted for
// another region: mounted) or an error (not mounted).
int32_t Mount(int32_t chan, void* workArea, Callback detachCallback);
int32_t Unmount(int32_t chan);
// Verifies the mounted card's file system: ready, broken, encoding or an error.
int32_t Check(int32_t chan);
int32_t FreeBlocks(int32_t chan, int32_t* bytesNotUsed, int32_t* filesNotUsed);
int32_t GetSectorSize(int32_t chan, uint32_t* size);
int32_t GetSerialNo(int32_t chan, uint64_t* serialNo);
// The result of the slot's last call: busy while an asynchronous one is pending.
int32_t GetResultCode(int32_t chan);
int32_t Format(int32_t chan);
int32_t FormatAsync(int32_t chan, Callback callback);

// ---- Files ------------------------------------------------------------------------------------
// Files belong to the game and maker codes of the disc in the drive (host::dvd): Create stamps
// them, Open by name finds only this game's files, FastOpen of another game's file is refused
// with no permission, GetStatus reads any entry (no file when it is empty).
// Create: the length must be a positive multiple of the sector size (else fatal error).
int32_t Create(int32_t chan, const char* fileName, uint32_t size, FileInfo* fileInfo);
int32_t CreateAsync(int32_t chan, const char* fileName, uint32_t size, FileInfo* fileInfo, Callback callback);
int32_t Open(int32_t chan, const char* fileName, FileInfo* fileInfo);
int32_t FastOpen(int32_t chan, int32_t fileNo, FileInfo* fileInfo);
int32_t Close(FileInfo* fileInfo);
int32_t Delete(int32_t chan, const char* fileName);
int32_t FastDelete(int32_t chan, int32_t fileNo);
// Reads and writes must stay inside the file (else limit).
int32_t Read(FileInfo* fileInfo, void* buffer, int32_t length, int32_t offset);
int32_t ReadAsync(FileInfo* fileInfo, void* buffer, int32_t length, int32_t offset, Callback callback);
int32_t Write(FileInfo* fileInfo, const void* buffer, int32_t length, int32_t offset);
int32_t WriteAsync(FileInfo* fileInfo, const void* buffer, int32_t length, int32_t offset, Callback callback);
int32_t GetStatus(int32_t chan, int32_t fileNo, Stat* stat);
// Only the banner, icon and comment fields are taken from stat; time is stamped.
int32_t SetStatus(int32_t chan, int32_t fileNo, const Stat* stat);

// ---- Test hooks -------------------------------------------------------------------------------
struct CardSpec {
    uint16_t sizeMbits = kSize16Mbit;
    uint32_t sectorSize = kSectorSize;
    bool otherRegion = false; // formatted with another region's encoding
    bool notACard = false;    // some other device in the slot
};
// Puts a freshly formatted card into the slot (its folder is replaced).
void InsertCard(int32_t chan, const CardSpec& spec);
// Pulls the card: a pending asynchronous call fails with no card and nothing of it is stored; the
// removal callback is posted and the slot unmounted. The slot's folder stays on the host, so
// InsertCard or ReinsertCard can bring a card back.
void RemoveCard(int32_t chan);
// Puts the pulled card back in as it was.
void ReinsertCard(int32_t chan);
// The next `count` storage operations of the slot fail with an I/O error.
void InjectIOErrors(int32_t chan, int count);
// Called once while a data file is being replaced, after half of the new file is written and
// before it is flushed and renamed (a test kills the process there). Null clears it.
void SetTornWriteHook(void (*hook)());
// A data write cut short, for tests and the host's card-fault option. From the moment it is set,
// the card library counts its data writes (Write and WriteAsync, of any file); the `write`-th one
// (from 1) is cut after `bytes` bytes (all of them when the file is shorter):
//  - kReplace: the bytes reach the new host file that is to replace the old one, then `hook` runs
//    (a test kills the process there); when it returns, the write goes on as usual.
//  - kInPlace: the bytes go straight over the start of the old host file, as a console card's
//    sectors would, and the card is pulled: the write fails with no card. `hook` is not used.
enum class TornMode { kReplace, kInPlace };
void SetTornWriteHook(int32_t write, uint32_t bytes, TornMode mode, void (*hook)());
// Forgets all state (slots unmounted, hooks cleared, root back to the default); host files stay.
void ResetForTests();

} // namespace host::card
