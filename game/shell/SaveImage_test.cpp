/*
 * Builds one well-formed save image and checks its layout, then damages copies of it to see which
 * verdict Check gives, and last spoils one profile field at a time to see what MendProfile does.
 * The first two tests start from GoodImage. Where a case is meant to fail on its length or block
 * word, Reseal stores a fresh CRC, so that the CRC cannot be the reason. The mending test works on
 * single profiles and needs no image.
 */
#include "game/shell/SaveImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"

namespace {

using SaveImage::Verdict;

std::vector<uint8_t> GoodImage() {
    PlayerProfile::tProfile profiles[PlayerProfile::kSlots] = {};
    profiles[0].name[0] = 'A';
    profiles[0].gameOpt.difficulty = 2;
    // Taken after the fields are set, since a later change would leave the record's CRC stale.
    profiles[0].StoreCRC();
    uint8_t banner[SaveImage::kBannerBytes];
    // The pattern makes both ends recognisable: byte 0 is 1 and byte 6143 is 43002 mod 256 = 250,
    // neither of them 0.
    for (uint32_t i = 0; i < sizeof banner; ++i) banner[i] = uint8_t(i * 7 + 1);
    SaveImage::Art art;
    art.banner = banner; // icons and palette missing: their bytes stay 0
    std::vector<uint8_t> image(SaveImage::kImageBytes);
    SaveImage::Build(image.data(), u"Title", u"Save data", art, profiles);
    return image;
}

// Recomputes the CRC over all but the last four bytes and stores it there, high byte first. Needs
// at least four bytes; with fewer the length passed to CalcCRC would wrap.
void Reseal(std::vector<uint8_t>& image) {
    const uint32_t crc = CalcCRC(image.data(), uint32_t(image.size()) - 4, 0);
    for (int i = 0; i < 4; ++i) image[image.size() - 4 + i] = uint8_t(crc >> (24 - 8 * i));
}

} // namespace

TEST(SaveImageTest, LayoutAtFixedOffsets) {
    const std::vector<uint8_t> image = GoodImage();
    EXPECT_EQ(SaveImage::kImageBytes, 24576u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data())), "Title");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + 32)), "Save data");
    EXPECT_EQ(image[64], 1);
    EXPECT_EQ(image[64 + 6143], uint8_t(6143 * 7 + 1));
    // The eight icons and the palette: 8 x 1024 + 512 = 8704 bytes, from 6208 up to 14911.
    for (uint32_t i = SaveImage::kIconOffset; i < SaveImage::kBlockWordOffset; ++i)
        ASSERT_EQ(image[i], 0) << i;
    EXPECT_EQ(SaveImage::BlockWord(image.data(), image.size()), 1520u);
    EXPECT_EQ(image[14916 + 1], 'A'); // the first name's first character, big-endian
    EXPECT_EQ(SaveImage::Check(image.data(), image.size()), Verdict::Loads);
}

TEST(SaveImageTest, BadImagesDoNotLoad) {
    const std::vector<uint8_t> good = GoodImage();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Verdict verdict;
    };
    std::vector<Case> cases;
    // 14915 cuts the block word after three of its four bytes, 16440 is the image without its
    // sector padding, and 32768 and 49152 are whole sectors but still not the image's three.
    for (size_t size : {size_t(0), size_t(3), size_t(4), size_t(14915), size_t(16440), size_t(24572),
                        size_t(24575), size_t(24577), size_t(32768), size_t(49152)}) {
        // Shorter sizes cut the good image; longer ones copy it whole and are padded with zeros by
        // the resize.
        std::vector<uint8_t> bytes(good.begin(), good.begin() + std::min(size, good.size()));
        bytes.resize(size, 0);
        if (size >= 4) Reseal(bytes);
        cases.push_back({"length", bytes, Verdict::WrongLength});
    }
    // The neighbours of 1520, and 1520 (0x5F0) with its bytes in the opposite order.
    for (uint32_t word : {0u, 1519u, 1521u, 0xF0050000u}) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) bytes[SaveImage::kBlockWordOffset + i] = uint8_t(word >> (24 - 8 * i));
        Reseal(bytes);
        cases.push_back({"block word", bytes, Verdict::WrongBlockWord});
    }
    // Not resealed. 24571 is the last byte the CRC covers, and 24575 is the last byte of the
    // stored CRC itself.
    for (size_t at : {size_t(0), size_t(15000), size_t(24571), size_t(24575)}) {
        std::vector<uint8_t> bytes = good;
        bytes[at] ^= 0x10;
        cases.push_back({"flipped byte", bytes, Verdict::BadCrc});
    }
    for (const Case& c : cases)
        EXPECT_EQ(SaveImage::Check(c.bytes.data(), c.bytes.size()), c.verdict)
            << c.what << " " << c.bytes.size();
    EXPECT_EQ(SaveImage::Check(nullptr, 24576), Verdict::WrongLength);
}

