/*
 * Brings up the audio libraries, loads a bank of sound entries into audio RAM and hands out
 * samples and mixer voices. Create runs Load, which reads the table, the names and the data in
 * that order, and publishes the engine only if Load succeeds. CreateSample goes from a name to a
 * table index to a sample. Voices leave through GetFreeVoice and return through ReleaseVoice,
 * which normally just queues them; CallbackAudioFrame frees them at an audio frame. The tables,
 * the release list and the voice budget are file-wide state shared by the static methods.
 */
#include "platform/sound/SoundEngineGC.h"

#include <cstring>

#include "engine/config/FScope.h"
#include "engine/core/KedoPlatform.h"
#include "engine/memory/ARAM_Allocater.h"
#include "host/audio/AI.h"
#include "host/audio/AR.h"
#include "host/audio/AX.h"
#include "host/audio/DTK.h"
#include "host/audio/MIX.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"
#include "platform/disc/GCFile.h"
#include "platform/sound/MusicControllerGC.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundBufferGC.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/StreamBufferManager.h"

// Voices that may still be handed out: one less per voice acquired, one more when a queued voice
// is freed or a lost one is released.
int32_t SoundEngineGC::sNumAvailableVoices = SoundEngineGC::kVoiceBudget;

namespace {

namespace ax = host::audio;
namespace mix = host::audio::mix;
namespace sp = host::audio::sp;

constexpr unsigned int kKeySFX = 0x58c91bb5; // "SFX"
constexpr int kStreamBuffers = 4;

// The sound table as read from disc, and the name table of the bank.
uint8_t* soundTable = nullptr;
// The file's own size, without the zero padding ReadWhole adds.
std::size_t soundTableBytes = 0;
// Bounds every index into soundTable and gives nameTable its length.
uint32_t tableCount = 0;
SoundEngineGC::NameEntry* nameTable = nullptr;
// Name slots filled so far. Lookups must stop here, because the slots after it still hold null
// names.
uint32_t nextName = 0;
// Zero means there is no bank in audio RAM to free.
uint32_t bankAddress = 0;

// Voices waiting for the next audio frame to be freed: a fixed pool linked by index.
struct ReleaseEntry {
    // Leads to the next newer voice on the waiting list, or to the next unused entry on the free
    // chain; kNone ends either.
    uint32_t next = SoundEngineGC::kNone;
    uint32_t prev = SoundEngineGC::kNone;
    SoundVoice* voice = nullptr;
};
// Two lists share one array: waiting voices run from head (oldest) to tail, unused entries from
// freeHead. Queuing and freeing a voice therefore never allocates memory.
struct ReleaseList {
    ReleaseEntry entries[SoundEngineGC::kReleaseEntries];
    uint32_t head = SoundEngineGC::kNone;
    uint32_t tail = SoundEngineGC::kNone;
    uint32_t freeHead = 0;
    int count = 0;
    // Nonzero while ReleaseVoice is linking an entry; the frame callback then leaves the list
    // alone.
    int appending = 0;
    int highWater = 0;

