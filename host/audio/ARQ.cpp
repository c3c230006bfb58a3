// The transfer queue: requests wait until the next poll point, where they are copied in posting
// order (high priority first) and their callbacks posted.
#include "host/audio/ARQ.h"

#include <cstring>

#include "host/audio/AudioState.h"
#include "host/os/OS.h"

namespace host::audio {

namespace {

// Looks at the callback when the dispatcher gets here, so a request without one simply completes.
void RunCallback(void* context) {
    auto* request = static_cast<arq::Request*>(context);
    if (request->callback) request->callback(request);
}

void Perform(arq::Request* request) {
    // Cleared before the callback is posted, so the callback can post the same record again.
    request->inFlight = false;
    // Refused transfers arrive here with length 0, so they skip the copy and go straight to their
    // callback. The others had their range checked in PostRequest, which is why the addresses can
    // be narrowed to 32 bits.
    if (request->length > 0) {
        if (request->type == arq::kMainToAram) {
            std::memcpy(ar::Bytes(uint32_t(request->dest), request->length),
                        reinterpret_cast<const void*>(request->source), request->length);
        } else {
            std::memcpy(reinterpret_cast<void*>(request->dest),
                        ar::Bytes(uint32_t(request->source), request->length), request->length);
        }
    }
    host::os::PostInterrupt(RunCallback, request);
}

} // namespace

void PollTransfers() {
    AudioState& s = S();
    // A callback cannot run before this poll returns, so nothing is posted while the queues drain.
    while (!s.arqHigh.empty() || !s.arqLow.empty()) {
        // The queue is chosen afresh for each request, so low-priority ones wait until no
        // high-priority one is left.
        auto& queue = s.arqHigh.empty() ? s.arqLow : s.arqHigh;
        arq::Request* request = queue.front();
        queue.pop_front();
        Perform(request);
    }
}

} // namespace host::audio

namespace host::audio::arq {

void Init() {
    AramBytes();
    RegisterPolling();
}

void PostRequest(Request* request, uint32_t owner, uint32_t type, uint32_t priority, uintptr_t source,
                 uintptr_t dest, uint32_t length, Callback callback) {
    if (!request) {
        host::os::Report("ARQPostRequest: no request record\n");
        return;
    }
    AudioState& s = S();
    RegisterPolling();
    // Checked before any field is written, so the queued transfer keeps its own addresses and
    // callback.
    if (request->inFlight) {
        host::os::Report("ARQPostRequest: request record already in flight (owner %u)\n", owner);
        return;
    }
    request->next = nullptr;
    request->owner = owner;
    request->type = type;
    request->priority = priority;
    request->source = source;
    request->dest = dest;
    request->length = length;
    request->callback = callback;

    // Which side is auxiliary RAM depends on the direction. An unknown type takes the second
    // reading, but is refused just below.
    uintptr_t aramAddress = type == kMainToAram ? dest : source;
    uintptr_t mainAddress = type == kMainToAram ? source : dest;
    // The length is compared with the room left: at kSize - 32 there are 32 bytes, so 64 is
    // refused. A null main-RAM address matters only when there is something to copy.
    bool bad = type > kAramToMain || aramAddress > ar::kSize || length > ar::kSize - aramAddress ||
               (length > 0 && mainAddress == 0);
    if (bad) {
        host::os::Report("ARQPostRequest: refused transfer of %u bytes (type %u, auxiliary RAM 0x%lx)\n",
                         length, type, static_cast<unsigned long>(aramAddress));
        request->length = 0; // nothing copied; the poster still hears back
    }
    request->inFlight = true;
    (priority == kPriorityHigh ? s.arqHigh : s.arqLow).push_back(request);
}

uint32_t PendingRequests() {
    // Polls first, so the count is what is queued after that poll and not what was waiting before
    // it.
    host::os::PollInterrupts();
    AudioState& s = S();
    return uint32_t(s.arqHigh.size() + s.arqLow.size());
}

} // namespace host::audio::arq
