/*
 * Holds the CRC functions against a slow reference that shares no table or code with them, then
 * checks the table that turns a CRC back into text. Tests that go through CalcStrCRC or CalcStrID
 * use the one engine-wide table, which keeps its entries for the whole run, so the check on its
 * count compares with an earlier reading. Tests of block filling build a separate CRCInverse,
 * whose counts start from zero.
 */
#include "engine/core/KedoCRC.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The CRC from its definition, one bit at a time: polynomial 0x04C11DB7, most significant bit
// first, register started at NOT seed, result complemented.
uint32_t ReferenceCRC(const std::string& bytes, uint32_t seed) {
    uint32_t crc = ~seed;
    for (unsigned char byte : bytes) {
        // The new byte enters the top eight bits; eight shifts then carry it through the
        // polynomial, which equals one table step.
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return ~crc;
}

std::string AsciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

unsigned int Crc(const std::string& s, unsigned int seed) {
    return CalcCRC(s.data(), unsigned(s.size()), seed);
}

const std::string kSamples[] = {
    "a",
    "Tank",
    "123456789",
    "Walker_01.MSH",
    std::string("\x00\x01\xFF\x80 z", 6),
    "\xC9t\xE9",
    "The quick brown fox",
    [] { // every byte value, over many eight-byte steps and a ragged tail
        std::string all;
        // 7 is odd, so i * 7 + 3 takes every value modulo 256 once in the first 256 bytes; 263 =
        // 32 * 8 + 7 gives 32 eight-byte steps and a tail of seven.
        for (int i = 0; i < 263; ++i) all += char(i * 7 + 3);
        return all;
    }(),
};

} // namespace

TEST(KedoCRC, CheckValueIsThatOfCrc32Bzip2) {
    EXPECT_EQ(Crc("123456789", 0), 0xFC891918u);
    EXPECT_EQ(CalcLowerCRC("123456789", 9, 0), 0xFC891918u);
    static_assert(CalcLowerCRC("123456789", 0) == 0xFC891918u, "usable in constant expressions");
}

TEST(KedoCRC, AllFormsMatchTheDefinition) {
    for (const std::string& s : kSamples) {
        for (uint32_t seed : {0u, 1u, 0xDEADBEEFu}) {
            SCOPED_TRACE(s + " seed " + std::to_string(seed));
            EXPECT_EQ(Crc(s, seed), ReferenceCRC(s, seed));
            EXPECT_EQ(CalcLowerCRC(s.data(), unsigned(s.size()), seed), ReferenceCRC(AsciiLower(s), seed));
            // The zero-terminated form would stop at the first zero byte, so samples containing
            // one are left out here.
            if (s.find('\0') == std::string::npos) {
                EXPECT_EQ(CalcLowerCRC(s.c_str(), seed), ReferenceCRC(AsciiLower(s), seed));
            }
        }
    }
}

TEST(KedoCRC, FoldingTableMapsOnlyAsciiCapitals) {
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(InternalCRC::toLower[i], (i >= 'A' && i <= 'Z') ? i + 32 : i);
    }
}

TEST(KedoCRC, SeedContinuesOverTheConcatenation) {
    const std::string text = "abcdefghij";
    for (size_t split = 0; split <= text.size(); ++split) {
        SCOPED_TRACE(split);
        // The seed is complemented on entry, which undoes the final complement of the previous
        // result and restores its register. Splits 0 and 10 pass an empty part, which returns its
        // seed unchanged.
        EXPECT_EQ(Crc(text.substr(split), Crc(text.substr(0, split), 0)), Crc(text, 0));
        EXPECT_EQ(CalcLowerCRC(text.substr(split).c_str(), CalcLowerCRC(text.substr(0, split).c_str(), 0)),
                  CalcLowerCRC(text.c_str(), 0));
    }
}

TEST(KedoCRC, EmptyOrNullInputReturnsTheSeed) {
    const char bytes[] = "xyz";
    EXPECT_EQ(CalcCRC(bytes, 0, 1234), 1234u);
    EXPECT_EQ(CalcCRC(nullptr, 3, 1234), 1234u);
    EXPECT_EQ(CalcLowerCRC(bytes, 0, 99), 99u);
    EXPECT_EQ(CalcLowerCRC(nullptr, 3, 99), 99u);
    EXPECT_EQ(CalcLowerCRC(nullptr, 5), 5u);
    EXPECT_EQ(CalcLowerCRC("", 5), 5u);
}

TEST(KedoCRC, NameFormsFoldOnlyAsciiCapitals) {
    EXPECT_EQ(CalcLowerCRC("Tank", 0), CalcLowerCRC("TANK", 0));
    EXPECT_EQ(CalcLowerCRC("Tank", 0), Crc("tank", 0));
    EXPECT_NE(Crc("Tank", 0), Crc("tank", 0));
    // E acute as a capital (0xC9) and as a small letter (0xE9) stay different.
    EXPECT_NE(CalcLowerCRC("\xC9t\xE9", 0), CalcLowerCRC("\xE9t\xE9", 0));
}

