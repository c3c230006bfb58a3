// Name CRCs and the debug table of the texts they were made from.
#include "engine/core/KedoCRC.h"

#include <cstring>
#include <new>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoList.h"
#include "engine/core/KedoStartup.h"
#include "engine/core/KedoTree.h"
#include "host/os/OS.h"

namespace {

// Slicing by eight: slice[k][b] is the CRC register after byte b followed by k zero bytes, so
// eight bytes fold in with eight independent lookups instead of eight dependent steps. The result
// equals the byte-at-a-time definition.
using SliceTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr SliceTables MakeSlices() {
    SliceTables t{};
    t[0] = InternalCRC::table32;
    for (int k = 1; k < 8; ++k)
        for (int b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] << 8) ^ t[0][t[k - 1][b] >> 24];
    return t;
}

constexpr SliceTables kSlices = MakeSlices();

struct NoFold {
    uint8_t operator()(uint8_t b) const { return b; }
};
struct LowerFold {
    uint8_t operator()(uint8_t b) const { return InternalCRC::toLower[b]; }
};

template <class Fold>
uint32_t Crc(const uint8_t* p, unsigned int length, uint32_t seed, Fold fold) {
    uint32_t crc = ~seed;
    for (; length >= 8; p += 8, length -= 8) {
        uint32_t hi = crc ^ (uint32_t(fold(p[0])) << 24 | uint32_t(fold(p[1])) << 16 |
                             uint32_t(fold(p[2])) << 8 | fold(p[3]));
        crc = kSlices[7][hi >> 24] ^ kSlices[6][(hi >> 16) & 0xFF] ^ kSlices[5][(hi >> 8) & 0xFF] ^
              kSlices[4][hi & 0xFF] ^ kSlices[3][fold(p[4])] ^ kSlices[2][fold(p[5])] ^
              kSlices[1][fold(p[6])] ^ kSlices[0][fold(p[7])];
    }
    for (; length > 0; ++p, --length) crc = InternalCRC::Step(crc, fold(*p));
    return ~crc;
}

} // namespace

unsigned int CalcCRC(const void* data, unsigned int length, unsigned int seed) {
    if (!data || length == 0) return seed;
    return Crc(static_cast<const uint8_t*>(data), length, seed, NoFold{});
}

unsigned int CalcLowerCRC(const void* data, unsigned int length, unsigned int seed) {
    if (!data || length == 0) return seed;
    return Crc(static_cast<const uint8_t*>(data), length, seed, LowerFold{});
}

unsigned int CalcStrCRC(const char* text, unsigned int seed) {
    if (!text) return seed;
    KedoStartup::InitEngine();
    unsigned int crc = CalcLowerCRC(text, seed);
    if (InternalCRC::CRCInverse* table = InternalCRC::CRCInverse::crcInverseDatabase)
        table->AddString(crc, text);
    return crc;
}

// A string id is a name CRC.
unsigned int CalcStrID(const char* text, unsigned int seed) {
    return CalcStrCRC(text, seed);
}

const char* InvertCRC(unsigned int crc) {
    KedoStartup::InitEngine();
    InternalCRC::CRCInverse* table = InternalCRC::CRCInverse::crcInverseDatabase;
    return table ? table->Find(crc) : nullptr;
}

const char* InvertStrID(unsigned int id) {
    return InvertCRC(id);
}

namespace InternalCRC {

// Both live in permanent memory, as do their nodes and the text blocks; the block list is kept
// newest first.
using KedoCRCPoolList = KedoList<char*>;
struct CRCInverse::Tables {
    KedoTree<char*, unsigned int> tree{KedoAllocator::GetVisPermAllocator()};
    KedoCRCPoolList blocks{KedoAllocator::GetVisPermAllocator()};
};

CRCInverse* CRCInverse::crcInverseDatabase = nullptr;

CRCInverse::CRCInverse() {
    void* storage = KedoAllocator::GetVisPermAllocator()->malloc(sizeof(Tables));
    if (!storage) host::os::Panic(__FILE__, __LINE__, "no permanent memory for the name table");
    mTables = new (storage) Tables;
}

CRCInverse::~CRCInverse() {
    mTables->~Tables();
}

bool CRCInverse::AddBlock() {
    char* block = static_cast<char*>(KedoAllocator::GetVisPermAllocator()->malloc(kBlockBytes));
    if (!block || !mTables->blocks.Prepend(block)) return false;
    mWrite = block;
    mRemaining = kBlockBytes;
    return true;
}

void CRCInverse::AddString(unsigned int crc, const char* text) {
    if (!mWrite && !AddBlock()) return;
    if (mTables->tree.Find(crc)) return; // the first text recorded for a CRC stays
    std::size_t n = std::strlen(text) + 1;
    if (n > kBlockBytes) return;
    if (n > mRemaining && !AddBlock()) return; // the rest of the old block stays empty
    std::memcpy(mWrite, text, n);
    mTables->tree.Insert(mWrite, crc);
    mWrite += n;
    mRemaining -= unsigned(n);
}

const char* CRCInverse::Find(unsigned int crc) const {
    auto* node = mTables->tree.Find(crc);
    return node ? node->GetValue() : nullptr;
}

int CRCInverse::GetBlockCount() const {
    return mTables->blocks.GetCount();
}

int CRCInverse::GetCount() const {
    return mTables->tree.GetCount();
}

void Startup() {
    if (CRCInverse::crcInverseDatabase) return;
    alignas(CRCInverse) static unsigned char storage[sizeof(CRCInverse)];
    CRCInverse* table = new (storage) CRCInverse; // lives for the whole run
    table->AddBlock();
    CRCInverse::crcInverseDatabase = table;
}

} // namespace InternalCRC
