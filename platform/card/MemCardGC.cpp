// The memory-card save device over the card library.
#include "platform/card/MemCardGC.h"

#include <algorithm>
#include <cstring>

#include "engine/config/UString.h"
#include "engine/core/KedoAllocator.h"
#include "host/dvd/DVD.h"
#include "host/os/OS.h"

namespace card = host::card;

// The removal callback gets only a channel number, so this table leads it back to the device. Init
// fills an entry once the card is mounted; Done leaves it, and the mounted flag then tells the
// callback there is nothing to undo.
MemCardGC* MemCardGC::sActiveCards[2] = {nullptr, nullptr};

namespace {
bool gSaveSystemReady = false;
} // namespace

MemCardGC::MemCardGC() {
    mKind = 1;
}

MemCardGC::~MemCardGC() {
    if (mMounted) card::Unmount(mChannel);
    // Another device may have registered the same slot since, so the entry is cleared only while
    // it still names this one.
    if (mChannel >= 0 && mChannel < 2 && sActiveCards[mChannel] == this) sActiveCards[mChannel] = nullptr;
    FreeWorkArea();
    mFiles.RemoveAll();
    for (SaveFileGC* file : mMadeFiles) delete file;
}

void MemCardGC::InitSaveSystem() {
    if (gSaveSystemReady) return;
    gSaveSystemReady = true;
    card::Init();
}

// An I/O error and a fatal error both become kFatal, so callers cannot tell them apart. A value
// with no case of its own, such as 1, becomes kUnexpected.
int MemCardGC::ConvertResultCode(int result) {
    switch (result) {
    case card::kResultReady:
        return kOk;
    case card::kResultBusy:
        return kBusy;
    case card::kResultWrongDevice:
        return kWrongDevice;
    case card::kResultNoCard:
        return kNoCard;
    case card::kResultNoFile:
        return kFileNotFound;
    case card::kResultIOError:
        return kFatal;
    case card::kResultBroken:
        return kDamaged;
    case card::kResultExist:
        return kFileExists;
    case card::kResultNoEntry:
        return kNotInDirectory;
    case card::kResultInsufficientSpace:
        return kNoSpace;
    case card::kResultNoPermission:
        return kNoPermission;
    case card::kResultLimit:
        return kTooManyFiles;
    case card::kResultNameTooLong:
        return kNameTooLong;
    case card::kResultEncoding:
        return kWrongRegion;
    case card::kResultFatalError:
        return kFatal;
    default:
        return kUnexpected;
    }
}

// Clearing the pointer lets Done, the removal callback and the destructor each call this without
// freeing the area twice.
void MemCardGC::FreeWorkArea() {
    if (mWorkArea) KedoFree(mWorkArea);
    mWorkArea = nullptr;
}

// When the query fails, the earlier figures stay as they were.
void MemCardGC::ReadFreeSpace() {
    int32_t bytes = 0, files = 0;
    if (card::FreeBlocks(mChannel, &bytes, &files) == card::kResultReady) {
        mFreeBytes = uint32_t(bytes);
        mFreeFiles = files;
    }
}

void MemCardGC::EmptyList() {
    mFiles.RemoveAll();
}

// Probes, mounts, then checks the card, and returns the code of the first step that fails. A
// failed check is returned too, but the device stays mounted, so callers must ask IsMounted rather
// than rely on a result of 0.
int MemCardGC::Init(long channel) {
    mChannel = int32_t(channel);
    GetLocalizedString(mName, kNameUnits,
                       channel == 0 ? "interface.hw_name.slotA" : "interface.hw_name.slotB");

    int32_t memSize = 0, sectorSize = 0;
    int32_t probe;
    // Busy is no answer yet: interrupts are polled and the probe repeated until it gives another
    // result.
    while ((probe = card::ProbeEx(mChannel, &memSize, &sectorSize)) == card::kResultBusy)
        host::os::PollInterrupts();
    if (probe != card::kResultReady) {
        mMounted = mPresent = 0;
        return ConvertResultCode(probe);
    }
    if (sectorSize != int32_t(card::kSectorSize)) {
        mMounted = mPresent = 0;
        return kBadSectorSize;
    }
    mPresent = 1;
    mCardSize = uint32_t(memSize) << 23;
    FreeWorkArea();
    mWorkArea = KedoMalloc(card::kWorkAreaSize);
    // The library works in this area while the card is mounted, so it must stay allocated until
    // the unmount.
    int mount = ConvertResultCode(card::Mount(
        mChannel, mWorkArea, [](int32_t chan, int32_t result) { HandleCardRemoval(chan, result); }));
    // A damaged or wrong-region card counts as mounted too: its work area is kept, and Done or the
    // destructor unmounts it later.
    mMounted = mount == kOk || mount == kDamaged || mount == kWrongRegion;
    if (mMounted) {
        if (mChannel >= 0 && mChannel < 2) sActiveCards[mChannel] = this;
        int check = ConvertResultCode(card::Check(mChannel));
        mSectorSize = uint32_t(sectorSize);
        if (check != kOk) {
            mFreeBytes = 0;
            mFreeFiles = 0;
        } else {
            ReadFreeSpace();
        }
        return check;
    }
    mSectorSize = 0;
    mFreeBytes = 0;
    mCardSize = 0;
    mFreeFiles = 0;
    FreeWorkArea();
    return mount;
}

// Does nothing when no card is mounted, so it can be called before Init or twice. The work area
// goes only after the unmount, and the file list is left alone.
int MemCardGC::Done() {
    if (!mMounted) return kOk;
    int r = ConvertResultCode(card::Unmount(mChannel));
    mMounted = mPresent = 0;
    FreeWorkArea();
    return r;
}

