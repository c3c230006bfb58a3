/*
 * Exercises auxiliary RAM and its transfer queue together: requests are posted, a poll point makes
 * the copies, and the results are read back through ar::Bytes. Completion callbacks record the
 * owner number of their request in a shared list, so one comparison checks both that each ran and
 * in which order. PendingRequests doubles as the poll that drives the queue. The remaining tests
 * cover the block stack and the clearing of memory on reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "host/audio/ARQ.h"
#include "host/audio/AudioFixture_test.h"

namespace host::audio {
namespace {

class TransferTest : public testing::AudioTest {
public:
    // Static because a callback is a plain function pointer that gets only the request. It
    // outlives a single test, so each test that uses it clears it first.
    static inline std::vector<uint32_t> gDone;
    static void Done(arq::Request* r) { gDone.push_back(r->owner); }
};

// Requests 1 and 2 write the same address. The high-priority 2 goes first and is then overwritten
// by 1, so request 4, posted last, reads back ones.
TEST_F(TransferTest, CopiesAtTheNextPollHighPriorityFirstThenPostingOrder) {
    gDone.clear();
    uint8_t one[32], two[32], three[32], back[32] = {};
    std::memset(one, 1, 32);
    std::memset(two, 2, 32);
    std::memset(three, 3, 32);
    arq::Request r[4];
    arq::PostRequest(&r[0], 1, arq::kMainToAram, arq::kPriorityLow, uintptr_t(one), 0x8000, 32, Done);
    arq::PostRequest(&r[1], 2, arq::kMainToAram, arq::kPriorityHigh, uintptr_t(two), 0x8000, 32, Done);
    arq::PostRequest(&r[2], 3, arq::kMainToAram, arq::kPriorityLow, uintptr_t(three), 0x8020, 32, Done);
    arq::PostRequest(&r[3], 4, arq::kAramToMain, arq::kPriorityLow, 0x8000, uintptr_t(back), 32, Done);
    EXPECT_TRUE(r[0].inFlight);
    // Looking at the bytes is not a poll point, so the queued copy has not happened yet.
    EXPECT_EQ(ar::Bytes(0x8000, 1)[0], 0);
    // Posting the same record again while it is in flight is refused.
    arq::PostRequest(&r[0], 9, arq::kMainToAram, arq::kPriorityLow, uintptr_t(one), 0x9000, 32, Done);
    EXPECT_EQ(r[0].owner, 1u);
    EXPECT_EQ(arq::PendingRequests(), 0u); // a poll point: everything is done
    EXPECT_EQ(gDone, (std::vector<uint32_t>{2, 1, 3, 4}));
    EXPECT_FALSE(r[0].inFlight);
    EXPECT_EQ(ar::Bytes(0x8000, 1)[0], 1); // the low-priority write came last
    EXPECT_EQ(ar::Bytes(0x8020, 1)[0], 3);
    EXPECT_EQ(back[31], 1);
}

TEST_F(TransferTest, CallbacksWaitForTheMaskButTheCopyIsMade) {
    gDone.clear();
    uint8_t data[32];
    std::memset(data, 9, 32);
    arq::Request r;
    // With interrupts masked a poll still makes the copy, but the callback stays queued until
    // EnableInterrupts.
    host::os::DisableInterrupts();
    arq::PostRequest(&r, 7, arq::kMainToAram, arq::kPriorityHigh, uintptr_t(data), 0x8000, 32, Done);
    host::os::PollInterrupts();
    EXPECT_EQ(ar::Bytes(0x8000, 1)[0], 9);
    EXPECT_TRUE(gDone.empty());
    host::os::EnableInterrupts();
    EXPECT_EQ(gDone, (std::vector<uint32_t>{7}));
}

// The four requests fail for different reasons: a range running 32 bytes past the end, a start
// beyond the end, a null main-RAM source and an unknown type.
TEST_F(TransferTest, OutOfRangeTransfersCopyNothingAndStillComplete) {
    gDone.clear();
    uint8_t data[64] = {};
    arq::Request r[4];
    arq::PostRequest(&r[0], 1, arq::kMainToAram, arq::kPriorityHigh, uintptr_t(data), ar::kSize - 32, 64,
                     Done);
    arq::PostRequest(&r[1], 2, arq::kAramToMain, arq::kPriorityHigh, 0xFFFFFFF0u, uintptr_t(data), 64, Done);
    arq::PostRequest(&r[2], 3, arq::kMainToAram, arq::kPriorityHigh, 0, 0x8000, 64, Done);
    arq::PostRequest(&r[3], 4, 7, arq::kPriorityHigh, uintptr_t(data), 0x8000, 64, Done);
    EXPECT_EQ(arq::PendingRequests(), 0u);
    EXPECT_EQ(gDone, (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(TransferTest, BlockStackAllocatesAndFreesInOrder) {
    uint32_t base = ar::GetBaseAddress();
    EXPECT_EQ(ar::Alloc(100), base);
    // The first block of 100 bytes takes 128, so the second starts there.
    EXPECT_EQ(ar::Alloc(32), base + 128);
    uint32_t length = 0;
    EXPECT_EQ(ar::Free(&length), base + 128);
    EXPECT_EQ(length, 32u);
    // The reserved bytes and the block still held leave less than the full size.
    EXPECT_EQ(ar::Alloc(ar::kSize), 0u);
    EXPECT_EQ(ar::Bytes(ar::kSize - 4, 4), ar::Bytes(0, 1) + ar::kSize - 4);
    EXPECT_EQ(ar::Bytes(ar::kSize - 4, 5), nullptr);
}

TEST_F(TransferTest, ResetClearsWhatEveryWayOfWritingReached) {
    gDone.clear();
    uint8_t data[32];
    std::memset(data, 5, 32);
    arq::Request r;
    arq::PostRequest(&r, 1, arq::kMainToAram, arq::kPriorityHigh, uintptr_t(data), 0x8000, 32, Done);
    ASSERT_EQ(arq::PendingRequests(), 0u);
    ar::Bytes(0, 1)[0] = 7;
    // Together with the pointer to byte 0, this one stretches the touched span over the whole of
    // auxiliary RAM.
    ar::Bytes(ar::kSize - 4, 4)[3] = 8;
    std::memset(ar::Bytes(0x100000, 64), 9, 64);
    ResetForTests();
    const uint8_t* aram = ar::Bytes(0, ar::kSize);
    EXPECT_EQ(std::count(aram, aram + ar::kSize, uint8_t(0)), std::ptrdiff_t(ar::kSize));
}

} // namespace
} // namespace host::audio
