/*
 * Runs the transfer queue against the simulated host in deterministic mode, where posted transfers
 * complete only when the test polls interrupts, so the state in flight can be checked first. Fatal
 * stops are turned into exceptions whose text holds file, line and message. The callbacks log the
 * number carried in their info pointer to gDone, which gives the order of completion.
 */
#include "engine/memory/ARAM_Queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/audio/AR.h"
#include "host/audio/AX.h"
#include "host/os/OS.h"

namespace {

// The handler must not return, and throwing satisfies that while unwinding out of the posting
// call. A stop then reads like ARAM_Queue:84:X.
[[noreturn]] void ThrowingPanic(const char* file, int line, const char* message) {
    throw std::runtime_error(std::string(file) + ":" + std::to_string(line) + ":" + message);
}

class AramQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::os::ResetForTests();
        host::os::SetDeterministic(true);
        host::audio::ResetForTests();
        mOld = host::os::SetPanicHandler(ThrowingPanic);
        ARAM_Queue::Init();
        // Init leaves the protected range alone and ProtectRange ignores calls once a range is
        // set, so a range from an earlier test would persist without this.
        ARAM_Queue::mProtectAddress = 0;
        ARAM_Queue::mProtectSize = 0;
        gDone.clear();
    }
    void TearDown() override {
        // Finishes whatever a test left in flight, while the throwing handler is still installed,
        // so no completion reaches the next test.
        host::os::PollInterrupts();
        host::os::SetPanicHandler(mOld);
    }
    host::os::PanicHandler mOld = nullptr;

public:
    // Static because the queue takes plain function pointers, which carry no fixture instance.
    static inline std::vector<intptr_t> gDone;
    static ARAM_QueueCallbackInfo Record(void* info) {
        gDone.push_back(reinterpret_cast<intptr_t>(info));
        return ARAM_KEEP_SOURCE;
    }
    static ARAM_QueueCallbackInfo FreeIt(void* info) {
        gDone.push_back(reinterpret_cast<intptr_t>(info));
        return ARAM_FREE_SOURCE;
    }
};

