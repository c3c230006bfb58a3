/*
 * Forges names for five pairs of word and CRC, 0 and 0xFFFFFFFF among them, then checks each
 * name's prefix, length and letters and works out its CRC again with CalcLowerCRC.
 */
#include "tools/CrcForge.h"

#include "engine/core/KedoCRC.h"

#include <gtest/gtest.h>

TEST(CrcForge, NamesReachTheirCrcWithTheWordInFront) {
    const struct {
        const char* word;
        uint32_t crc;
    } cases[] = {
        {"fixedPitch", 0xF4F0C71Eu}, {"cameraPoint", 0x3D9C1996u}, {"lookAt", 0x8F6C40D1u},
        {"clockStart", 0x00000000u}, {"x", 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        const std::string name = ForgeName(c.word, c.crc);
        ASSERT_FALSE(name.empty()) << c.word;
        EXPECT_EQ(name.rfind(std::string(c.word) + "_", 0), 0u) << name;
        // 41 is the underscore and the 40 letters.
        EXPECT_EQ(name.size(), std::string(c.word).size() + 41) << name;
        EXPECT_EQ(CalcLowerCRC(name.c_str(), 0), c.crc) << name;
        EXPECT_EQ(name.find_first_not_of("bc", std::string(c.word).size() + 1), std::string::npos) << name;
    }
}
