// The auxiliary-RAM transfer queue: copies between main RAM and auxiliary RAM in the order they
// are posted (high priority before low). A posted request is in flight until the next poll point,
// where the copy is made and the request's callback is posted through the host dispatcher.
#pragma once

#include <cstdint>

namespace host::audio::arq {

enum Type : uint32_t { kMainToAram = 0, kAramToMain = 1 };
enum Priority : uint32_t { kPriorityLow = 0, kPriorityHigh = 1 };

struct Request;
using Callback = void (*)(Request* request);

// The caller's record; it must stay alive until its callback has run.
struct Request {
    Request* next = nullptr;
    uint32_t owner = 0;
    uint32_t type = kMainToAram;
    uint32_t priority = kPriorityHigh;
    uintptr_t source = 0; // main RAM pointer or auxiliary-RAM address, by type
    uintptr_t dest = 0;
    uint32_t length = 0;
    Callback callback = nullptr;
    bool inFlight = false; // set by PostRequest, cleared when the copy is done
};

void Init();
// Queues the copy. When the auxiliary-RAM range lies outside auxiliary RAM or the main-RAM
// address is null, nothing is copied (with a report) and the callback still runs; a record that
// is already in flight is refused with a report and left alone.
void PostRequest(Request* request, uint32_t owner, uint32_t type, uint32_t priority, uintptr_t source,
                 uintptr_t dest, uint32_t length, Callback callback);
// Requests posted and not yet copied (a poll point).
uint32_t PendingRequests();

} // namespace host::audio::arq
