/*
 * Checks that a colour mask alone determines a channel's shift and missing bits, first mask by
 * mask, then through a whole 5-6-5 format.
 */
#include "engine/scene/surfaces/KedoSurface.h"

#include <gtest/gtest.h>

namespace {

TEST(KedoPixelFormat, DerivesShiftAndLostBitsFromEachMask) {
    struct Case {
        uint32_t mask, shift, lost;
    };
    // For 0x7E0 the lowest set bit is bit 5 and six bits are set, so shift is 5 and lost is 8 - 6
    // = 2; the ten-bit mask must give 0, not -2.
    const Case cases[] = {
        {0xFF000000u, 24, 0}, {0x00FF0000u, 16, 0}, {0x000000FFu, 0, 0}, // 8-bit channels
        {0x0000F800u, 11, 3}, {0x000007E0u, 5, 2},  {0x0000001Fu, 0, 3}, // 5-6-5
        {0x00008000u, 15, 7},                                            // 1-bit alpha
        {0x3FF00000u, 20, 0},                                            // wider than a byte
        {0x00000000u, 32, 8},                                            // no channel
    };
    for (const Case& c : cases) {
        const KedoPixelFormat::Channel ch = KedoPixelFormat::Channel::FromMask(c.mask);
        EXPECT_EQ(ch.mask, c.mask);
        EXPECT_EQ(ch.shift, c.shift) << std::hex << c.mask;
        EXPECT_EQ(ch.lost, c.lost) << std::hex << c.mask;
    }
    const KedoPixelFormat f = KedoPixelFormat::FromMasks(16, 0xF800, 0x7E0, 0x1F, 0);
    EXPECT_EQ(f.bitsPerPixel, 16u);
    EXPECT_EQ(f.green.shift, 5u);
    EXPECT_EQ(f.alpha.lost, 8u);
}

} // namespace