    void Reset() {
        for (int i = 0; i < SoundEngineGC::kReleaseEntries; ++i) {
            entries[i] = ReleaseEntry{};
            // Entry 0 leads to 1, and so on up to entry 63, which ends the free chain with kNone.
            entries[i].next = i + 1 < SoundEngineGC::kReleaseEntries ? uint32_t(i + 1) : SoundEngineGC::kNone;
        }
        head = tail = SoundEngineGC::kNone;
        freeHead = 0;
        count = appending = highWater = 0;
    }
};
ReleaseList releaseList;
bool releaseListReady = false;

// The first use must go through Reset: before it the entries are not chained, and freeHead 0 with
// next at kNone would give a pool of one entry.
ReleaseList& Releases() {
    if (!releaseListReady) {
        releaseList.Reset();
        releaseListReady = true;
    }
    return releaseList;
}

// For example 1000 becomes 1024, while 1024 and 0 stay as they are.
uint32_t RoundUp32(uint32_t n) {
    return (n + 31u) & ~31u;
}

// Reads a whole disc file into a new array rounded up to 32 bytes (zero-filled past the data).
uint8_t* ReadWhole(const char* name, uint32_t& size) {
    GCFile* file = GCFile::Open(name);
    if (!file) return nullptr;
    size = uint32_t(file->GetLength());
    uint8_t* data = new uint8_t[RoundUp32(size) + 32]();
    const int got = size ? file->Read(data, 1, int(size)) : 0;
    file->Release();
    // A short read counts as failure, so a caller gets either the whole file, in an array it must
    // delete[], or null.
    if (got != int(size)) {
        delete[] data;
        return nullptr;
    }
    return data;
}

// Bytes of sample data an entry's inclusive end address reaches (addresses count nibbles for
// ADPCM, samples for PCM16, bytes for PCM8); 0 for an unknown type.
uint64_t BytesUpToEnd(const uint8_t* entry) {
    // Held in 64 bits so that the largest 32-bit end address cannot wrap when it is doubled. The
    // end is inclusive: ADPCM nibble 15 lies in the eighth byte (15 / 2 + 1 = 8), and PCM16 sample
    // 99 ends at byte 200.
    const uint64_t end = host::os::LoadBE32(entry + 16);
    switch (host::os::LoadBE32(entry)) {
    case sp::kAdpcm:
    case sp::kAdpcmLooped:
        return end / 2 + 1;
    case sp::kPcm16:
    case sp::kPcm16Looped:
        return (end + 1) * 2;
    case sp::kPcm8:
    case sp::kPcm8Looped:
        return end + 1;
    default:
        // Zero never exceeds the data size, so entries of unknown type are not reported.
        return 0;
    }
}

// A data file shorter than the table says (cut short, or from another bank) would play whatever
// lies after it in audio RAM: the player is told which entries reach past it.
void CheckSampleData(const uint8_t* table, uint32_t count, uint32_t dataSize, const char* dataFile) {
    // All entries that reach too far are counted, but only the first is kept for the message. This
    // check only reports; Load carries on after it.
    uint32_t outside = 0, first = 0;
    uint64_t reach = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t bytes = BytesUpToEnd(table + sp::kHeaderBytes + i * sp::kEntryBytes);
        if (bytes <= dataSize) continue;
        if (outside++ == 0) {
            first = i;
            reach = bytes;
        }
    }
    if (outside)
        host::os::Report("Sound bank: \"%s\" holds %u bytes, but %u entries reach past it (the first, entry "
                         "%u, to byte %llu): it is cut short or belongs to another bank\n",
                         dataFile, unsigned(dataSize), unsigned(outside), unsigned(first),
                         static_cast<unsigned long long>(reach));
}

} // namespace

// ---- Creation ---------------------------------------------------------------------------------

bool SoundEngineGC::Create() {
    if (sInstance) return false;
    SoundEngineGC* engine = new SoundEngineGC;

    // The allocator and the transfer queue must be ready before Load, which takes audio RAM from
    // one and posts the bank to the other.
    ARAM_Allocater::Init();
    if (!SampleGC::sAllocator) SampleGC::sAllocator = new ARAM_Allocater;
    ARAM_Queue::Init();

    host::audio::ai::Init(nullptr);
    ax::Init();
    mix::Init();
    ax::RegisterCallback(CallbackAudioFrame);
    Releases().Reset();
    // The budget is static and outlives an engine, so each new engine starts it afresh.
    sNumAvailableVoices = kVoiceBudget;

    if (!engine->Load()) {
        // The destructor shuts the mixer and frees the allocator along with whatever Load had
        // stored by then, so a later Create can start over.
        delete engine;
        SoundCategory::Destroy();
        return false;
    }

    sInstance = engine;
    SoundBufferManager::Create();
    // Made after Load has placed the bank, so the stream buffers take their audio RAM behind it.
    if (!StreamBufferManager::sInstance)
        StreamBufferManager::sInstance = new StreamBufferManager(kStreamBuffers);
    for (int i = 0; i < kListeners; ++i) engine->SetListener(i, new Listener);
    engine->SetMusicController(new MusicControllerGC);
    return true;
}

