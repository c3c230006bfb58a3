/*
 * Pins down the journal header's byte layout, the files its decoder must refuse, and the hash that
 * identifies a world. The cases work on buffers in memory, and the refusals start from a valid
 * header and spoil one thing at a time, so each error can have only one cause.
 */
#include "main/JournalFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using host::main::DecodeJournalHeader;
using host::main::EncodeJournalHeader;
using host::main::JournalHeader;
using host::main::kJournalHeaderSize;

TEST(JournalFileTest, HeaderHoldsTheMissionAndWorldHashAsLaidOut) {
    uint8_t bytes[kJournalHeaderSize];
    EncodeJournalHeader(JournalHeader{"demo.wld", 0x12345678u}, bytes);
    // The version appears as 0, 0, 0, 1, high byte first, and the zero after the name shows where
    // the padding starts.
    const uint8_t head[] = {'K', 'J', 'N', 'L', 0, 0, 0, 1, 'd', 'e', 'm', 'o', '.', 'w', 'l', 'd', 0};
    EXPECT_EQ(std::memcmp(bytes, head, sizeof head), 0);
    const uint8_t hash[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(std::memcmp(bytes + 40, hash, 4), 0);
    JournalHeader back;
    std::string error;
    ASSERT_TRUE(DecodeJournalHeader(bytes, sizeof bytes, back, error)) << error;
    EXPECT_EQ(back.mission, "demo.wld");
    EXPECT_EQ(back.worldHash, 0x12345678u);

    // A name of 31 characters fills the field but its terminator.
    const std::string longest(31, 'm');
    EncodeJournalHeader(JournalHeader{longest, 0}, bytes);
    ASSERT_TRUE(DecodeJournalHeader(bytes, sizeof bytes, back, error));
    EXPECT_EQ(back.mission, longest);
}

TEST(JournalFileTest, RefusesOtherFilesAndVersions) {
    uint8_t bytes[kJournalHeaderSize];
    EncodeJournalHeader(JournalHeader{"demo.wld", 1}, bytes);
    JournalHeader header;
    std::string error;
    // One byte short, 43 instead of 44, is refused even though the magic is intact.
    EXPECT_FALSE(DecodeJournalHeader(bytes, sizeof bytes - 1, header, error));
    EXPECT_NE(error.find("not a journal file"), std::string::npos);
    uint8_t other[kJournalHeaderSize];
    std::memcpy(other, bytes, sizeof other);
    other[0] = 'J'; // an older journal starts with its first record's tag
    EXPECT_FALSE(DecodeJournalHeader(other, sizeof other, header, error));
    EXPECT_NE(error.find("not a journal file"), std::string::npos);
    std::memcpy(other, bytes, sizeof other);
    // Byte 7 is the low byte of the big-endian version, so this turns version 1 into 2.
    other[7] = 2;
    EXPECT_FALSE(DecodeJournalHeader(other, sizeof other, header, error));
    EXPECT_NE(error.find("journal version 2"), std::string::npos) << error;
    // A name field without its terminator.
    std::memcpy(other, bytes, sizeof other);
    // Fills all of bytes 8 to 39, which leaves no zero inside the field.
    std::memset(other + 8, 'm', 32);
    EXPECT_FALSE(DecodeJournalHeader(other, sizeof other, header, error));
    EXPECT_NE(error.find("mission name has no end"), std::string::npos) << error;
}

TEST(JournalFileTest, WorldHashIsFnv1a) {
    // FNV-1a's published values for "" and "a".
    EXPECT_EQ(host::main::HashWorld(nullptr, 0), 0x811c9dc5u);
    // A single byte takes the loop through one round: 0x811c9dc5 XOR 0x61, times 16777619, modulo
    // 2^32.
    const uint8_t a = 'a';
    EXPECT_EQ(host::main::HashWorld(&a, 1), 0xe40c292cu);
}

} // namespace
