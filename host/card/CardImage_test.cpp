/*
 * Checks the card image and its byte forms purely in memory, with no host files. The accounting
 * tests build a blank card of a chosen geometry, plan each creation and then carry it out, and
 * compare free blocks, free entries and lookups with figures worked out by hand. The record and
 * header tests encode a value, decode it again, and then feed the decoder altered or impossible
 * input that it must refuse.
 */
#include "host/card/CardImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace host::card;

namespace {

// The size and sector pair is not validated here, so a test must pass a geometry that leaves user
// blocks.
CardImage Card(uint16_t mbits, uint32_t sector = kSectorSize) {
    CardHeader h;
    h.sizeMbits = mbits;
    h.sectorSize = sector;
    return CardImage(h);
}

} // namespace

TEST(CardImage, BlockAccountingFollowsTheCardSize) {
    struct Case {
        uint16_t mbits;
        uint32_t sector;
        int32_t userBlocks;
    };
    // megabits * 128 KiB / sector size, less the 5 system blocks.
    const Case cases[] = {{4, 8192, 59},    {8, 8192, 123},    {16, 8192, 251},
                          {64, 8192, 1019}, {128, 8192, 2043}, {16, 16384, 123}};
    for (const Case& c : cases) {
        CardImage card = Card(c.mbits, c.sector);
        EXPECT_EQ(card.UserBlocks(), c.userBlocks) << c.mbits;
        EXPECT_EQ(card.FreeBlocks(), c.userBlocks);
        // The directory has the same number of slots on every card size.
        EXPECT_EQ(card.FreeEntries(), 127);
    }
}

TEST(CardImage, CreateChargesBlocksAndEntries) {
    CardImage card = Card(4);
    int32_t no = -1;
    ASSERT_EQ(card.PlanCreate("save", 3 * kSectorSize, "KEDO", "01", &no), kResultReady);
    card.Create(no, "save", 3 * kSectorSize, "KEDO", "01", 7);
    // A 4-megabit card starts with 59 user blocks, and the three-sector file takes 3 of them.
    EXPECT_EQ(card.FreeBlocks(), 56);
    EXPECT_EQ(card.FreeEntries(), 126);
    EXPECT_EQ(card.Find("save", "KEDO", "01"), no);
    EXPECT_EQ(card.Find("save", "OTHR", "01"), kResultNoFile);
    // A prefix of a stored name must not match it.
    EXPECT_EQ(card.Find("sav", "KEDO", "01"), kResultNoFile);
    EXPECT_EQ(card.Entry(no).data.size(), 3 * kSectorSize);
}

TEST(CardImage, CreationFailuresTable) {
    CardImage card = Card(4);
    int32_t no = -1;
    ASSERT_EQ(card.PlanCreate("taken", kSectorSize, "KEDO", "01", &no), kResultReady);
    card.Create(no, "taken", kSectorSize, "KEDO", "01", 0);
    // These sit on either side of the 32-byte limit of the name field. They must outlive the table
    // below, which keeps pointers into them.
    const std::string name32(32, 'n');
    const std::string name33(33, 'n');
    struct Case {
        const char* name;
        uint32_t size;
        int32_t expected;
    };
    // One of the 59 blocks is already taken, so 58 sectors just fit and 59 do not. PlanCreate
    // changes nothing in the card, so the cases do not affect each other.
    const Case cases[] = {
        {"taken", kSectorSize, kResultExist},
        {name33.c_str(), kSectorSize, kResultNameTooLong},
        {name32.c_str(), kSectorSize, kResultReady},
        {"odd", kSectorSize + 1, kResultFatalError},
        {"zero", 0, kResultFatalError},
        {"", kSectorSize, kResultFatalError},
        {"big", 59 * kSectorSize, kResultInsufficientSpace},
        {"fits", 58 * kSectorSize, kResultReady},
    };
    for (const Case& c : cases)
        EXPECT_EQ(card.PlanCreate(c.name, c.size, "KEDO", "01", &no), c.expected) << c.name;
    // Another game's file of the same name does not collide.
    EXPECT_EQ(card.PlanCreate("taken", kSectorSize, "OTHR", "01", &no), kResultReady);
}