TEST(KedoCRC, StrCrcRecordsTheFirstTextForItsValue) {
    const unsigned int crc = CalcStrCRC("Walker", 0);
    EXPECT_EQ(crc, Crc("walker", 0));
    EXPECT_STREQ(InvertCRC(crc), "Walker");
    EXPECT_EQ(CalcStrCRC("WALKER", 0), crc);
    EXPECT_STREQ(InvertCRC(crc), "Walker");
    EXPECT_EQ(CalcStrID("wAlKeR", 0), crc);
    EXPECT_STREQ(InvertStrID(crc), "Walker");
}

TEST(KedoCRC, StrIdIsTheNameCrcWithAnySeed) {
    const unsigned int seed = CalcLowerCRC("scope.", 0);
    // Only the text passed in is recorded, under the CRC of the whole: the seed already covers
    // "scope.", so the id inverts to "Member" and not "scope.Member".
    const unsigned int id = CalcStrID("Member", seed);
    EXPECT_EQ(id, CalcLowerCRC("scope.member", 0));
    EXPECT_STREQ(InvertStrID(id), "Member");
}

TEST(KedoCRC, NullTextIsNotRecorded) {
    // Null text returns before the engine is brought up, so the table has to be made here; the
    // call does nothing if it exists.
    InternalCRC::Startup();
    const int before = InternalCRC::CRCInverse::crcInverseDatabase->GetCount();
    EXPECT_EQ(CalcStrCRC(nullptr, 7), 7u);
    EXPECT_EQ(CalcStrID(nullptr, 7), 7u);
    EXPECT_EQ(InternalCRC::CRCInverse::crcInverseDatabase->GetCount(), before);
}

TEST(KedoCRC, UnrecordedValueInvertsToNull) {
    // CalcLowerCRC records nothing, so the lookup does not create the entry it expects to miss.
    EXPECT_EQ(InvertCRC(CalcLowerCRC("never recorded by any test: 7c1e", 0)), nullptr);
    EXPECT_EQ(InvertStrID(CalcLowerCRC("never recorded by any test: 7c1e", 0)), nullptr);
}

TEST(KedoCRC, NameTableFillsBlocksAndOpensANewOneWhenTheTextDoesNotFit) {
    constexpr unsigned int kBlock = InternalCRC::CRCInverse::kBlockBytes;
    struct Case {
        const char* what;
        unsigned int secondLength; // characters of the second text, with 100 bytes left
        int blocksAfter;
    };
    // The terminator takes a byte too: 99 + 1 = 100 fits the rest exactly, while 100 + 1 = 101
    // opens a second block.
    const Case cases[] = {
        {"needs exactly the rest", 99, 1},
        {"needs one byte more", 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InternalCRC::CRCInverse table;
        // 65435 characters and the terminator take 65436 of 65536 bytes, leaving 100.
        const std::string first(kBlock - 100 - 1, 'f');
        table.AddString(1, first.c_str());
        ASSERT_EQ(table.GetBlockCount(), 1);
        ASSERT_EQ(table.GetRemaining(), 100u);
        const std::string second(c.secondLength, 's');
        table.AddString(2, second.c_str());
        EXPECT_EQ(table.GetBlockCount(), c.blocksAfter);
        EXPECT_EQ(table.GetRemaining(), c.blocksAfter == 1 ? 0u : kBlock - (c.secondLength + 1));
        EXPECT_EQ(table.Find(1), first);
        EXPECT_EQ(table.Find(2), second);
        EXPECT_EQ(table.GetCount(), 2);
    }
}

TEST(KedoCRC, NameTableKeepsTheFirstTextAndSkipsTextsLongerThanABlock) {
    InternalCRC::CRCInverse table;
    table.AddString(5, "Tank");
    const char* stored = table.Find(5);
    table.AddString(5, "tank");
    EXPECT_EQ(table.Find(5), stored);
    EXPECT_STREQ(table.Find(5), "Tank");
    EXPECT_EQ(table.GetRemaining(), InternalCRC::CRCInverse::kBlockBytes - 5);

    const std::string longest(InternalCRC::CRCInverse::kBlockBytes - 1, 'x');
    const std::string tooLong(InternalCRC::CRCInverse::kBlockBytes, 'y');
    table.AddString(6, tooLong.c_str());
    EXPECT_EQ(table.Find(6), nullptr);
    // 65535 characters and the terminator need 65536 bytes but 65531 are left, so a new block is
    // opened and filled to its end. The text before it needs one byte more and is refused without
    // opening a block.
    table.AddString(7, longest.c_str());
    EXPECT_EQ(table.Find(7), longest);
    EXPECT_EQ(table.GetBlockCount(), 2);
    EXPECT_EQ(table.GetRemaining(), 0u);
}