bool SoundEngineGC::Load() {
    uint32_t size = 0;
    uint8_t* table = ReadWhole(kTableFile, size);
    if (!table) {
        host::os::Report("Sound bank: \"%s\" is missing or unreadable\n", kTableFile);
        return false;
    }
    if (size < sp::kHeaderBytes) {
        host::os::Report("Sound bank: \"%s\" is too short for its header\n", kTableFile);
        delete[] table;
        return false;
    }
    // From here the table belongs to the file-wide pointer and the destructor frees it, so the
    // later failure paths do not delete it.
    soundTable = table;
    soundTableBytes = size;
    tableCount = sp::SoundTableCount(table, size);
    // Looped entries loop to the end of their sample.
    for (uint32_t i = 0; i < tableCount; ++i) {
        // The fields are big-endian as on disc and are patched in place, before InitSoundTable is
        // given the table.
        uint8_t* e = table + sp::kHeaderBytes + i * sp::kEntryBytes;
        const uint32_t type = host::os::LoadBE32(e);
        if (type == sp::kAdpcmLooped || type == sp::kPcm16Looped || type == sp::kPcm8Looped)
            host::os::StoreBE32(e + 12, host::os::LoadBE32(e + 16));
    }

    nameTable = tableCount ? new NameEntry[tableCount] : nullptr;
    nextName = 0;
    // InternalSoundCallback checks against tableCount and fills nameTable, so both must be set
    // first.
    ProcessConfig(kNameFile, InternalSoundCallback, false);

    uint32_t dataSize = 0;
    uint8_t* data = ReadWhole(kDataFile, dataSize);
    if (!data) {
        host::os::Report("Sound bank: \"%s\" is missing or unreadable\n", kDataFile);
        return false;
    }
    CheckSampleData(soundTable, tableCount, dataSize, kDataFile);
    // The rounding stays inside the zero padding of ReadWhole, so the transfer never reads past
    // the array. An empty data file gives 0 here, hence address 0 and the failure below.
    const uint32_t aramBytes = RoundUp32(dataSize);
    const uint32_t address =
        aramBytes && SampleGC::sAllocator ? SampleGC::sAllocator->Allocate(aramBytes) : 0;
    if (!address) {
        host::os::Report("Sound bank: no audio RAM for %u bytes of \"%s\"\n", unsigned(aramBytes), kDataFile);
        delete[] data;
        return false;
    }
    // The transfer reads main memory, so bytes still in the data cache have to be written out
    // first.
    host::os::DCFlushRange(data, aramBytes);
    // Set before the request is posted: if DMACallback had already cleared it, setting it
    // afterwards would leave the loop below waiting forever.
    mTransferBusy = true;
    ARAM_Queue::PostRequest(uintptr_t(data), address, aramBytes, ARAM_PRIORITY_HIGH, DMACallback, this);
    while (mTransferBusy) host::os::PollInterrupts();
    // The transfer reads from this array, so it can go only after the callback has cleared the
    // flag.
    delete[] data;

    sp::InitSoundTable(soundTable, soundTableBytes, address, host::audio::ar::kZeroBuffer);
    ARAM_Queue::ProtectRange(address, aramBytes);
    mBankAddress = bankAddress = address;
    SetReady(true);
    return true;
}

// Gets the engine that Load passed with the request and ends its wait. The source array remains
// Load's to delete.
ARAM_QueueCallbackInfo SoundEngineGC::DMACallback(void* engine) {
    static_cast<SoundEngineGC*>(engine)->mTransferBusy = false;
    return ARAM_KEEP_SOURCE;
}

void SoundEngineGC::InternalSoundCallback(FScope* scope) {
    if (scope->GetNameCRC() != kKeySFX) return;
    const char* name = scope->NextArgString();
    const int index = scope->NextArgInteger();
    // The name table has one slot per sound-table entry; what does not fit or names no entry is
    // left out.
    if (nextName >= tableCount) {
        host::os::Report("Sound bank: \"%s\" has more entries than the sound table (%u); \"%s\" left out\n",
                         kNameFile, unsigned(tableCount), name);
        return;
    }
    if (index < 0 || uint32_t(index) >= tableCount) {
        host::os::Report("Sound bank: \"%s\" names entry %d, outside the sound table (%u)\n", name, index,
                         unsigned(tableCount));
        return;
    }
    const std::size_t n = std::strlen(name);
    // The slot is taken only after both checks, so a rejected line uses none up.
    NameEntry& slot = nameTable[nextName++];
    slot.name = new char[n + 1];
    std::memcpy(slot.name, name, n + 1);
    slot.index = index;
}

