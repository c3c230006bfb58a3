/*
 * Each post claims the next record in rotation, fills it and hands its embedded platform request
 * to the transfer queue with ARQCB as the completion routine. ARQCB finds the record again by the
 * address of that embedded request, runs the poster's callback and frees the record by zeroing its
 * source. Init has to run before the first post.
 */
#include "engine/memory/ARAM_Queue.h"

#include "host/os/OS.h"

ARAM_Queue::Request ARAM_Queue::requests[ARAM_Queue::kRequestCount];
uint32_t ARAM_Queue::nextOwner = 0;
uint32_t ARAM_Queue::mProtectAddress = 0;
uint32_t ARAM_Queue::mProtectSize = 0;

namespace {

constexpr const char* kProtectMessage = "ARAM_Queue::PostRequest: attempt to overwrite protected range!";

} // namespace

void ARAM_Queue::Init() {
    host::audio::arq::Init();
    // The first post after this uses record 1; record 0 comes up only after record 127. The
    // protected range is not reset here.
    nextOwner = 1;
    for (Request& r : requests) r = Request{};
}

void ARAM_Queue::PostRequest(uintptr_t source, uint32_t destination, uint32_t length, ARAM_Priority,
                             ARAM_QueueCallback callback, void* info) {
    if (mProtectSize != 0) {
        // Summed in 64 bits, so a destination near the top of the 32-bit range cannot wrap and
        // slip past the overlap test.
        uint64_t end = uint64_t(destination) + length;
        if (destination >= mProtectAddress && destination < uint64_t(mProtectAddress) + mProtectSize)
            host::os::Panic("ARAM_Queue", 62, "%s", kProtectMessage);
        if (destination < mProtectAddress && end > mProtectAddress)
            host::os::Panic("ARAM_Queue", 70, "%s", kProtectMessage);
    }
    // Completions change the same records at interrupt level, so claiming and filling one is done
    // masked.
    bool enabled = host::os::DisableInterrupts();
    // There is no search for a free record: if the next in turn is still in flight the program
    // stops, even when others are free.
    Request& r = requests[nextOwner % kRequestCount];
    ++nextOwner;
    if (r.source != 0) host::os::Panic("ARAM_Queue", 84, "X");
    r.source = source;
    r.destination = destination;
    r.length = length;
    r.callback = callback;
    r.info = info;
    r.direction = 0;
    host::audio::arq::PostRequest(&r.arq, nextOwner, host::audio::arq::kMainToAram,
                                  host::audio::arq::kPriorityHigh, source, destination, length, ARQCB);
    host::os::RestoreInterrupts(enabled);
}

void ARAM_Queue::PostReadRequest(uint32_t source, uintptr_t destination, uint32_t length, ARAM_Priority,
                                 ARAM_QueueCallback callback, void* info) {
    bool enabled = host::os::DisableInterrupts();
    Request& r = requests[nextOwner % kRequestCount];
    ++nextOwner;
    if (r.source != 0) host::os::Panic("ARAM_Queue", 117, "Y");
    r.source = source;
    r.destination = destination;
    r.length = length;
    r.callback = callback;
    r.info = info;
    r.direction = 1;
    host::audio::arq::PostRequest(&r.arq, nextOwner, host::audio::arq::kAramToMain,
                                  host::audio::arq::kPriorityHigh, source, destination, length, ARQCB);
    host::os::RestoreInterrupts(enabled);
}

void ARAM_Queue::ARQCB(host::audio::arq::Request* request) {
    for (Request& r : requests) {
        if (&r.arq != request) continue;
        ARAM_QueueCallbackInfo keep = r.callback ? r.callback(r.info) : ARAM_KEEP_SOURCE;
        if (keep == ARAM_FREE_SOURCE && r.source != 0 && r.direction == 0)
            delete[] reinterpret_cast<uint8_t*>(r.source);
        // Cleared last, because the delete needs the pointer and the record must stay taken while
        // the callback runs.
        r.source = 0;
        return;
    }
}

// A size of 0 means no range is set, so a call with size 0 leaves the range open to a later call.
void ARAM_Queue::ProtectRange(uint32_t address, uint32_t size) {
    if (mProtectSize == 0) {
        mProtectAddress = address;
        mProtectSize = size;
    }
}
