// The input journal and the sync values. Values are stored and checksummed as the big-endian
// bytes the console held in memory, so recordings and turn checksums mean the same everywhere.
#include "engine/core/KedoJournal.h"

#include "engine/core/KedoCRC.h"
#include "host/os/OS.h"

#include <cstring>

namespace {

KedoJournalStream* journal = nullptr;
bool jRecord = false;
// The first use of each half starts it afresh: a memory image written mid-run must not carry
// a stream pointer of the run that wrote it.
bool jFirst = true;

KedoJournalStream* values = nullptr;
bool vRecord = false;
bool vFirst = true;
int32_t vLevel = 0;
uint32_t valueCount = 0;
int32_t cmpDisableCount = 0;
int32_t ioDisableCount = 0;
uint32_t crcSeed = 0;
uint32_t reloadCount = 0;

const bool kNotPredicting = false;
const bool* predicting = &kNotPredicting;

void JournalFirstUse() {
    if (!jFirst) return;
    jFirst = false;
    journal = nullptr;
    jRecord = false;
}

void ValuesFirstUse() {
    if (!vFirst) return;
    vFirst = false;
    values = nullptr;
    vLevel = 0;
    vRecord = false;
}

void StoreBig(uint32_t v, uint8_t out[4]) {
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}

uint32_t LoadBig(const uint8_t in[4]) {
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]);
}

uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

float BitsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void Fold(uint32_t bits) {
    uint8_t bytes[4];
    StoreBig(bits, bytes);
    crcSeed = CalcCRC(bytes, 4, crcSeed);
}

void CloseValues() {
    delete values;
    values = nullptr;
}

void CloseJournal() {
    delete journal;
    journal = nullptr;
}

// Moves one 4-byte value through the value stream. Returns false when nothing was played back
// (not streaming, recording, or the stream ran out during this read).
bool StreamValue(uint32_t bits, uint32_t* played) {
    if (!values) return false;
    uint8_t bytes[4];
    bool got = false;
    if (vRecord) {
        StoreBig(bits, bytes);
        values->Write(bytes, 4);
    } else {
        values->Read(bytes, 4);
        // A read that ran off the end of the recording holds no value to compare with.
        got = values->IsGood();
        *played = LoadBig(bytes);
    }
    if (!values->IsGood()) CloseValues();
    return got;
}

// The type rules common to both forms; true when the value is to reach the stream.
bool PassesRules(KedoValue::Type type) {
    ValuesFirstUse();
    if (ioDisableCount > 0) return false;
    if (type == KedoValue::kNever || type > vLevel) return false;
    if ((type == KedoValue::kTurn || type == KedoValue::kTurnExtra) && *predicting) return false;
    ++valueCount;
    return values != nullptr;
}

[[noreturn]] void OutOfSync() {
    host::os::Panic("KedoRecord", 249, "Journal out of sync");
}

void RecordValue(int value, KedoValue::Type type) {
    if (!PassesRules(type)) return;
    uint32_t played = 0;
    if (StreamValue(static_cast<uint32_t>(value), &played) && cmpDisableCount <= 0 &&
        static_cast<int>(played) != value)
        OutOfSync();
}

void RecordValue(float value, KedoValue::Type type) {
    if (!PassesRules(type)) return;
    uint32_t played = 0;
    if (StreamValue(FloatBits(value), &played) && cmpDisableCount <= 0 && BitsFloat(played) != value)
        OutOfSync();
}

} // namespace

void KedoJournal::Record(int& value) {
    JournalFirstUse();
    if (journal) {
        uint8_t bytes[4];
        if (jRecord) {
            StoreBig(static_cast<uint32_t>(value), bytes);
            journal->Write(bytes, 4);
        } else {
            journal->Read(bytes, 4);
            // Past the end of the recording the live value stands.
            if (journal->IsGood()) value = static_cast<int>(LoadBig(bytes));
        }
        if (!journal->IsGood()) CloseJournal();
    }
    RecordValue(value, KedoValue::kUnchecked);
}

void KedoJournal::Record(void* data, int size) {
    JournalFirstUse();
    if (!journal || !data || size <= 0) return;
    if (jRecord) {
        journal->Write(data, size);
    } else {
        // Read aside so that a recording that ends mid-block leaves the live block whole.
        uint8_t small[64];
        uint8_t* buffer = size <= int(sizeof(small)) ? small : new uint8_t[size];
        journal->Read(buffer, size);
        if (journal->IsGood()) std::memcpy(data, buffer, size);
        if (buffer != small) delete[] buffer;
    }
    if (!journal->IsGood()) CloseJournal();
}

bool KedoJournal::NotPlaying() {
    JournalFirstUse();
    return jRecord || !journal;
}

void KedoJournal::SetStream(KedoJournalStream* stream, bool record) {
    JournalFirstUse();
    if (stream != journal) CloseJournal();
    journal = stream;
    jRecord = stream && record;
}

void KedoValue::Record(int value, Type type) {
    if (type != kUnchecked) Fold(static_cast<uint32_t>(value));
    RecordValue(value, type);
}

void KedoValue::Record(float value, Type type) {
    if (type != kUnchecked) Fold(FloatBits(value));
    RecordValue(value, type);
}

int KedoValue::GetCheckSum() {
    return static_cast<int>(crcSeed);
}

void KedoValue::SetCheckSum(int checksum) {
    crcSeed = static_cast<uint32_t>(checksum);
}

void KedoValue::SetStream(KedoJournalStream* stream, bool record, int level) {
    ValuesFirstUse();
    if (stream != values) CloseValues();
    values = stream;
    vRecord = stream && record;
    vLevel = level;
}

void KedoValue::DisableIO() {
    ++ioDisableCount;
}
void KedoValue::EnableIO() {
    --ioDisableCount;
}
void KedoValue::DisableCompare() {
    ++cmpDisableCount;
}
void KedoValue::EnableCompare() {
    --cmpDisableCount;
}
uint32_t KedoValue::GetValueCount() {
    return valueCount;
}

void KedoValue::SetPredictionFlag(const bool* inProgress) {
    predicting = inProgress ? inProgress : &kNotPredicting;
}

void CloseRecording() {
    CloseJournal();
    CloseValues();
}

void KedoRecord_PrepLoad() {
    CloseRecording();
}

void KedoRecord_PreDump() {
    CloseRecording();
    jFirst = true;
    vFirst = true;
}

void KedoRecord_PostLoad() {
    ++reloadCount;
}