TEST(CardImage, DirectoryHoldsAtMost127Files) {
    // The largest card has 2043 user blocks, so 127 one-block files use up the directory long
    // before the space.
    CardImage card = Card(128);
    for (int i = 0; i < 127; ++i) {
        int32_t no = -1;
        std::string name = "f" + std::to_string(i);
        ASSERT_EQ(card.PlanCreate(name.c_str(), kSectorSize, "KEDO", "01", &no), kResultReady);
        card.Create(no, name.c_str(), kSectorSize, "KEDO", "01", 0);
    }
    int32_t no = -1;
    EXPECT_EQ(card.PlanCreate("one more", kSectorSize, "KEDO", "01", &no), kResultNoEntry);
}

TEST(CardImage, StatusRecordRoundTripsAndRejectsDamage) {
    Stat s;
    std::strcpy(s.fileName, "profile");
    s.length = 2 * kSectorSize;
    s.time = 123456;
    std::memcpy(s.gameName, "KEDO", 4);
    std::memcpy(s.company, "01", 2);
    s.bannerFormat = 2;
    s.iconAddr = 64;
    s.iconFormat = 0x5;
    s.iconSpeed = 0x3;
    s.commentAddr = 0;
    // The length is two whole sectors and well under the 251-block capacity passed below, so the
    // intact record must decode.
    std::vector<uint8_t> bytes = EncodeStatusRecord(s);
    ASSERT_EQ(bytes.size(), kStatusRecordBytes);
    Stat back;
    std::string error;
    ASSERT_TRUE(DecodeStatusRecord(bytes.data(), bytes.size(), kSectorSize, 251 * kSectorSize, back, error))
        << error;
    EXPECT_STREQ(back.fileName, "profile");
    EXPECT_EQ(back.length, s.length);
    EXPECT_EQ(back.time, s.time);
    EXPECT_EQ(std::memcmp(back.gameName, "KEDO", 4), 0);
    EXPECT_EQ(back.iconAddr, 64u);
    EXPECT_EQ(back.iconFormat, 5u);
    EXPECT_EQ(back.iconSpeed, 3u);
    EXPECT_EQ(back.commentAddr, 0u);

    // Every single flipped byte is caught, and so is every truncation.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::vector<uint8_t> bad = bytes;
        // Flips one bit at each position in turn. In the first four bytes the signature check
        // fails; from there on it is the checksum, whether the change is in the data or in the
        // stored sum itself.
        bad[i] ^= 0x40;
        EXPECT_FALSE(DecodeStatusRecord(bad.data(), bad.size(), kSectorSize, 251 * kSectorSize, back, error))
            << i;
    }
    // Stops one short of the full size, so the intact record is never among the refused ones.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(DecodeStatusRecord(bytes.data(), n, kSectorSize, 251 * kSectorSize, back, error));
    // A length the card cannot hold is refused even with a good checksum.
    EXPECT_FALSE(DecodeStatusRecord(bytes.data(), bytes.size(), kSectorSize, kSectorSize, back, error));
}

TEST(CardImage, HeaderRoundTripsAndRejectsBadGeometry) {
    CardHeader h;
    h.sizeMbits = 64;
    h.sectorSize = 16384;
    h.encoding = 1;
    h.serial = 0x0123456789ABCDEFull;
    std::vector<uint8_t> bytes = EncodeHeader(h);
    CardHeader back;
    std::string error;
    ASSERT_TRUE(DecodeHeader(bytes.data(), bytes.size(), back, error)) << error;
    EXPECT_EQ(back.sizeMbits, 64);
    EXPECT_EQ(back.sectorSize, 16384u);
    EXPECT_EQ(back.encoding, 1);
    EXPECT_EQ(back.serial, h.serial);
    // Encoding does no validation and computes a matching checksum, so the refusals here and below
    // come from the geometry check. 5 is not an allowed size, and 12000 is not a power of two.
    h.sizeMbits = 5;
    bytes = EncodeHeader(h);
    EXPECT_FALSE(DecodeHeader(bytes.data(), bytes.size(), back, error));
    h.sizeMbits = 16;
    h.sectorSize = 12000;
    bytes = EncodeHeader(h);
    EXPECT_FALSE(DecodeHeader(bytes.data(), bytes.size(), back, error));
}
