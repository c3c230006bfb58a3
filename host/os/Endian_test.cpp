/*
 * Checks the endian loads and stores with fixed byte patterns and with round trips. Fixed patterns
 * come first in weight: a round trip alone would also pass if a load and its store shared the same
 * wrong order. Floats are compared by their bits, and two compile-time checks show that the
 * byte-pointer loads work in constant expressions.
 */
#include "host/os/Endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace os = host::os;

namespace {

TEST(EndianTest, LoadsReadBytesInTheirOrder) {
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(os::LoadBE16(bytes), 0x1234);
    EXPECT_EQ(os::LoadLE16(bytes), 0x3412);
    EXPECT_EQ(os::LoadBE32(bytes), 0x12345678u);
    EXPECT_EQ(os::LoadLE32(bytes), 0x78563412u);
    // High bits set: no sign extension from the byte promotions.
    const uint8_t high[] = {0xFF, 0xFE, 0x80, 0x81};
    EXPECT_EQ(os::LoadBE16(high), 0xFFFE);
    EXPECT_EQ(os::LoadLE16(high), 0xFEFF);
    EXPECT_EQ(os::LoadBE32(high), 0xFFFE8081u);
    EXPECT_EQ(os::LoadLE32(high), 0x8180FEFFu);
}

TEST(EndianTest, LoadsWorkAtAnyAlignmentAndOnCharBuffers) {
    const char text[] = "\x01\x02\x03\x04\x05";
    // A char pointer goes through the void overload; offset 1 skips the 0x01.
    EXPECT_EQ(os::LoadBE32(text + 1), 0x02030405u);
    EXPECT_EQ(os::LoadLE16(text + 1), 0x0302);
}

TEST(EndianTest, StoresRoundTripInBothOrders) {
    for (uint32_t v : {0u, 1u, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        // The fifth byte leaves room for a four-byte store at offset 1.
        std::array<uint8_t, 5> b{};
        os::StoreBE32(b.data() + 1, v);
        // Looks at the first stored byte itself: for 0xDEADBEEF it is 0xDE here and 0xEF in the
        // little-endian case.
        EXPECT_EQ(b[1], v >> 24);
        EXPECT_EQ(os::LoadBE32(b.data() + 1), v);
        os::StoreLE32(b.data() + 1, v);
        EXPECT_EQ(b[1], v & 0xFF);
        EXPECT_EQ(os::LoadLE32(b.data() + 1), v);
        // Keeps the low half, so 0xDEADBEEF also tests 0xBEEF.
        uint16_t h = static_cast<uint16_t>(v);
        os::StoreBE16(b.data(), h);
        EXPECT_EQ(os::LoadBE16(b.data()), h);
        os::StoreLE16(b.data(), h);
        EXPECT_EQ(os::LoadLE16(b.data()), h);
    }
}

TEST(EndianTest, FloatsCarryTheirBitsExactly) {
    const uint8_t oneBE[] = {0x3F, 0x80, 0x00, 0x00};
    const uint8_t minusTwoLE[] = {0x00, 0x00, 0x00, 0xC0};
    EXPECT_EQ(os::LoadBEFloat(oneBE), 1.0f);
    EXPECT_EQ(os::LoadLEFloat(minusTwoLE), -2.0f);
    for (float f : {0.0f, -0.0f, 1.5f, std::numeric_limits<float>::denorm_min(),
                    std::numeric_limits<float>::infinity()}) {
        uint8_t b[4];
        os::StoreBEFloat(b, f);
        // Comparing bits tells -0.0 from 0.0, which compare equal as floats.
        EXPECT_EQ(std::bit_cast<uint32_t>(os::LoadBEFloat(b)), std::bit_cast<uint32_t>(f));
        os::StoreLEFloat(b, f);
        EXPECT_EQ(std::bit_cast<uint32_t>(os::LoadLEFloat(b)), std::bit_cast<uint32_t>(f));
    }
    // A quiet NaN keeps its payload.
    const uint8_t nan[] = {0x7F, 0xC0, 0x12, 0x34};
    uint8_t out[4];
    os::StoreBEFloat(out, os::LoadBEFloat(nan));
    // NaN is unequal to itself, so the bytes are compared instead.
    EXPECT_EQ(std::memcmp(out, nan, 4), 0);
}

// The temporary array lives until the end of the full expression, long enough for the load.
static_assert(os::LoadBE32(std::array<uint8_t, 4>{1, 2, 3, 4}.data()) == 0x01020304u);
static_assert(os::LoadLE16(std::array<uint8_t, 2>{1, 2}.data()) == 0x0201);

} // namespace
