// The memory card's in-memory image: directory, block accounting and the byte forms of the card
// header and the status records.
#include "host/card/CardImage.h"

#include "host/os/Endian.h"

#include <cstring>

namespace host::card {
namespace {

// Card header, 28 bytes: 0 "KCRD", 4 device (u8), 5 spare, 6 size in megabits (u16), 8 encoding
// (u16), 10 spare (u16), 12 sector size (u32), 16 serial number (u64), 24 checksum of bytes 0..23.
constexpr uint8_t kHeaderMagic[4] = {'K', 'C', 'R', 'D'};
// Status record, 68 bytes: 0 "KCS1", 4 file name (32), 36 length, 40 time, 44 game code (4),
// 48 maker code (2), 50 banner format (u8), 51 spare, 52 icon address, 56 icon format (u16),
// 58 icon speeds (u16), 60 comment address, 64 checksum of bytes 0..63.
constexpr uint8_t kStatMagic[4] = {'K', 'C', 'S', '1'};

// Each step XORs in a byte and multiplies by an odd constant modulo 2^32. Both can be undone, so
// two inputs of equal length that differ in one byte never give the same result.
uint32_t Checksum(const uint8_t* bytes, std::size_t size) {
    uint32_t h = 2166136261u; // FNV-1a
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

// Even the largest size, 128 megabits, is 16777216 bytes, so CardBytes cannot overflow 32 bits for
// a size accepted here.
bool ValidSizeMbits(uint16_t mbits) {
    return mbits == 4 || mbits == 8 || mbits == 16 || mbits == 32 || mbits == 64 || mbits == 128;
}

// A power of two has no bit in common with the number below it: 16384 & 16383 is 0 and passes,
// while 12000 & 11999 is not 0 and fails.
bool ValidSectorSize(uint32_t size) {
    return size >= 8192 && size <= 131072 && (size & (size - 1)) == 0;
}

uint32_t CardBytes(uint16_t mbits) {
    return uint32_t(mbits) * (1024u * 1024u / 8u);
}

} // namespace

// The field has no terminator when the name fills it, so it is not read as a C string. For a
// shorter name the byte after the match must be NUL: "sav" matches the first three bytes of
// "save", but the next byte is 'e', so the result is false.
bool NameEquals(const char field[kFileNameMax], const char* name) {
    std::size_t n = std::strlen(name);
    if (n > kFileNameMax) return false;
    if (std::memcmp(field, name, n) != 0) return false;
    return n == kFileNameMax || field[n] == 0;
}

std::vector<uint8_t> EncodeHeader(const CardHeader& header) {
    std::vector<uint8_t> b(kHeaderBytes, 0);
    std::memcpy(b.data(), kHeaderMagic, 4);
    b[4] = header.device;
    os::StoreBE16(&b[6], header.sizeMbits);
    os::StoreBE16(&b[8], header.encoding);
    os::StoreBE32(&b[12], header.sectorSize);
    os::StoreBE32(&b[16], uint32_t(header.serial >> 32));
    os::StoreBE32(&b[20], uint32_t(header.serial));
    // The checksum goes in last because it covers all the bytes before it, including the spare
    // ones left at zero.
    os::StoreBE32(&b[24], Checksum(b.data(), 24));
    return b;
}

bool DecodeHeader(const uint8_t* bytes, std::size_t size, CardHeader& header, std::string& error) {
    // The exact size comes first, since every later read uses a fixed offset.
    if (size != kHeaderBytes) {
        error =
            "card header has " + std::to_string(size) + " bytes, expected " + std::to_string(kHeaderBytes);
        return false;
    }
    if (std::memcmp(bytes, kHeaderMagic, 4) != 0) {
        error = "card header has no card signature";
        return false;
    }
    if (os::LoadBE32(bytes + 24) != Checksum(bytes, 24)) {
        error = "card header checksum does not match";
        return false;
    }
    CardHeader h;
    h.device = bytes[4];
    h.sizeMbits = os::LoadBE16(bytes + 6);
    h.encoding = os::LoadBE16(bytes + 8);
    h.sectorSize = os::LoadBE32(bytes + 12);
    h.serial = (uint64_t(os::LoadBE32(bytes + 16)) << 32) | os::LoadBE32(bytes + 20);
    // The sector size is checked before it is used as a divisor, so zero never reaches the
    // division. A card must also have more blocks than the system takes: 4 megabits with
    // 131072-byte sectors gives 4 blocks and is refused.
    if (h.device > 1 || !ValidSizeMbits(h.sizeMbits) || !ValidSectorSize(h.sectorSize) ||
        CardBytes(h.sizeMbits) / h.sectorSize <= uint32_t(kSystemBlocks)) {
        error = "card header describes no valid card geometry";
        return false;
    }
    // The caller's header is written only here, so a failed decode leaves it as it was.
    header = h;
    return true;
}

std::vector<uint8_t> EncodeStatusRecord(const Stat& s) {
    std::vector<uint8_t> b(kStatusRecordBytes, 0);
    std::memcpy(b.data(), kStatMagic, 4);
    // All 32 bytes are copied, as a name of full length carries no NUL.
    std::memcpy(&b[4], s.fileName, kFileNameMax);
    os::StoreBE32(&b[36], s.length);
    os::StoreBE32(&b[40], s.time);
    std::memcpy(&b[44], s.gameName, 4);
    std::memcpy(&b[48], s.company, 2);
    b[50] = s.bannerFormat;
    os::StoreBE32(&b[52], s.iconAddr);
    os::StoreBE16(&b[56], s.iconFormat);
    os::StoreBE16(&b[58], s.iconSpeed);
    os::StoreBE32(&b[60], s.commentAddr);
    os::StoreBE32(&b[64], Checksum(b.data(), 64));
    return b;
}

bool DecodeStatusRecord(const uint8_t* bytes, std::size_t size, uint32_t sectorSize, uint32_t capacityBytes,
                        Stat& stat, std::string& error) {
    if (size != kStatusRecordBytes) {
        error = "status record has " + std::to_string(size) + " bytes, expected " +
                std::to_string(kStatusRecordBytes);
        return false;
    }
    if (std::memcmp(bytes, kStatMagic, 4) != 0) {
        error = "status record has no signature";
        return false;
    }
    if (os::LoadBE32(bytes + 64) != Checksum(bytes, 64)) {
        error = "status record checksum does not match";
        return false;
    }
    Stat s;
    std::memcpy(s.fileName, bytes + 4, kFileNameMax);
    s.length = os::LoadBE32(bytes + 36);
    s.time = os::LoadBE32(bytes + 40);
    std::memcpy(s.gameName, bytes + 44, 4);
    std::memcpy(s.company, bytes + 48, 2);
    s.bannerFormat = bytes[50];
    s.iconAddr = os::LoadBE32(bytes + 52);
    s.iconFormat = os::LoadBE16(bytes + 56);
    s.iconSpeed = os::LoadBE16(bytes + 58);
    s.commentAddr = os::LoadBE32(bytes + 60);
    if (s.fileName[0] == 0) {
        error = "status record has an empty file name";
        return false;
    }
    // Testing for a zero sector size first keeps the remainder from dividing by zero. With
    // 8192-byte sectors a length of 16384 passes, while 12288 fails, as does 16384 on a card with
    // a capacity of 8192.
    if (sectorSize == 0 || s.length == 0 || s.length % sectorSize != 0 || s.length > capacityBytes) {
        error = "status record claims a file length of " + std::to_string(s.length) + " bytes";
        return false;
    }
    stat = s;
    return true;
}

// For 16 megabits and 8192-byte sectors this is 2097152 / 8192 = 256 blocks, less 5, so 251. The
// header's sector size must not be zero.
int32_t CardImage::UserBlocks() const {
    return int32_t(CardBytes(mHeader.sizeMbits) / mHeader.sectorSize) - kSystemBlocks;
}

int32_t CardImage::BlocksFor(uint32_t bytes) const {
    // Rounds up, so 8193 bytes take two 8192-byte blocks and 0 bytes take none. The sum is done in
    // 64 bits because a count near 4 GiB would wrap in 32.
    return int32_t((uint64_t(bytes) + mHeader.sectorSize - 1) / mHeader.sectorSize);
}

// Counted afresh from the directory at each call, so there is no total to keep in step when
// entries change. A damaged entry has no usable length and is charged by its reserved bytes.
int32_t CardImage::UsedBlocks() const {
    int32_t used = 0;
    for (const CardEntry& e : mEntries) {
        if (e.state == CardEntry::State::Used) used += BlocksFor(e.stat.length);
        if (e.state == CardEntry::State::Damaged) used += BlocksFor(e.reservedBytes);
    }
    return used;
}

int32_t CardImage::FreeEntries() const {
    int32_t n = 0;
    for (const CardEntry& e : mEntries) n += e.state == CardEntry::State::Empty;
    return n;
}

bool CardImage::HasDamage() const {
    for (const CardEntry& e : mEntries)
        if (e.state == CardEntry::State::Damaged) return true;
    return false;
}

// The codes are compared as exactly 4 and 2 bytes and need no terminator. Damaged entries are
// skipped, as they have no name to compare. PlanCreate takes a result of zero or more as a match,
// so the no-file code must stay negative.
int32_t CardImage::Find(const char* fileName, const char* gameCode, const char* makerCode) const {
    for (int32_t i = 0; i < kDirectoryEntries; ++i) {
        const CardEntry& e = mEntries[std::size_t(i)];
        if (e.state != CardEntry::State::Used) continue;
        if (std::memcmp(e.stat.gameName, gameCode, 4) != 0 || std::memcmp(e.stat.company, makerCode, 2) != 0)
            continue;
        if (NameEquals(e.stat.fileName, fileName)) return i;
    }
    return kResultNoFile;
}

int32_t CardImage::PlanCreate(const char* fileName, uint32_t size, const char* gameCode,
                              const char* makerCode, int32_t* fileNo) const {
    if (!fileName || fileName[0] == 0 || size == 0 || size % mHeader.sectorSize != 0)
        return kResultFatalError;
    if (std::strlen(fileName) > kFileNameMax) return kResultNameTooLong;
    if (Find(fileName, gameCode, makerCode) >= 0) return kResultExist;
    // The lowest empty slot wins. Damaged slots are passed over, which keeps their host files from
    // being overwritten.
    int32_t free = -1;
    for (int32_t i = 0; i < kDirectoryEntries && free < 0; ++i)
        if (mEntries[std::size_t(i)].state == CardEntry::State::Empty) free = i;
    if (free < 0) return kResultNoEntry;
    // Both sides are signed, so if damaged files push the free count below zero the request is
    // still refused. The caller's slot number is set only after this last check.
    if (BlocksFor(size) > FreeBlocks()) return kResultInsufficientSpace;
    *fileNo = free;
    return kResultReady;
}

// Nothing is checked here: the slot and the arguments must be ones PlanCreate has just accepted.
void CardImage::Create(int32_t fileNo, const char* fileName, uint32_t size, const char* gameCode,
                       const char* makerCode, uint32_t time) {
    CardEntry& e = mEntries[std::size_t(fileNo)];
    e = CardEntry{};
    e.state = CardEntry::State::Used;
    // Pads a short name with NULs and leaves a 32-byte name without one, which is the form
    // NameEquals expects.
    std::strncpy(e.stat.fileName, fileName, kFileNameMax);
    e.stat.length = size;
    e.stat.time = time;
    std::memcpy(e.stat.gameName, gameCode, 4);
    std::memcpy(e.stat.company, makerCode, 2);
    e.data.assign(size, 0);
}

// Damaged entries are dropped too, which frees their blocks. The header keeps its device, sizes
// and serial number; only the encoding is reset.
void CardImage::Format() {
    for (CardEntry& e : mEntries) e = CardEntry{};
    mHeader.encoding = kEncodingHere;
}

} // namespace host::card
