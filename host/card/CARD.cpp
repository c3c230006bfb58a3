// The memory-card library over host folders: slot state, result codes and the asynchronous
// completions. The card's contents live in a CardImage; every change is stored before the image
// takes it, so a failed store leaves both as they were.
#include "host/card/CARD.h"

#include "host/card/CardStorage.h"
#include "host/dvd/DVD.h"
#include "host/os/OS.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

namespace host::card {
namespace {

namespace fs = std::filesystem;

// What the library knows of one slot. The busy and pending fields describe the single asynchronous
// call a slot can have in flight; a second one is refused until the first completes or Unmount
// drops it.
struct Slot {
    bool pulled = false; // a test pulled the card; its folder stays
    bool mounted = false;
    // Mount found damage: the console then allows only Format to lay out anything new.
    bool broken = false;
    CardImage image; // valid while mounted
    // Told once that the card is gone; RunDetach clears it before calling.
    Callback detach = nullptr;
    // The last code Finish or a completion recorded, which GetResultCode returns while the slot is
    // not busy.
    int32_t result = kResultReady;
    bool busy = false;
    std::function<int32_t()> pending; // the work of the asynchronous call in flight
    Callback pendingCallback = nullptr;
    uint64_t pendingSerial = 0;
    // How many of the next storage operations are still to fail.
    int ioErrors = 0;
};

// A fault a test arms for one call of Write. `counted` goes up with each Write that gets past its
// checks, and the fault strikes when it reaches `write`; `bytes` limits how much of that write is
// stored.
struct WriteFault {
    int32_t write = 0; // 0: none
    uint32_t bytes = 0;
    TornMode mode = TornMode::kReplace;
    void (*hook)() = nullptr;
    int32_t counted = 0;
};

struct CardState {
    WriteFault fault;
    std::string root;
    bool rootReady = false;
    Slot slots[kSlotCount];
    uint64_t serial = 0; // tells stale completions from current ones across resets
};

CardState& State() {
    static CardState* state = new CardState(); // lives for the whole run, like the console's
    return *state;
}

bool ValidChan(int32_t chan) {
    return chan >= 0 && chan < kSlotCount;
}

// Uses the root as it stands, so EnsureRoot must have run first. Any channel but kSlotA gives the
// second folder, so callers check the channel beforehand.
std::string SlotFolder(int32_t chan) {
    return State().root + (chan == kSlotA ? "/A" : "/B");
}

uint32_t NowSeconds() {
    return uint32_t(os::GetTime() / os::kTimerClock);
}

// Xors in each byte and multiplies, wrapping at 64 bits. The same folder path gives the same
// number, so a card made anew in its old place keeps its serial.
uint64_t SerialFor(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (char c : text) h = (h ^ uint8_t(c)) * 1099511628211ull;
    return h;
}

// Writes an empty card into the slot's folder. A spec marked notACard gets a non-zero device,
// which ProbeEx and Mount later answer with kResultWrongDevice.
bool MakeCard(int32_t chan, const CardSpec& spec) {
    CardHeader header;
    header.device = spec.notACard ? 1 : 0;
    header.sizeMbits = spec.sizeMbits;
    header.sectorSize = spec.sectorSize;
    header.encoding = spec.otherRegion ? 1 : kEncodingHere;
    header.serial = SerialFor(SlotFolder(chan));
    std::string error;
    if (!StoreFormatted(SlotFolder(chan), CardImage(header), error)) {
        os::Report("card: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Settles the root folder once and gives slot A a card if it has none; slot B stays empty until a
// card is put there. The flag is set before the work, so a card that could not be made is not
// tried again on every call.
void EnsureRoot() {
    CardState& s = State();
    if (s.rootReady) return;
    s.rootReady = true;
    if (s.root.empty()) s.root = DefaultRootFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    std::error_code ec;
    if (!fs::exists(SlotFolder(kSlotA) + "/card.bin", ec)) MakeCard(kSlotA, CardSpec{});
}

// Looks at the disk on each call, so a mounted card whose card.bin disappears counts as gone from
// then on. The channel must already be valid, as it indexes the slots.
bool Present(int32_t chan) {
    EnsureRoot();
    std::error_code ec;
    return !State().slots[chan].pulled && fs::exists(SlotFolder(chan) + "/card.bin", ec);
}

// A storage operation that a test made fail.
bool InjectedFailure(Slot& slot) {
    // With a count of 2, the next two operations that get this far fail and the third goes
    // through. Callers ask only after their own checks, so a call refused earlier uses none up.
    if (slot.ioErrors <= 0) return false;
    --slot.ioErrors;
    return true;
}

// Records the code for GetResultCode and hands it back, so that callers can do both in one return.
// It indexes without a check, which is why callers with an unverified channel test ValidChan
// before coming here.
int32_t Finish(int32_t chan, int32_t result) {
    State().slots[chan].result = result;
    return result;
}

// Common gate of the calls on a mounted card.
int32_t MountedGate(int32_t chan) {
    // The channel is tested before it indexes anything, and busy comes before a missing card:
    // while a call is in flight the answer is kResultBusy even if the card has been pulled. The
    // code is only returned, not recorded; that is left to the caller.
    if (!ValidChan(chan)) return kResultFatalError;
    Slot& slot = State().slots[chan];
    if (slot.busy) return kResultBusy;
    if (!slot.mounted || !Present(chan)) return kResultNoCard;
    return kResultReady;
}

// The entry behind an open-file record, or the failure.
int32_t FileGate(const FileInfo* info) {
    if (!info) return kResultFatalError;
    int32_t gate = MountedGate(info->chan);
    if (gate != kResultReady) return gate;
    // Close leaves 0xFFFF in iBlock, so a closed record is refused here.
    if (info->fileNo < 0 || info->fileNo >= kDirectoryEntries || info->iBlock == 0xFFFF)
        return kResultFatalError;
    // The entry is looked up afresh on each call, so a record whose entry has become empty since
    // it was opened gets kResultNoFile.
    const CardEntry& e = State().slots[info->chan].image.Entry(info->fileNo);
    if (e.state == CardEntry::State::Empty) return kResultNoFile;
    if (e.state == CardEntry::State::Damaged) return kResultBroken;
    return kResultReady;
}

// Both codes are compared as plain bytes, four for the game and two for the company, without
// relying on a terminator.
bool OwnedHere(const Stat& stat) {
    return std::memcmp(stat.gameName, dvd::GameCode(), 4) == 0 &&
           std::memcmp(stat.company, dvd::MakerCode(), 2) == 0;
}

// The iBlock value only has to differ from Close's 0xFFFF mark for the checks here. It is worked
// out from the entry number and does not locate the file's data.
void FillInfo(FileInfo* info, int32_t chan, int32_t fileNo, const CardEntry& e) {
    info->chan = chan;
    info->fileNo = fileNo;
    info->offset = 0;
    info->length = int32_t(e.stat.length);
    info->iBlock = uint16_t(kSystemBlocks + fileNo);
}

// Runs the work of an asynchronous call when its interrupt is delivered. The lowest bit of the
// context is the channel and the bits above it are the serial, as packed by StartAsync.
void RunCompletion(void* context) {
    int32_t chan = int32_t(reinterpret_cast<intptr_t>(context) & 1);
    uint64_t serial = uint64_t(reinterpret_cast<intptr_t>(context) >> 1);
    Slot& slot = State().slots[chan];
    // Unmount clears busy, and a newer call has another serial. Either way this completion is out
    // of date and ends without work or callback; otherwise it could run the newer call's work too
    // early.
    if (!slot.busy || slot.pendingSerial != serial) return;
    std::function<int32_t()> work = std::move(slot.pending);
    slot.pending = nullptr;
    // The card may have been pulled since the call began. Then the work is skipped and the
    // callback still hears kResultNoCard.
    int32_t result = slot.mounted && Present(chan) ? kResultReady : kResultNoCard;
    // With busy still set, that call's own MountedGate would answer kResultBusy.
    slot.busy = false; // the work itself runs the synchronous call
    if (result == kResultReady) result = work();
    // Recorded before the callback, which may read it or start the next call on this slot. Nothing
    // here touches the slot afterwards, so a new call's state is not overwritten.
    slot.result = result;
    if (slot.pendingCallback) slot.pendingCallback(chan, result);
}

// Queues the work and returns; kResultReady means only that it was accepted, and the outcome comes
// through the callback and GetResultCode. A refused call returns its code at once and its callback
// is not called.
int32_t StartAsync(int32_t chan, std::function<int32_t()> work, Callback callback) {
    int32_t gate = MountedGate(chan);
    if (gate != kResultReady) return Finish(chan, gate);
    CardState& s = State();
    Slot& slot = s.slots[chan];
    slot.busy = true;
    slot.result = kResultBusy;
    slot.pending = std::move(work);
    slot.pendingCallback = callback;
    slot.pendingSerial = ++s.serial;
    // Serial and channel travel together in the pointer: serial 5 on channel 1 is packed as 11,
    // and RunCompletion gets back 11 & 1 = 1 and 11 >> 1 = 5.
    os::PostInterrupt(RunCompletion,
                      reinterpret_cast<void*>(intptr_t((slot.pendingSerial << 1) | uint64_t(chan))));
    return kResultReady;
}

void RunDetach(void* context) {
    int32_t chan = int32_t(reinterpret_cast<intptr_t>(context) & 1);
    Callback detach = State().slots[chan].detach;
    // Cleared before the call, so that a callback which mounts again keeps the new detach callback
    // it registers. If Unmount came in between, there is none left and nothing is called.
    State().slots[chan].detach = nullptr;
    if (detach) detach(chan, kResultNoCard);
}

} // namespace

std::string DefaultRootFolder(const char* xdgDataHome, const char* home) {
    // A relative XDG_DATA_HOME is passed over, as the XDG rules ask. Without a usable HOME either,
    // the folder ends up relative to the working directory.
    if (xdgDataHome && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/kedo-card";
    std::string base = home && home[0] ? std::string(home) + "/.local/share" : std::string(".local/share");
    return base + "/kedo-card";
}

void Init() {
    EnsureRoot();
}

// Drops all slot state: mounts, injected errors and calls in flight, whose callbacks are then not
// called. The serial counter runs on, so a completion still queued cannot match a call started
// later. An empty dir selects the default folder again.
void SetRootFolder(const std::string& dir) {
    CardState& s = State();
    for (Slot& slot : s.slots) slot = Slot{};
    s.root = dir;
    s.rootReady = false;
    EnsureRoot();
}

const std::string& RootFolder() {
    EnsureRoot();
    return State().root;
}

// Works without a mount: a mounted card answers from its image, any other is loaded into a
// temporary one. The sizes are written only on success, either pointer may be null, and the slot's
// recorded result stays as it was.
int32_t ProbeEx(int32_t chan, int32_t* memSize, int32_t* sectorSize) {
    if (!ValidChan(chan)) return kResultFatalError;
    Slot& slot = State().slots[chan];
    if (slot.busy) return kResultBusy;
    if (!Present(chan)) return kResultNoCard;
    CardImage image;
    std::string error;
    CardHeader header;
    if (slot.mounted) {
        header = slot.image.Header();
    } else if (LoadCard(SlotFolder(chan), image, error)) {
        header = image.Header();
    } else {
        os::Report("card: %s\n", error.c_str());
        return kResultBroken;
    }
    if (header.device != 0) return kResultWrongDevice;
    if (memSize) *memSize = header.sizeMbits;
    if (sectorSize) *sectorSize = int32_t(header.sectorSize);
    return kResultReady;
}

bool Probe(int32_t chan) {
    return ValidChan(chan) && Present(chan);
}

// Loads the card's folder into memory, where the later calls find it. The work area must not be
// null but is otherwise unused.
int32_t Mount(int32_t chan, void* workArea, Callback detachCallback) {
    if (!ValidChan(chan) || !workArea) return kResultFatalError;
    Slot& slot = State().slots[chan];
    if (slot.busy) return Finish(chan, kResultBusy);
    if (!Present(chan)) return Finish(chan, kResultNoCard);
    if (InjectedFailure(slot)) return Finish(chan, kResultIOError);
    std::string error;
    // A write cut short leaves its new file beside the old one; the old one is the card's.
    RemoveStrayNewFiles(SlotFolder(chan));
    // Loaded into a local image first, so a Mount that fails up to the device check leaves an
    // earlier mount untouched.
    CardImage image;
    if (!LoadCard(SlotFolder(chan), image, error)) {
        os::Report("card: %s\n", error.c_str());
        return Finish(chan, kResultBroken);
    }
    if (image.Header().device != 0) return Finish(chan, kResultWrongDevice);
    slot.image = std::move(image);
    slot.mounted = true;
    slot.detach = detachCallback;
    slot.broken = slot.image.HasDamage();
    // These two failures are reported with the slot already mounted, because Format accepts only a
    // mounted card. The encoding goes first, so a damaged card with a foreign encoding reports
    // kResultEncoding.
    if (slot.image.Header().encoding != kEncodingHere) return Finish(chan, kResultEncoding);
    if (slot.broken) return Finish(chan, kResultBroken);
    return Finish(chan, kResultReady);
}

// Also abandons an asynchronous call in flight: with busy cleared, its completion finds nothing to
// do and its callback is never called. The code is kResultNoCard if nothing was mounted or the
// card has gone.
int32_t Unmount(int32_t chan) {
    if (!ValidChan(chan)) return kResultFatalError;
    Slot& slot = State().slots[chan];
    bool wasMounted = slot.mounted;
    slot.mounted = false;
    slot.broken = false;
    slot.detach = nullptr;
    slot.busy = false;
    slot.pending = nullptr;
    slot.image = CardImage();
    return Finish(chan, wasMounted && Present(chan) ? kResultReady : kResultNoCard);
}

// Judges the image held since Mount; the files in the folder are not read again.
int32_t Check(int32_t chan) {
    int32_t gate = MountedGate(chan);
    if (gate != kResultReady) return ValidChan(chan) ? Finish(chan, gate) : gate;
    Slot& slot = State().slots[chan];
    if (InjectedFailure(slot)) return Finish(chan, kResultIOError);
    if (slot.image.Header().encoding != kEncodingHere) return Finish(chan, kResultEncoding);
    if (slot.image.HasDamage()) return Finish(chan, kResultBroken);
    return Finish(chan, kResultReady);
}

int32_t FreeBlocks(int32_t chan, int32_t* bytesNotUsed, int32_t* filesNotUsed) {
    int32_t gate = MountedGate(chan);
    if (gate != kResultReady) return gate;
    const CardImage& image = State().slots[chan].image;
    // Whole blocks turned into bytes: 59 free blocks of 8192 bytes give 483328.
    if (bytesNotUsed) *bytesNotUsed = image.FreeBlocks() * int32_t(image.Header().sectorSize);
    if (filesNotUsed) *filesNotUsed = image.FreeEntries();
    return kResultReady;
}

int32_t GetSectorSize(int32_t chan, uint32_t* size) {
    int32_t gate = MountedGate(chan);
    if (gate != kResultReady) return gate;
    if (size) *size = State().slots[chan].image.Header().sectorSize;
    return kResultReady;
}

int32_t GetSerialNo(int32_t chan, uint64_t* serialNo) {
    int32_t gate = MountedGate(chan);
    if (gate != kResultReady) return gate;
    if (serialNo) *serialNo = State().slots[chan].image.Header().serial;
    return kResultReady;
}

// Needs no mounted card, so a caller can poll it until an asynchronous call is over and still
// learn that the card was pulled.
int32_t GetResultCode(int32_t chan) {
    if (!ValidChan(chan)) return kResultFatalError;
    const Slot& slot = State().slots[chan];
    return slot.busy ? kResultBusy : slot.result;
}

int32_t Format(int32_t chan) {
    int32_t gate = MountedGate(chan);
    if (gate != kResultReady) return ValidChan(chan) ? Finish(chan, gate) : gate;
    Slot& slot = State().slots[chan];
    if (InjectedFailure(slot)) return Finish(chan, kResultIOError);
    // Built from the mounted card's header and swapped in only once stored, so after a failed
    // store the slot still holds the old image.
    CardImage blank(slot.image.Header());
    blank.Format();
    std::string error;
    if (!StoreFormatted(SlotFolder(chan), blank, error)) {
        os::Report("card: %s\n", error.c_str());
        return Finish(chan, kResultIOError);
    }
    slot.image = std::move(blank);
    // Lets Create work again after a Mount that found damage.
    slot.broken = false;
    return Finish(chan, kResultReady);
}

int32_t FormatAsync(int32_t chan, Callback callback) {
    return StartAsync(
        chan, [chan] { return Format(chan); }, callback);
}

int32_t Create(int32_t chan, const char* fileName, uint32_t size, FileInfo* fileInfo) {
    int32_t gate = MountedGate(chan);
    if (gate != kResultReady) return ValidChan(chan) ? Finish(chan, gate) : gate;
    if (!fileInfo || !fileName) return Finish(chan, kResultFatalError);
    Slot& slot = State().slots[chan];
    if (slot.broken) return Finish(chan, kResultBroken);
    int32_t fileNo = -1;
    // Planned before the injected failure is asked for, so a creation refused here does not use
    // one up.
    int32_t planned = slot.image.PlanCreate(fileName, size, dvd::GameCode(), dvd::MakerCode(), &fileNo);
    if (planned != kResultReady) return Finish(chan, planned);
    if (InjectedFailure(slot)) return Finish(chan, kResultIOError);
    // The entry is filled in first because both stores below take their content from the image. If
    // either fails it is cleared again, and the slot shows no half-made file.
    slot.image.Create(fileNo, fileName, size, dvd::GameCode(), dvd::MakerCode(), NowSeconds());
    // Data first: a creation cut short leaves only a data file, which a later load ignores.
    std::string error;
    std::string folder = SlotFolder(chan);
    if (!StoreData(folder, fileNo, slot.image.Entry(fileNo).data, error) ||
        !StoreStatus(folder, fileNo, slot.image, error)) {
        os::Report("card: %s\n", error.c_str());
        slot.image.Clear(fileNo);
        std::string ignored;
        // The caller gets kResultIOError whether or not this removal works, so its message is
        // dropped.
        RemoveEntry(folder, fileNo, ignored);
        return Finish(chan, kResultIOError);
    }
    FillInfo(fileInfo, chan, fileNo, slot.image.Entry(fileNo));
    return Finish(chan, kResultReady);
}

int32_t CreateAsync(int32_t chan, const char* fileName, uint32_t size, FileInfo* fileInfo,
                    Callback callback) {
    // Copied because the caller's string may be gone when the work runs. hasName keeps a null name
    // apart from an empty one, so Create can still refuse null. fileInfo is not copied and must
    // stay valid until the completion.
    std::string name = fileName ? fileName : "";
    bool hasName = fileName != nullptr;
    return StartAsync(
        chan, [=] { return Create(chan, hasName ? name.c_str() : nullptr, size, fileInfo); }, callback);
}

// Finds the file by name among those with the running game's codes. The slot keeps no list of open
// files; the caller's record is all there is.
int32_t Open(int32_t chan, const char* fileName, FileInfo* fileInfo) {
    int32_t gate = MountedGate(chan);
    if (gate != kResultReady) return ValidChan(chan) ? Finish(chan, gate) : gate;
    if (!fileName || !fileInfo) return Finish(chan, kResultFatalError);
    Slot& slot = State().slots[chan];
    int32_t fileNo = slot.image.Find(fileName, dvd::GameCode(), dvd::MakerCode());
    if (fileNo < 0) return Finish(chan, kResultNoFile);
    FillInfo(fileInfo, chan, fileNo, slot.image.Entry(fileNo));
    return Finish(chan, kResultReady);
}

// An entry number can belong to another game's file, so ownership is tested here, where Open makes
// it part of the search. Damage is tested first and reported whoever owns the entry.
int32_t FastOpen(int32_t chan, int32_t fileNo, FileInfo* fileInfo) {
    int32_t gate = MountedGate(chan);
    if (gate != kResultReady) return ValidChan(chan) ? Finish(chan, gate) : gate;
    if (!fileInfo || fileNo < 0 || fileNo >= kDirectoryEntries) return Finish(chan, kResultFatalError);
    const CardEntry& e = State().slots[chan].image.Entry(fileNo);
    if (e.state == CardEntry::State::Empty) return Finish(chan, kResultNoFile);
    if (e.state == CardEntry::State::Damaged) return Finish(chan, kResultBroken);
    if (!OwnedHere(e.stat)) return Finish(chan, kResultNoPermission);
    FillInfo(fileInfo, chan, fileNo, e);
    return Finish(chan, kResultReady);
}

// Only marks the caller's record; nothing is stored and the slot's recorded result does not
// change.
int32_t Close(FileInfo* fileInfo) {
    if (!fileInfo || !ValidChan(fileInfo->chan)) return kResultFatalError;
    fileInfo->iBlock = 0xFFFF;
    return kResultReady;
}

int32_t FastDelete(int32_t chan, int32_t fileNo) {
    int32_t gate = MountedGate(chan);
    if (gate != kResultReady) return ValidChan(chan) ? Finish(chan, gate) : gate;
    if (fileNo < 0 || fileNo >= kDirectoryEntries) return Finish(chan, kResultFatalError);
    Slot& slot = State().slots[chan];
    const CardEntry& e = slot.image.Entry(fileNo);
    if (e.state == CardEntry::State::Empty) return Finish(chan, kResultNoFile);
    if (e.state == CardEntry::State::Damaged) return Finish(chan, kResultBroken);
    if (!OwnedHere(e.stat)) return Finish(chan, kResultNoPermission);
    if (InjectedFailure(slot)) return Finish(chan, kResultIOError);
    std::string error;
    // The files go first and the entry is cleared only if that worked, so a failed removal leaves
    // the file listed.
    if (!RemoveEntry(SlotFolder(chan), fileNo, error)) {
        os::Report("card: %s\n", error.c_str());
        return Finish(chan, kResultIOError);
    }
    slot.image.Clear(fileNo);
    return Finish(chan, kResultReady);
}

int32_t Delete(int32_t chan, const char* fileName) {
    int32_t gate = MountedGate(chan);
    if (gate != kResultReady) return ValidChan(chan) ? Finish(chan, gate) : gate;
    if (!fileName) return Finish(chan, kResultFatalError);
    int32_t fileNo = State().slots[chan].image.Find(fileName, dvd::GameCode(), dvd::MakerCode());
    if (fileNo < 0) return Finish(chan, kResultNoFile);
    // FastDelete goes through the gate again and records the result.
    return FastDelete(chan, fileNo);
}

int32_t Read(FileInfo* fileInfo, void* buffer, int32_t length, int32_t offset) {
    int32_t gate = FileGate(fileInfo);
    if (gate != kResultReady)
        return fileInfo && ValidChan(fileInfo->chan) ? Finish(fileInfo->chan, gate) : gate;
    int32_t chan = fileInfo->chan;
    Slot& slot = State().slots[chan];
    const CardEntry& e = slot.image.Entry(fileInfo->fileNo);
    if (!buffer || length < 0 || offset < 0) return Finish(chan, kResultFatalError);
    // Added in 64 bits because two large int32_t values could overflow. Reading up to the very end
    // is allowed: in a file of 8192 bytes, 4096 bytes at offset 4096 pass and 4097 give
    // kResultLimit.
    if (int64_t(offset) + length > int64_t(e.stat.length)) return Finish(chan, kResultLimit);
    if (InjectedFailure(slot)) return Finish(chan, kResultIOError);
    std::memcpy(buffer, e.data.data() + offset, std::size_t(length));
    return Finish(chan, kResultReady);
}

// The record and the buffer are used only when the completion runs, so both must live until then.
// A bad range is also found only at that point and reaches the caller through the callback.
int32_t ReadAsync(FileInfo* fileInfo, void* buffer, int32_t length, int32_t offset, Callback callback) {
    if (!fileInfo) return kResultFatalError;
    return StartAsync(
        fileInfo->chan, [=] { return Read(fileInfo, buffer, length, offset); }, callback);
}

int32_t Write(FileInfo* fileInfo, const void* buffer, int32_t length, int32_t offset) {
    int32_t gate = FileGate(fileInfo);
    if (gate != kResultReady)
        return fileInfo && ValidChan(fileInfo->chan) ? Finish(fileInfo->chan, gate) : gate;
    int32_t chan = fileInfo->chan;
    Slot& slot = State().slots[chan];
    CardEntry& e = slot.image.Entry(fileInfo->fileNo);
    if (!buffer || length < 0 || offset < 0) return Finish(chan, kResultFatalError);
    if (int64_t(offset) + length > int64_t(e.stat.length)) return Finish(chan, kResultLimit);
    if (InjectedFailure(slot)) return Finish(chan, kResultIOError);
    // The change is made on a copy of the whole file, which replaces the entry's data only after
    // it is stored.
    std::vector<uint8_t> data = e.data;
    std::memcpy(data.data() + offset, buffer, std::size_t(length));
    std::string error;
    WriteFault& fault = State().fault;
    // With `write` at 3, the first two writes to get here only raise the count and the third sets
    // off the fault, which then disarms itself.
    if (fault.write > 0 && ++fault.counted == fault.write) {
        fault.write = 0;
        // Overwrites the start of the stored file with the first `bytes` of the new data, at most
        // all of it, then pulls the card as if it had been taken out in mid-write.
        if (fault.mode == TornMode::kInPlace) {
            if (!StoreDataInPlace(SlotFolder(chan), fileInfo->fileNo, data.data(),
                                  std::min<std::size_t>(fault.bytes, data.size()), error))
                os::Report("card: %s\n", error.c_str());
            // This replaces slot.image, so the reference e must not be used after it.
            RemoveCard(chan);
            return Finish(chan, kResultNoCard);
        }
        // In the other mode the storage layer gets the hook and the byte limit, and the ordinary
        // store below runs into them.
        SetStorageTornWriteHook(fault.hook, fault.bytes);
    }
    if (!StoreData(SlotFolder(chan), fileInfo->fileNo, data, error)) {
        os::Report("card: %s\n", error.c_str());
        return Finish(chan, kResultIOError);
    }
    e.data = std::move(data);
    return Finish(chan, kResultReady);
}

// The buffer is not copied: what it holds when the completion runs is what gets written, so the
// caller must leave it alone until the callback.
int32_t WriteAsync(FileInfo* fileInfo, const void* buffer, int32_t length, int32_t offset,
                   Callback callback) {
    if (!fileInfo) return kResultFatalError;
    return StartAsync(
        fileInfo->chan, [=] { return Write(fileInfo, buffer, length, offset); }, callback);
}

// Ownership is not tested, so the entries of other games can be listed too.
int32_t GetStatus(int32_t chan, int32_t fileNo, Stat* stat) {
    int32_t gate = MountedGate(chan);
    if (gate != kResultReady) return ValidChan(chan) ? Finish(chan, gate) : gate;
    if (!stat || fileNo < 0 || fileNo >= kDirectoryEntries) return Finish(chan, kResultFatalError);
    Slot& slot = State().slots[chan];
    const CardEntry& e = slot.image.Entry(fileNo);
    if (e.state == CardEntry::State::Empty) return Finish(chan, kResultNoFile);
    if (e.state == CardEntry::State::Damaged) return Finish(chan, kResultBroken);
    if (InjectedFailure(slot)) return Finish(chan, kResultIOError);
    *stat = e.stat;
    return Finish(chan, kResultReady);
}

int32_t SetStatus(int32_t chan, int32_t fileNo, const Stat* stat) {
    int32_t gate = MountedGate(chan);
    if (gate != kResultReady) return ValidChan(chan) ? Finish(chan, gate) : gate;
    if (!stat || fileNo < 0 || fileNo >= kDirectoryEntries) return Finish(chan, kResultFatalError);
    Slot& slot = State().slots[chan];
    CardEntry& e = slot.image.Entry(fileNo);
    if (e.state == CardEntry::State::Empty) return Finish(chan, kResultNoFile);
    if (e.state == CardEntry::State::Damaged) return Finish(chan, kResultBroken);
    if (!OwnedHere(e.stat)) return Finish(chan, kResultNoPermission);
    if (InjectedFailure(slot)) return Finish(chan, kResultIOError);
    // StoreStatus takes the entry from the image, so the change is made in place and undone from
    // this copy if the store fails.
    Stat old = e.stat;
    // Only these five fields come from the caller, and the time comes from the clock; name, owner
    // and length cannot be changed this way.
    e.stat.bannerFormat = stat->bannerFormat;
    e.stat.iconAddr = stat->iconAddr;
    e.stat.iconFormat = stat->iconFormat;
    e.stat.iconSpeed = stat->iconSpeed;
    e.stat.commentAddr = stat->commentAddr;
    e.stat.time = NowSeconds();
    std::string error;
    if (!StoreStatus(SlotFolder(chan), fileNo, slot.image, error)) {
        os::Report("card: %s\n", error.c_str());
        e.stat = old;
        return Finish(chan, kResultIOError);
    }
    return Finish(chan, kResultReady);
}

// A card already there is pulled first, so a game that had it mounted gets its detach callback.
// The root must be settled before MakeCard builds the folder path, and the slot counts as filled
// only after the new card is stored.
void InsertCard(int32_t chan, const CardSpec& spec) {
    if (!ValidChan(chan)) return;
    EnsureRoot();
    RemoveCard(chan);
    MakeCard(chan, spec);
    State().slots[chan].pulled = false;
}

// A call in flight stays pending and completes with kResultNoCard. The detach callback is posted
// as an interrupt rather than called from here, and only for a mounted card, so pulling twice does
// not post it twice.
void RemoveCard(int32_t chan) {
    if (!ValidChan(chan)) return;
    Slot& slot = State().slots[chan];
    slot.pulled = true;
    if (slot.mounted) {
        slot.mounted = false;
        slot.image = CardImage();
        if (slot.detach) os::PostInterrupt(RunDetach, reinterpret_cast<void*>(intptr_t(chan)));
    }
}

// The card is present again but not mounted; the game has to call Mount before using it.
void ReinsertCard(int32_t chan) {
    if (ValidChan(chan)) State().slots[chan].pulled = false;
}

// Sets the count rather than adding to it, so 0 ends the failures.
void InjectIOErrors(int32_t chan, int count) {
    if (ValidChan(chan)) State().slots[chan].ioErrors = count;
}

// Goes straight to the storage layer, while the overload below waits in State().fault for its turn
// among the writes.
void SetTornWriteHook(void (*hook)()) {
    SetStorageTornWriteHook(hook);
}

void SetTornWriteHook(int32_t write, uint32_t bytes, TornMode mode, void (*hook)()) {
    WriteFault& fault = State().fault;
    // Starting afresh also puts the count back to zero, so `write` counts from this call on;
    // passing 0 disarms the fault.
    fault = WriteFault{};
    fault.write = write;
    fault.bytes = bytes;
    fault.mode = mode;
    fault.hook = hook;
}

void ResetForTests() {
    CardState& s = State();
    // The root is emptied as well, so the next call that needs it settles on the default folder
    // unless SetRootFolder comes first.
    s = CardState{};
    // The storage layer keeps this hook outside CardState, so the assignment above does not clear
    // it.
    SetStorageTornWriteHook(nullptr);
}

} // namespace host::card