int MemCardGC::GetStatus() {
    if (mMounted) {
        // The flag from the last call shows a card that went and came back: absent then and
        // present now gives kNewCard once, and the next call gives kOk.
        bool wasPresent = mPresent != 0;
        mPresent = card::Probe(mChannel);
        if (!mPresent) return kNoCard;
        return wasPresent ? kOk : kNewCard;
    }
    int32_t r;
    while ((r = card::ProbeEx(mChannel, nullptr, nullptr)) == card::kResultBusy) host::os::PollInterrupts();
    // Finding a card here only marks it present; the caller still has to call Init to mount it.
    if (r == card::kResultReady && !mPresent) {
        mPresent = 1;
        return kOk;
    }
    if (r == card::kResultNoCard) {
        mPresent = 0;
        return kNoCard;
    }
    return kOk;
}

// Rebuilds the list from the card's directory. Objects from an earlier listing leave the list but
// stay in mMadeFiles, so pointers to them remain valid while new objects are made for the same
// files.
int MemCardGC::ListFiles() {
    EmptyList();
    const char* game = host::dvd::GameCode();
    const char* maker = host::dvd::MakerCode();
    for (int32_t i = 0; i < card::kDirectoryEntries; ++i) {
        card::Stat stat;
        if (card::GetStatus(mChannel, i, &stat) != card::kResultReady) continue;
        if (std::memcmp(stat.gameName, game, 4) != 0 || std::memcmp(stat.company, maker, 2) != 0) continue;
        card::FileInfo info;
        // A file that cannot be opened is left off rather than listed with an unopened record.
        if (card::FastOpen(mChannel, i, &info) != card::kResultReady) continue;
        SaveFileGC* file = new SaveFileGC(&info, &stat);
        mMadeFiles.push_back(file);
        mFiles.Append(file);
        // A listed file is left closed; OpenFile must open it by its file number before it is read
        // or written.
        card::Close(&info);
    }
    return kOk;
}

// With create set, a new file is made, listed and left open. If the name is already on the card,
// the call falls through to opening the listed file, and size is not used.
int MemCardGC::OpenFile(const char* name, SaveFile** out, bool create, unsigned long size) {
    if (create) {
        card::FileInfo info;
        int32_t r = card::Create(mChannel, name, uint32_t(size), &info);
        if (r == card::kResultReady) {
            card::Stat stat;
            int32_t s = card::GetStatus(mChannel, info.fileNo, &stat);
            if (s != card::kResultReady) {
                *out = nullptr;
                return ConvertResultCode(s);
            }
            SaveFileGC* file = new SaveFileGC(&info, &stat);
            mMadeFiles.push_back(file);
            *out = file;
            --mFreeFiles;
            mFiles.Append(file);
            return kOk;
        }
        if (r != card::kResultExist) {
            *out = nullptr;
            return ConvertResultCode(r);
        }
    }
    // Only the list is searched, so a file on the card that ListFiles or a create has not added
    // gives kFileNotFound.
    SaveFile* found = FindFile(name);
    *out = found;
    if (!found) return kFileNotFound;
    return OpenFile(found);
}

int MemCardGC::OpenFile(SaveFile* file) {
    SaveFileGC* gc = static_cast<SaveFileGC*>(file);
    return ConvertResultCode(card::FastOpen(mChannel, gc->GetFileNum(), &gc->GetFileInfo()));
}

// Deletes only files on the list. The card is changed first, so a failure there leaves the list
// and the object intact; after success the SaveFile is destroyed and pointers to it are dead.
int MemCardGC::DeleteFile(const char* name) {
    SaveFile* file = FindFile(name);
    if (!file || file->GetFileNum() < 0) return kFileNotFound;
    int32_t r = card::FastDelete(mChannel, file->GetFileNum());
    if (r != card::kResultReady) return ConvertResultCode(r);
    ReadFreeSpace();
    for (auto* node = mFiles.GetFirst(); node; node = node->GetNext()) {
        if (node->GetValue() == file) {
            mFiles.Remove(node);
            break;
        }
    }
    auto made = std::find(mMadeFiles.begin(), mMadeFiles.end(), file);
    if (made != mMadeFiles.end()) mMadeFiles.erase(made);
    delete static_cast<SaveFileGC*>(file);
    return kOk;
}

int MemCardGC::Format(bool async) {
    int32_t r = async ? card::FormatAsync(mChannel, nullptr) : card::Format(mChannel);
    // A failed call leaves the list and the free figures as they were.
    if (r == card::kResultReady) {
        EmptyList();
        ReadFreeSpace();
    }
    return ConvertResultCode(r);
}

// Writes back the file's whole status record, so the caller first edits it through GetStat.
int MemCardGC::WriteIconInfo(SaveFile* file) {
    SaveFileGC* gc = static_cast<SaveFileGC*>(file);
    return ConvertResultCode(card::SetStatus(mChannel, gc->GetFileNum(), &gc->GetStat()));
}

int MemCardGC::GetSerialNum(unsigned long long* serial) {
    uint64_t value = 0;
    int32_t r = card::GetSerialNo(mChannel, &value);
    if (serial) *serial = value;
    return ConvertResultCode(r);
}

// Mount's callback hands over here. The file list and its objects are untouched, and the slot's
// entry is cleared even if the device was already unmounted; the next Init that mounts registers
// again.
void MemCardGC::HandleCardRemoval(long channel, long) {
    if (channel < 0 || channel > 1) return;
    MemCardGC* device = sActiveCards[channel];
    if (device && device->mMounted) {
        card::Unmount(int32_t(channel));
        device->mMounted = 0;
        device->mPresent = 0;
        device->FreeWorkArea();
    }
    sActiveCards[channel] = nullptr;
}