TEST(SaveImageTest, LoadedProfilesAreMendedFieldByField) {
    struct Case {
        const char* field;
        void (*spoil)(PlayerProfile::tProfile&);
        bool (*mended)(const PlayerProfile::tProfile&);
    };
    // Each case breaks one field, mostly by the smallest value out of range, and tells how it must
    // look afterwards. `field` is the name MendProfile must report.
    const Case cases[] = {
        {"name",
         [](PlayerProfile::tProfile& p) {
             for (auto& c : p.name) c = 'Z';
         },
         [](const PlayerProfile::tProfile& p) { return p.name[9] == 'Z' && p.name[10] == 0; }},
        {"mission", [](PlayerProfile::tProfile& p) { p.curMission = 16; },
         [](const PlayerProfile::tProfile& p) { return p.curMission == 0; }},
        {"mission", [](PlayerProfile::tProfile& p) { p.curMission = 12; }, // beyond a 12-row table
         [](const PlayerProfile::tProfile& p) { return p.curMission == 0; }},
        {"map", [](PlayerProfile::tProfile& p) { p.curMap = 30; },
         [](const PlayerProfile::tProfile& p) { return p.curMap == 0; }},
        {"difficulty", [](PlayerProfile::tProfile& p) { p.gameOpt.difficulty = 3; },
         [](const PlayerProfile::tProfile& p) { return p.gameOpt.difficulty == 2; }},
        {"music", [](PlayerProfile::tProfile& p) { p.soundOpt.music = 13; },
         [](const PlayerProfile::tProfile& p) { return p.soundOpt.music == 12; }},
        {"voice", [](PlayerProfile::tProfile& p) { p.soundOpt.voice = 255; },
         [](const PlayerProfile::tProfile& p) { return p.soundOpt.voice == 12; }},
        {"mode", [](PlayerProfile::tProfile& p) { p.soundOpt.mode = 4; },
         [](const PlayerProfile::tProfile& p) { return p.soundOpt.mode == 1; }},
        {"bonus", [](PlayerProfile::tProfile& p) { p.missions[5].bonus = 0xFF; },
         [](const PlayerProfile::tProfile& p) { return p.missions[5].bonus == 7; }},
    };
    // Static so that the report callback, a plain function pointer that cannot capture, can reach
    // it.
    static std::vector<std::string> reported;
    for (const Case& c : cases) {
        PlayerProfile::tProfile p = {};
        p.name[0] = 'A';
        p.gameOpt.difficulty = 4;
        // Row 11 of 12 and map 29 of 30 are the last valid rows; with the other values at their
        // limits, this shows that the bounds themselves are accepted.
        p.curMission = 11;
        p.curMap = 29;
        p.soundOpt = {12, 0, 12, 3};
        p.missions[5].bonus = 7;
        p.StoreCRC();
        EXPECT_EQ(SaveImage::MendProfile(p, 2, 12, 30, nullptr), 0) << c.field; // in range: untouched
        c.spoil(p);
        // The spoiled record gets a matching CRC, so the CRC holding after the mend shows that it
        // was stored again for the mended values.
        p.StoreCRC();
        reported.clear();
        EXPECT_EQ(SaveImage::MendProfile(p, 2, 12, 30,
                                         [](int slot, const char* field, int, int) {
                                             reported.push_back(std::to_string(slot) + " " + field);
                                         }),
                  1)
            << c.field;
        EXPECT_TRUE(c.mended(p)) << c.field;
        EXPECT_TRUE(p.CRCHolds()) << c.field;
        EXPECT_EQ(reported, std::vector<std::string>{std::string("2 ") + c.field});
    }
    // An empty slot keeps its CRC word 0: only its name is looked at.
    PlayerProfile::tProfile empty = {};
    // 9 is no valid difficulty, yet nothing is mended because the record has no name.
    empty.gameOpt.difficulty = 9;
    EXPECT_EQ(SaveImage::MendProfile(empty, 0, 16, 30, nullptr), 0);
    EXPECT_FALSE(empty.InUse());
}
