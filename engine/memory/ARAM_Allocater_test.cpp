/*
 * Exercises the auxiliary-RAM allocator by comparing the addresses it returns and copies of its
 * block list with layouts worked out by hand. The fixture resets the simulated audio host and then
 * sets the allocator's static bounds, so each test starts from one free block covering the managed
 * area. Expected addresses are offsets from those bounds, not fixed numbers.
 */
#include "engine/memory/ARAM_Allocater.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/audio/AR.h"
#include "host/audio/AX.h"

namespace {

struct Span {
    uint32_t address, size;
    bool free;
    bool operator==(const Span&) const = default;
};

// Copies the linked list from its first block on, so a snapshot taken before a call can still be
// compared after the list has changed.
std::vector<Span> Blocks(const ARAM_Allocater& a) {
    std::vector<Span> out;
    for (auto* b = a.FirstBlock(); b; b = b->next) out.push_back({b->address, b->size, b->free != 0});
    return out;
}

class AramAllocaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::audio::ResetForTests();
        ARAM_Allocater::Init();
    }
};

TEST_F(AramAllocaterTest, ManagesFromPast256BytesOfTheApplicationAreaToTheEnd) {
    uint32_t start = host::audio::ar::GetBaseAddress();
    EXPECT_EQ(ARAM_Allocater::sFreeAddress, start + 256);
    EXPECT_EQ(ARAM_Allocater::sFreeSpace, host::audio::ar::kSize - start - 256);
    ARAM_Allocater a;
    EXPECT_EQ(Blocks(a), (std::vector<Span>{{start + 256, ARAM_Allocater::sFreeSpace, true}}));
}

TEST_F(AramAllocaterTest, FourRingsLieBackToBack) {
    ARAM_Allocater a;
    const uint32_t base = ARAM_Allocater::sFreeAddress;
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(a.Allocate(0x18000), base + i * 0x18000);
    uint32_t address, size;
    // After four rings of 0x18000 bytes the free remainder starts 0x60000 past the base.
    EXPECT_EQ(a.GetLowBlock(address, size), base + 4 * 0x18000);
    EXPECT_EQ(size, ARAM_Allocater::sFreeSpace - 4 * 0x18000);
}

TEST_F(AramAllocaterTest, FreedNeighboursMergeAndServeTheirCombinedSize) {
    ARAM_Allocater a;
    const uint32_t base = ARAM_Allocater::sFreeAddress;
    uint32_t first = a.Allocate(0x100), middle = a.Allocate(0x200), last = a.Allocate(0x300);
    a.Free(middle);
    // The middle block is already free, so freeing the one below it must join 0x100 and 0x200
    // bytes into a single 0x300 block.
    a.Free(first);
    EXPECT_EQ(Blocks(a)[0], (Span{base, 0x300, true}));
    EXPECT_EQ(Blocks(a)[1], (Span{last, 0x300, false}));
    EXPECT_EQ(a.Allocate(0x300), first);
    // Freeing the last used block merges everything back into one.
    a.Free(last);
    a.Free(first);
    EXPECT_EQ(Blocks(a), (std::vector<Span>{{base, ARAM_Allocater::sFreeSpace, true}}));
}

TEST_F(AramAllocaterTest, ExactFitReplacesTheFreeBlock) {
    ARAM_Allocater a;
    uint32_t first = a.Allocate(0x100);
    a.Allocate(0x100);
    a.Free(first);
    EXPECT_EQ(a.Allocate(0x100), first);
    // Two used blocks and the remainder: an exact fit must not leave a zero-sized free block
    // behind.
    EXPECT_EQ(Blocks(a).size(), 3u);
    EXPECT_FALSE(Blocks(a)[0].free);
}

TEST_F(AramAllocaterTest, UnknownAddressesAndImpossibleRequestsChangeNothing) {
    ARAM_Allocater a;
    uint32_t first = a.Allocate(0x100);
    std::vector<Span> before = Blocks(a);
    a.Free(first + 4);
    a.Free(0);
    a.Free(ARAM_Allocater::sFreeAddress + 0x100); // the free remainder
    EXPECT_EQ(Blocks(a), before);
    // The request equals the whole managed area, which is 0x100 more than what is still free.
    EXPECT_EQ(a.Allocate(ARAM_Allocater::sFreeSpace), 0u);
    EXPECT_EQ(a.Allocate(0), 0u);
    EXPECT_EQ(Blocks(a), before);
}

TEST_F(AramAllocaterTest, HighAndLowBlocks) {
    ARAM_Allocater a;
    uint32_t address = 1, size = 1;
    uint32_t first = a.Allocate(0x100);
    a.Allocate(0x100);
    a.Free(first);
    EXPECT_EQ(a.GetLowBlock(address, size), first);
    EXPECT_EQ(size, 0x100u);
    EXPECT_EQ(a.GetHighBlock(address, size), first + 0x200);
    EXPECT_EQ(size, ARAM_Allocater::sFreeSpace - 0x200);
    // Nothing free at all.
    a.Allocate(0x100);
    // Together with the previous request this takes exactly the free total, the 0x100 hole and the
    // remainder.
    a.Allocate(ARAM_Allocater::sFreeSpace - 0x200);
    EXPECT_EQ(a.GetHighBlock(address, size), 0u);
    EXPECT_EQ(address, 0u);
    EXPECT_EQ(size, 0u);
    // With nothing free the two queries differ: the high one returns 0, the low one 0x1fffffff,
    // and both zero their outputs.
    EXPECT_EQ(a.GetLowBlock(address, size), 0x1fffffffu);
    EXPECT_EQ(address, 0u);
    EXPECT_EQ(size, 0u);
}

} // namespace
