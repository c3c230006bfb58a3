// Test helper: a fake development host on the host I/O link. It enumerates as one device, keeps the
// two mailbox directions and its shared memory, and raises the console's mailbox interrupt when the
// test (playing the host) posts a word. The game never attaches it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "host/hio/HIO.h"

namespace host::hio::test {

class TestHost final : public Link {
public:
    static constexpr int32_t kChannel = 1;
    static constexpr uint32_t kMemoryBytes = 0x20000;

    // Attaches itself as the link; the destructor puts the previous link back.
    TestHost();
    ~TestHost() override;
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // The host writes `word` to the console's mailbox; the mailbox interrupt is posted (it runs at
    // the console's next poll point) once the console has initialised the link. Words posted
    // before the console read the previous one queue behind it, each raising the interrupt again
    // when it comes to the front.
    void Post(uint32_t word);

    // One write the console made into the shared memory.
    struct WriteRecord {
        uint32_t address;
        uint32_t size;
    };

    // Settings: whether a device is found, whether Init succeeds, and how many of the next writes
    // and mailbox writes the host refuses (busy).
    bool present = true;
    bool acceptInit = true;
    int refuseWrites = 0;
    int refuseMailWrites = 0;
    // The host's reaction to each word the console writes to its mailbox (e.g. the next request).
    std::function<void(TestHost&, uint32_t)> onConsoleMail;

    // What happened.
    int enumerations = 0;
    int inits = 0;
    bool initialised = false;
    int32_t initChannel = -1;
    std::deque<uint32_t> toConsole;    // words posted and not yet read by the console
    std::vector<uint32_t> fromConsole; // words the console wrote, in order
    std::vector<WriteRecord> writes;   // accepted writes, in order
    std::vector<uint8_t> memory;       // kMemoryBytes of shared memory

    bool EnumDevices(EnumCallback found) override;
    bool Init(int32_t chan, Callback callback) override;
    bool ReadMailbox(uint32_t* word) override;
    bool WriteMailbox(uint32_t word) override;
    bool Read(uint32_t address, void* buffer, int32_t size) override;
    bool Write(uint32_t address, const void* buffer, int32_t size) override;
    bool ReadStatus(uint32_t* status) override;

private:
    static void RaiseInterrupt(void* context);

    Link* mPrevious = nullptr;
    TestHost* mPreviousHost = nullptr;
    Callback mCallback = nullptr;
};

} // namespace host::hio::test
