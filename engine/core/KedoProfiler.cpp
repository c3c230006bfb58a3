// The section profiler. Time is the system clock in seconds.
#include "engine/core/KedoProfiler.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoTime.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

KedoProfilerData* KedoProfiler::mParent = nullptr;
int KedoProfiler::mNumOpen = 0;
double KedoProfiler::mStartTime = 0.0;
int KedoProfiler::mFrameCount = 0;

namespace {

using RecordList = KedoVisList<KedoProfilerData>;

// Made on first use rather than at static initialisation, so that a section bracketed by another
// static initialiser finds it ready.
RecordList& List() {
    static RecordList list;
    return list;
}

double Now() {
    return KedoTime::GetSysClock() * 0.001;
}

// Sections are opened every turn by the same few names: the record last found for a name is kept
// by the name's address, and taken again while the text there is still the same, which costs far
// less than the name's CRC and the walk of the list. Emptied with the list.
struct Remembered {
    const char* name = nullptr;
    KedoProfilerData* record = nullptr;
    char text[48] = {};
};
Remembered gRemembered[16];

Remembered& RememberedFor(const char* name) {
    return gRemembered[(uintptr_t(name) * 0x9E3779B1u) >> 28 & 15u];
}

RecordList::KedoListNode* NodeOf(const KedoProfilerData* record) {
    for (auto* node = List().GetFirst(); node; node = node->GetNext())
        if (&node->GetValue() == record) return node;
    return nullptr;
}

} // namespace

const KedoList<KedoProfilerData>& KedoProfiler::GetList() {
    return List();
}

KedoProfilerData* KedoProfiler::GetData(const char* name) {
    if (!name) name = "";
    Remembered& remembered = RememberedFor(name);
    if (remembered.name == name && std::strcmp(remembered.text, name) == 0) return remembered.record;
    auto remember = [&](KedoProfilerData* record) {
        if (record && std::strlen(name) < sizeof remembered.text) {
            remembered.name = name;
            remembered.record = record;
            std::strcpy(remembered.text, name);
        }
        return record;
    };
    const unsigned int crc = CalcLowerCRC(name, 0);
    for (auto* node = List().GetFirst(); node; node = node->GetNext())
        if (node->GetValue().crc == crc) return remember(&node->GetValue());

    KedoProfilerData record;
    record.crc = crc;
    record.parent = mParent;
    static const char kDashes[] = "-----";
    const int depth = mNumOpen < 0 ? 0 : mNumOpen > 5 ? 5 : mNumOpen;
    std::snprintf(record.label, sizeof(record.label), "%s%s", kDashes + (5 - depth), name);

    // Without a listed parent the null node makes this an append.
    RecordList::KedoListNode* node = List().InsertAfter(mParent ? NodeOf(mParent) : nullptr, record);
    return remember(node ? &node->GetValue() : nullptr);
}

void KedoProfiler::Start(const char* name) {
    KedoProfilerData* record = GetData(name);
    if (!record) return;
    mParent = record;
    record->start = Now();
    ++record->entries;
    ++mNumOpen;
}

void KedoProfiler::End(const char* name) {
    KedoProfilerData* record = GetData(name);
    if (!record) return;
    mParent = record->parent;
    record->accumulated += Now() - record->start;
    --mNumOpen;
}

void KedoProfiler::Update(double interval) {
    ++mFrameCount;
    const double now = Now();
    const double elapsed = now - mStartTime;
    if (!(elapsed > interval)) return;
    if (mStartTime != 0.0) {
        for (auto* node = List().GetFirst(); node; node = node->GetNext()) {
            KedoProfilerData& record = node->GetValue();
            const float share = static_cast<float>(100.0 * record.accumulated / elapsed);
            const float calls = static_cast<float>(record.entries) / static_cast<float>(mFrameCount);
            std::snprintf(record.report, sizeof(record.report), "%03.0f (%03.01f calls)", share, calls);
            record.start = 0.0;
            record.accumulated = 0.0;
            record.entries = 0;
        }
    }
    mFrameCount = 0;
    mStartTime = now;
}

void KedoProfiler::Flush() {
    List().RemoveAll();
    for (Remembered& r : gRemembered) r = Remembered{};
}