SoundEngineGC::~SoundEngineGC() {
    // The music controller and the stream buffers go before the allocator, because the stream
    // buffers lie in audio RAM it handed out.
    delete GetMusicController();
    // The base destructor still runs after this one and must not find a deleted controller.
    SetMusicController(nullptr);
    delete StreamBufferManager::sInstance;
    StreamBufferManager::sInstance = nullptr;
    if (bankAddress && SampleGC::sAllocator) SampleGC::sAllocator->Free(bankAddress);
    delete SampleGC::sAllocator;
    SampleGC::sAllocator = nullptr;
    for (uint32_t i = 0; i < nextName; ++i) delete[] nameTable[i].name;
    delete[] nameTable;
    nameTable = nullptr;
    nextName = 0;
    delete[] soundTable;
    soundTable = nullptr;
    soundTableBytes = 0;
    tableCount = 0;
    bankAddress = 0;
    // The frame callback calls into the mixer, so it is removed before the mixer shuts down.
    ax::RegisterCallback(nullptr);
    mix::Quit();
    ax::Quit();
}

void SoundEngineGC::Finalize() {
    SoundEngine::Finalize();
}

void SoundEngineGC::Update() {
    SoundEngine::Update();
}

// ---- Samples ----------------------------------------------------------------------------------

int SoundEngineGC::FindInternal(const char* stem) {
    // The first match wins, so of two lines with the same name the earlier one counts.
    for (uint32_t i = 0; i < nextName; ++i)
        if (KedoString::strcmpi(nameTable[i].name, stem) == 0) return nameTable[i].index;
    return -1;
}

int SoundEngineGC::GetTableCount() {
    return int(tableCount);
}

uint32_t SoundEngineGC::GetBankAddress() {
    return bankAddress;
}

bool SoundEngineGC::GetTableEntry(int index, sp::SoundEntry& entry) {
    if (!soundTable || index < 0 || uint32_t(index) >= tableCount) return false;
    return sp::GetSoundEntry(soundTable, soundTableBytes, uint32_t(index), entry);
}

Sample* SoundEngineGC::CreateSample(const char* name, bool flag) {
    if (Sample* cached = SoundEngine::CreateSample(name, flag)) return cached;
    if (!name) return nullptr;
    // "sfx/boom.wav" is looked up as "boom". A bank entry is preferred; only a name the bank lacks
    // goes, in full, to an external sample.
    const int index = FindInternal(StripName(name));
    Sample* sample = index >= 0 ? static_cast<Sample*>(SampleGCInternal::Create(name, index))
                                : static_cast<Sample*>(SampleGCExternal::Create(name, flag));
    if (!sample) return nullptr;
    // The cache takes a reference of its own; when it is full the caller's is the only one.
    if (CacheSample(sample)) sample->AddRef();
    return sample;
}

void SoundEngineGC::SetMode(PlaybackMode mode) {
    SoundEngine::SetMode(mode);
    // Mono and stereo share one output mode and differ only in the mixer's sound mode. An unknown
    // value is stored by the base class but changes neither library.
    switch (mode) {
    case kMono:
        ax::SetMode(ax::kModeStereo);
        mix::SetSoundMode(mix::kModeMono);
        break;
    case kStereo:
        ax::SetMode(ax::kModeStereo);
        mix::SetSoundMode(mix::kModeStereo);
        break;
    case kSurround:
        ax::SetMode(ax::kModeSurround);
        mix::SetSoundMode(mix::kModeSurround);
        break;
    case kDPL2:
        ax::SetMode(ax::kModeDpl2);
        mix::SetSoundMode(mix::kModeDpl2);
        break;
    default:
        break;
    }
}

// ---- Voices -----------------------------------------------------------------------------------

SoundVoice* SoundEngineGC::GetFreeVoice() {
    // Voices waiting on the release list still count as taken, so this can return null shortly
    // after a release.
    if (sNumAvailableVoices < 1) return nullptr;
    SoundVoice* voice = ax::AcquireVoice(ax::kPriorityHighest, DropVoiceCB, nullptr);
    if (voice) --sNumAvailableVoices;
    return voice;
}

// Runs when the audio library takes a voice away. The budget is untouched here; it is restored by
// ReleaseVoice with lost set. A voice already queued for release has no userContext, so no buffer
// is told.
void SoundEngineGC::DropVoiceCB(void* v) {
    SoundVoice* voice = static_cast<SoundVoice*>(v);
    mix::ReleaseChannel(voice);
    if (voice->userContext) static_cast<SoundBufferGC*>(voice->userContext)->SetVoiceLost();
}

