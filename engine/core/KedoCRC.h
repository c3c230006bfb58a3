// Name CRCs: the engine names objects, classes, files, scopes, variables and keywords by 32-bit
// CRCs, and checksums raw bytes with the same CRC.
//
// CRC-32, polynomial 0x04C11DB7, most significant bit first, started from NOT seed and returned
// complemented; with seed 0 this is CRC-32/BZIP2. A previous result passed as the seed continues the
// CRC over the concatenation. The name forms fold ASCII A-Z to a-z only; bytes 128-255 stay.
// CalcStrCRC and CalcStrID also record the text in a debug table so that messages can print a name
// back from its CRC.
#pragma once

#include <array>
#include <cstdint>

namespace InternalCRC {

constexpr uint32_t kPolynomial = 0x04C11DB7u;

constexpr std::array<uint32_t, 256> MakeTable32() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ kPolynomial : c << 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint8_t, 256> MakeToLower() {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i >= 'A' && i <= 'Z' ? i + ('a' - 'A') : i);
    return table;
}

inline constexpr std::array<uint32_t, 256> table32 = MakeTable32();
inline constexpr std::array<uint8_t, 256> toLower = MakeToLower();

constexpr uint32_t Step(uint32_t crc, uint8_t byte) {
    return (crc << 8) ^ table32[(crc >> 24) ^ byte];
}

// Engine start-up step: makes the debug name table with one empty text block.
void Startup();

// The debug name table: CRC to the first text recorded for it. Texts are copied into 64 KB blocks
// from the permanent allocator and never removed; the first text recorded for a CRC stays.
class CRCInverse {
public:
    static constexpr unsigned int kBlockBytes = 65536;

    // The one table of the engine, made by Startup.
    static CRCInverse* crcInverseDatabase;

    CRCInverse();
    ~CRCInverse();
    CRCInverse(const CRCInverse&) = delete;
    CRCInverse& operator=(const CRCInverse&) = delete;

    // A text longer than a block (65535 characters), or one for which no block can be had, is not
    // recorded.
    void AddString(unsigned int crc, const char* text);
    // The recorded text, or null.
    const char* Find(unsigned int crc) const;

    unsigned int GetRemaining() const { return mRemaining; }
    const char* GetWritePointer() const { return mWrite; }
    int GetBlockCount() const;
    int GetCount() const;

private:
    friend void Startup();
    struct Tables;
    bool AddBlock();

    Tables* mTables; // the CRC tree and the block list, in permanent memory
    char* mWrite = nullptr;
    unsigned int mRemaining = 0;
};

} // namespace InternalCRC

unsigned int CalcCRC(const void* data, unsigned int length, unsigned int seed);
unsigned int CalcLowerCRC(const void* data, unsigned int length, unsigned int seed);

// Needs no engine start-up and can run in constant evaluation, so type ids made from it are ready
// before any dynamic initialiser runs.
constexpr unsigned int CalcLowerCRC(const char* text, unsigned int seed) {
    if (!text) return seed;
    uint32_t crc = ~seed;
    for (; *text; ++text) crc = InternalCRC::Step(crc, InternalCRC::toLower[uint8_t(*text)]);
    return ~crc;
}

// Name CRCs whose text is kept for messages; they bring the engine up first.
unsigned int CalcStrCRC(const char* text, unsigned int seed);
unsigned int CalcStrID(const char* text, unsigned int seed);
// The text recorded for a CRC, or null.
const char* InvertCRC(unsigned int crc);
const char* InvertStrID(unsigned int id);