// Takes a plain function pointer, so a lambda passed here cannot capture and may use only static
// data. An empty string means no stop.
std::string PanicOf(void (*post)()) {
    try {
        post();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST_F(AramQueueTest, TransfersCompleteInPostingOrderAtTheNextPoll) {
    uint8_t a[64], b[64], back[64] = {};
    std::memset(a, 0x11, sizeof a);
    std::memset(b, 0x22, sizeof b);
    const uint32_t target = 0x10000;
    // All three transfers use the same auxiliary address, so the bytes read back show the order
    // they ran in. The mixed priorities must make no difference.
    ARAM_Queue::PostRequest(reinterpret_cast<uintptr_t>(a), target, 64, ARAM_PRIORITY_LOW, Record, (void*)1);
    ARAM_Queue::PostRequest(reinterpret_cast<uintptr_t>(b), target, 64, ARAM_PRIORITY_HIGH, Record, (void*)2);
    ARAM_Queue::PostReadRequest(target, reinterpret_cast<uintptr_t>(back), 64, ARAM_PRIORITY_LOW, Record,
                                (void*)3);
    // In flight: nothing copied, no record free, no callback yet.
    EXPECT_EQ(host::audio::ar::Bytes(target, 1)[0], 0);
    EXPECT_TRUE(gDone.empty());
    // Numbering starts at 1 after Init, so the first post sits in record 1.
    EXPECT_NE(ARAM_Queue::requests[1].source, 0u);
    host::os::PollInterrupts();
    EXPECT_EQ(gDone, (std::vector<intptr_t>{1, 2, 3}));
    EXPECT_EQ(back[0], 0x22); // the later write won, and the read saw it
    EXPECT_EQ(back[63], 0x22);
    for (const auto& r : ARAM_Queue::requests) EXPECT_EQ(r.source, 0u);
}

TEST_F(AramQueueTest, RecordsCycleAndTheOneHundredTwentyNinthOutstandingStops) {
    static uint8_t source[32];
    for (int i = 0; i < ARAM_Queue::kRequestCount; ++i)
        ARAM_Queue::PostRequest(reinterpret_cast<uintptr_t>(source), 0x10000, 32, ARAM_PRIORITY_HIGH, Record,
                                nullptr);
    // The 128 posts took records 1 to 127 and then 0, so this one comes round to record 1, which
    // is still in flight.
    EXPECT_EQ(PanicOf([] {
                  ARAM_Queue::PostRequest(reinterpret_cast<uintptr_t>(source), 0x10000, 32,
                                          ARAM_PRIORITY_HIGH, Record, nullptr);
              }),
              "ARAM_Queue:84:X");
    EXPECT_EQ(host::os::InterruptMaskLevel(), 1); // the stop happened with interrupts masked
    // The exception left PostRequest before it could restore interrupts, so the test unmasks them
    // itself.
    host::os::EnableInterrupts();
    EXPECT_TRUE(gDone.empty()); // still in flight until the next poll
    host::os::PollInterrupts();
    EXPECT_EQ(gDone.size(), 128u);
    // Once done, the records are free again and reads reuse them.
    static uint8_t back[32];
    // The stopped post had already advanced the counter to 130, so this read takes record 2.
    ARAM_Queue::PostReadRequest(0x10000, reinterpret_cast<uintptr_t>(back), 32, ARAM_PRIORITY_HIGH, Record,
                                nullptr);
    host::os::PollInterrupts();
    EXPECT_EQ(gDone.size(), 129u);
}

TEST_F(AramQueueTest, ProtectedRangeRefusesOverlappingWrites) {
    ARAM_Queue::ProtectRange(0x20000, 0x1000);
    ARAM_Queue::ProtectRange(0x40000, 0x1000); // ignored
    EXPECT_EQ(ARAM_Queue::mProtectAddress, 0x20000u);
    static uint8_t source[0x100];
    // Stop 62 is for a write that starts inside the range, stop 70 for one that starts below and
    // runs into it. The range is half open: 0x20FFF is its last byte and 0x21000 is outside.
    struct Case {
        uint32_t destination, length;
        const char* panic;
    } cases[] = {
        {0x20000 - 0x100, 0x100, ""}, // ends exactly at the start
        {0x20000 - 0x100, 0x101,
         "ARAM_Queue:70:ARAM_Queue::PostRequest: attempt to overwrite protected range!"},
        {0x20000, 0x20, "ARAM_Queue:62:ARAM_Queue::PostRequest: attempt to overwrite protected range!"},
        {0x20FFF, 0x1, "ARAM_Queue:62:ARAM_Queue::PostRequest: attempt to overwrite protected range!"},
        {0x21000, 0x100, ""},
        {0x40000, 0x100, ""}, // the second range never took
    };
    for (const Case& c : cases) {
        std::string panic;
        // These stops come before interrupts are masked or a record is claimed, so the next case
        // needs no cleanup.
        try {
            ARAM_Queue::PostRequest(reinterpret_cast<uintptr_t>(source), c.destination, c.length,
                                    ARAM_PRIORITY_HIGH, Record, nullptr);
        } catch (const std::runtime_error& e) {
            panic = e.what();
        }
        EXPECT_EQ(panic, c.panic) << std::hex << c.destination << "+" << c.length;
        host::os::PollInterrupts();
    }
    // Reads from the protected range are fine.
    static uint8_t back[0x20];
    ARAM_Queue::PostReadRequest(0x20000, reinterpret_cast<uintptr_t>(back), 0x20, ARAM_PRIORITY_HIGH, Record,
                                nullptr);
    host::os::PollInterrupts();
}

TEST_F(AramQueueTest, FreeSourceDeletesWrittenArraysOnly) {
    // Has to come from new uint8_t[], since the queue releases it with delete[]; the test must not
    // touch it after the poll.
    auto* source = new uint8_t[64];
    std::memset(source, 7, 64);
    ARAM_Queue::PostRequest(reinterpret_cast<uintptr_t>(source), 0x10000, 64, ARAM_PRIORITY_HIGH, FreeIt,
                            (void*)5);
    // A read's source is an auxiliary-RAM address, never a main-RAM array: nothing to delete.
    uint8_t back[64] = {};
    // FreeIt asks for a delete here too, but the record's direction is 1, so ARQCB ignores the
    // request.
    ARAM_Queue::PostReadRequest(0x10000, reinterpret_cast<uintptr_t>(back), 64, ARAM_PRIORITY_HIGH, FreeIt,
                                (void*)6);
    host::os::PollInterrupts(); // LSan and ASan see a missing or a wrong delete
    EXPECT_EQ(gDone, (std::vector<intptr_t>{5, 6}));
    EXPECT_EQ(back[10], 7);
}

} // namespace
