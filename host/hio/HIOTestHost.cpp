// The fake development host of the tests.
#include "host/hio/HIOTestHost.h"

#include <cstring>

#include "host/os/OS.h"

namespace host::hio::test {

namespace {
// The attached host: an interrupt still pending when its host is gone does nothing.
TestHost* gCurrent = nullptr;
} // namespace

TestHost::TestHost() : memory(kMemoryBytes, 0) {
    // Saving both the link and the current host lets hosts nest; they must be destroyed in reverse
    // order of construction, because the destructor restores what was saved here.
    mPrevious = SetLink(this);
    mPreviousHost = gCurrent;
    gCurrent = this;
}

TestHost::~TestHost() {
    SetLink(mPrevious);
    gCurrent = mPreviousHost;
}

void TestHost::Post(uint32_t word) {
    // Must be read before the push, which makes the queue non-empty. Posting for a word that is
    // not at the front would interrupt here and again from ReadMailbox.
    const bool front = toConsole.empty();
    toConsole.push_back(word);
    if (front && initialised && mCallback) host::os::PostInterrupt(RaiseInterrupt, nullptr);
}

void TestHost::RaiseInterrupt(void*) {
    if (gCurrent && gCurrent->mCallback) gCurrent->mCallback();
}

bool TestHost::EnumDevices(EnumCallback found) {
    ++enumerations;
    if (present && found) found(kChannel);
    return true;
}

bool TestHost::Init(int32_t chan, Callback callback) {
    ++inits;
    if (!present || !acceptInit || chan != kChannel) return false;
    initialised = true;
    initChannel = chan;
    mCallback = callback;
    return true;
}

bool TestHost::ReadMailbox(uint32_t* word) {
    if (!initialised || toConsole.empty() || !word) return false;
    *word = toConsole.front();
    toConsole.pop_front();
    // Words queued behind it raise the interrupt again.
    if (!toConsole.empty() && mCallback) host::os::PostInterrupt(RaiseInterrupt, nullptr);
    return true;
}

bool TestHost::WriteMailbox(uint32_t word) {
    if (!initialised) return false;
    // With refuseMailWrites at 2, two calls fail and the third is accepted; a refused word is
    // neither recorded nor passed to onConsoleMail.
    if (refuseMailWrites > 0) {
        --refuseMailWrites;
        return false;
    }
    fromConsole.push_back(word);
    // Runs inside the console's own call, after the word is recorded, so the handler can inspect
    // fromConsole and Post a reply at once.
    if (onConsoleMail) onConsoleMail(*this, word);
    return true;
}

bool TestHost::Read(uint32_t address, void* buffer, int32_t size) {
    // The sum is taken in 64 bits so a high address cannot wrap past the check: 0x1FFE0 plus 0x20
    // equals kMemoryBytes and passes, one byte more fails.
    if (!initialised || !buffer || size < 0 || uint64_t(address) + uint64_t(size) > memory.size())
        return false;
    std::memcpy(buffer, memory.data() + address, size_t(size));
    return true;
}

bool TestHost::Write(uint32_t address, const void* buffer, int32_t size) {
    if (!initialised || !buffer || size < 0 || uint64_t(address) + uint64_t(size) > memory.size())
        return false;
    // The bounds check comes first, so an invalid write does not use up a refusal.
    if (refuseWrites > 0) {
        --refuseWrites;
        return false;
    }
    std::memcpy(memory.data() + address, buffer, size_t(size));
    writes.push_back(WriteRecord{address, uint32_t(size)});
    return true;
}

bool TestHost::ReadStatus(uint32_t* status) {
    if (!initialised || !status) return false;
    *status = toConsole.empty() ? 0u : 1u;
    return true;
}

} // namespace host::hio::test
