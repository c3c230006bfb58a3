/*
 * Exercises the region's bump allocation through Take, Holds and Reset: block placement, refusals
 * and zeroed memory. The region's state is shared by the whole process, so the fixture rewinds it
 * before and after each test, and no test depends on what another took.
 */
#include "host/os/MemoryRegion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace host::os {
namespace {

class MemoryRegionTest : public ::testing::Test {
protected:
    void SetUp() override { region::Reset(); }
    void TearDown() override { region::Reset(); }
};

uintptr_t At(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

TEST_F(MemoryRegionTest, BlocksAreAlignedDistinctAndHeld) {
    struct Case {
        size_t bytes, align;
    };
    // 33 bytes use up 64; 5 bytes use up 8, then alignment to 64 skips 56 more.
    const Case cases[] = {{1, 32}, {33, 32}, {2048, 32}, {24u << 20, region::kLargePage}, {5, 8}, {64, 64}};
    uintptr_t last = 0;
    for (const Case& c : cases) {
        void* p = region::Take(c.bytes, c.align);
        ASSERT_NE(p, nullptr) << c.bytes << " bytes aligned to " << c.align;
        EXPECT_EQ(At(p) % c.align, 0u) << c.bytes;
        EXPECT_GE(At(p), last) << "no block overlaps the one before";
        EXPECT_TRUE(region::Holds(p));
        EXPECT_TRUE(region::Holds(static_cast<char*>(p) + c.bytes - 1));
        last = At(p) + c.bytes;
    }
    int outside = 0;
    EXPECT_FALSE(region::Holds(&outside));
    // Still inside the 128 MiB reserved, but past the taken part, where Holds stops.
    EXPECT_FALSE(region::Holds(reinterpret_cast<void*>(last + region::kLargePage)));
}

TEST_F(MemoryRegionTest, RefusesBadAlignmentsAndWhatNoLongerFits) {
    // 48 & 47 is 32, so 48 is no power of two; the last value is one, but exceeds kLargePage.
    for (size_t align : {size_t(0), size_t(3), size_t(48), region::kLargePage * 2})
        EXPECT_EQ(region::Take(64, align), nullptr) << align;
    // All of it, never touched: nothing more fits, not even a byte.
    void* all = region::Take(region::kReserve, region::kLargePage);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(region::Take(1, 1), nullptr);
    region::Reset();
    EXPECT_EQ(region::Take(region::kReserve + 1, 32), nullptr);
    // Take compares with the room left before rounding: SIZE_MAX + 31 would wrap and round down to
    // 0 bytes.
    EXPECT_EQ(region::Take(SIZE_MAX, 32), nullptr);
    EXPECT_NE(region::Take(64, 32), nullptr) << "a refusal takes nothing";
}

TEST_F(MemoryRegionTest, MemoryReadsZeroWhenFirstTakenAndAgainAfterAReset) {
    auto* p = static_cast<unsigned char*>(region::Take(4096, 32));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
    // Dirties the memory, so the zeros read below must come from Reset dropping the pages.
    std::memset(p, 0xAB, 4096);
    region::Reset();
    EXPECT_FALSE(region::Holds(p));
    auto* q = static_cast<unsigned char*>(region::Take(4096, 32));
    ASSERT_EQ(q, p) << "a reset hands the same memory out again";
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(q[i], 0) << i;
}

} // namespace
} // namespace host::os