void SoundEngineGC::ReleaseVoice(SoundVoice* voice, bool lost) {
    if (!voice) return;
    // CallbackAudioFrame changes the same list and the same budget, so interrupts stay off until
    // the update is complete.
    const bool enabled = host::os::DisableInterrupts();
    // The library already has a lost voice back, so it must not be queued and freed a second time;
    // only the budget is corrected.
    if (lost) {
        ++sNumAvailableVoices;
        host::os::RestoreInterrupts(enabled);
        return;
    }
    // The voice falls silent now although it is freed later. Clearing its context keeps
    // DropVoiceCB from reaching a buffer that has given the voice up.
    ax::SetVoiceState(voice, ax::kVoiceStop);
    voice->userContext = nullptr;
    ReleaseList& r = Releases();
    ++r.appending;
    // GetFreeVoice has at most 45 voices out, so 64 entries run out only if voices are queued
    // twice or come from elsewhere.
    if (r.freeHead == kNone) {
        host::os::RestoreInterrupts(enabled);
        host::os::Panic("SoundEngineGC", 310, "SoundEngine - append - not enough entries");
    }
    const uint32_t i = r.freeHead;
    ReleaseEntry& e = r.entries[i];
    r.freeHead = e.next;
    e.voice = voice;
    e.next = kNone;
    e.prev = r.tail;
    if (r.tail != kNone)
        r.entries[r.tail].next = i;
    else
        r.head = i;
    r.tail = i;
    ++r.count;
    if (r.count > r.highWater) r.highWater = r.count;
    --r.appending;
    host::os::RestoreInterrupts(enabled);
}

void SoundEngineGC::CallbackAudioFrame() {
    mix::UpdateSettings();
    ReleaseList& r = Releases();
    if (r.appending) return; // an append was interrupted; the next frame frees it
    // Empties the whole list, oldest voice first.
    while (r.head != kNone) {
        const uint32_t i = r.head;
        if (i >= uint32_t(kReleaseEntries)) host::os::Panic("SoundEngineGC", 396, "Invalid");
        ReleaseEntry& e = r.entries[i];
        r.head = e.next;
        if (r.head == kNone)
            r.tail = kNone;
        else
            r.entries[r.head].prev = kNone;
        // The mixer channel is released while the voice is still held, before FreeVoice gives it
        // back.
        mix::ReleaseChannel(e.voice);
        ax::FreeVoice(e.voice);
        e.voice = nullptr;
        e.next = r.freeHead;
        e.prev = kNone;
        r.freeHead = i;
        --r.count;
        // Only now can GetFreeVoice hand out a replacement.
        ++sNumAvailableVoices;
    }
}

int SoundEngineGC::GetReleaseCount() {
    return Releases().count;
}

// ---- Shutdown and memory images ---------------------------------------------------------------

void SoundEngineGC::DestroyFast() {
    // Nothing is deleted here: the engine, its tables and the bank stay in place, and only
    // playback stops.
    if (MusicControllerGC::sInstance) MusicControllerGC::sInstance->Flush();
    host::audio::dtk::Shutdown();
    mix::Quit();
    ax::Quit();
}

void SoundEngineGC::WaitForDrain() {
    int streak = 0;
    int maxStreak = 0;
    int last = -1;
    // At most 60 rounds of two retraces, about two seconds at 60 a second, so a buffer that never
    // ends cannot block the caller for good.
    for (int round = 0; round < 60; ++round) {
        const int count = SoundBufferManager::ActiveCount();
        if (count == 0) break;
        // Gives up when the count is stuck. With three buffers that never end, the first round
        // sets last, the next twelve raise the streak to 12, and the fourteenth makes it 13 and
        // leaves.
        if (count == last) {
            ++streak;
            if (streak > maxStreak) maxStreak = streak;
            if (streak > 12) break;
        } else {
            streak = 0;
        }
        last = count;
        SoundBufferManager::Update();
        host::vi::WaitForRetrace();
        host::vi::WaitForRetrace();
    }
    host::os::Report("maxStreak %d\n", maxStreak);
    // Removed only after the wait, since voices released during it still need the callback to be
    // freed.
    ax::RegisterCallback(nullptr);
    // The mixer finishes its current frame at the next poll point.
    host::os::PollInterrupts();
}

void SoundEngineGC::PrepLoad() {
    // Leaves the frame callback off; PostLoad must follow, or released voices stay queued and the
    // budget is not refilled.
    WaitForDrain();
}

void SoundEngineGC::PreDump() {
    WaitForDrain();
}

void SoundEngineGC::PostLoad() {
    ax::RegisterCallback(CallbackAudioFrame);
}

void SoundEngineGC::PostDump() {
    // Voices queued since PreDump are freed at the first audio frame after this.
    ax::RegisterCallback(CallbackAudioFrame);
}
