// The memory card as an in-memory image: the card header, the 127 directory entries with their
// status records and data, and the block accounting. Knows nothing of host files; the byte forms
// of the header and of a status record (what the storage layer keeps on the host) are encoded and
// decoded here, field by field, big-endian.
//
// Invariants: an entry is empty, used (status record and data of exactly `length` bytes) or
// damaged (its status record could not be read; its directory slot and the blocks its data file
// holds stay reserved so that nothing is written over it).
#pragma once

#include "host/card/CARD.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::card {

constexpr uint16_t kEncodingHere = 0; // the region of this console

struct CardHeader {
    uint8_t device = 0; // 0 a memory card, 1 some other device
    uint16_t sizeMbits = kSize16Mbit;
    uint16_t encoding = kEncodingHere;
    uint32_t sectorSize = kSectorSize;
    uint64_t serial = 0;
};

struct CardEntry {
    enum class State : uint8_t { Empty, Used, Damaged };
    State state = State::Empty;
    Stat stat;
    std::vector<uint8_t> data;
    uint32_t reservedBytes = 0; // a damaged entry: the size of whatever data it left behind
};

constexpr std::size_t kHeaderBytes = 28;
constexpr std::size_t kStatusRecordBytes = 68;

std::vector<uint8_t> EncodeHeader(const CardHeader& header);
// False with a message when the bytes are not a card header (size, magic, checksum, geometry).
bool DecodeHeader(const uint8_t* bytes, std::size_t size, CardHeader& header, std::string& error);
std::vector<uint8_t> EncodeStatusRecord(const Stat& stat);
// False with a message when the bytes are not an intact status record. `sectorSize` and
// `capacityBytes` bound the file length it may claim.
bool DecodeStatusRecord(const uint8_t* bytes, std::size_t size, uint32_t sectorSize, uint32_t capacityBytes,
                        Stat& stat, std::string& error);

class CardImage {
public:
    CardImage() = default;
    explicit CardImage(const CardHeader& header) : mHeader(header) {}

    const CardHeader& Header() const { return mHeader; }
    CardHeader& Header() { return mHeader; }
    const CardEntry& Entry(int32_t fileNo) const { return mEntries[std::size_t(fileNo)]; }
    CardEntry& Entry(int32_t fileNo) { return mEntries[std::size_t(fileNo)]; }

    // Blocks for files: the card's blocks less the system's.
    int32_t UserBlocks() const;
    int32_t UsedBlocks() const;
    int32_t FreeBlocks() const { return UserBlocks() - UsedBlocks(); }
    int32_t FreeEntries() const;
    bool HasDamage() const;
    int32_t BlocksFor(uint32_t bytes) const;

    // The entry of this game's file of that name, or no file.
    int32_t Find(const char* fileName, const char* gameCode, const char* makerCode) const;
    // Checks a creation against the directory and the space: ready and the entry it will use, or
    // the failure (name too long, exists, no entry, insufficient space, fatal for a bad length).
    int32_t PlanCreate(const char* fileName, uint32_t size, const char* gameCode, const char* makerCode,
                       int32_t* fileNo) const;
    // Fills the planned entry (zeroed data).
    void Create(int32_t fileNo, const char* fileName, uint32_t size, const char* gameCode,
                const char* makerCode, uint32_t time);
    void Clear(int32_t fileNo) { mEntries[std::size_t(fileNo)] = CardEntry{}; }
    void Format();

private:
    CardHeader mHeader;
    std::array<CardEntry, kDirectoryEntries> mEntries;
};

// The 32-byte name field compared as the console compares it: up to the first NUL or 32 bytes.
bool NameEquals(const char field[kFileNameMax], const char* name);

} // namespace host::card
