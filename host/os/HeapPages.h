// The host's C heap, set up for a program that knows roughly how much it will write at start.
#pragma once

#include <cstdint>

namespace host::os {

// Makes the next `bytes` of the host's C heap present now, in one request, instead of one page
// fault at a time as the program first writes them: on some hosts (virtual machines) a first
// touch costs tens of microseconds a page, and loading a mission touches thousands. Blocks of
// 16 MiB or more keep pages of their own, made present only where they are used. Call once,
// early, before other threads run; it does nothing under a sanitizer or where the host cannot.
void MakeHeapPresent(uint32_t bytes);

// Gives the pages of the C heap's free blocks back to the host, wherever they lie. Worth it after
// a burst of short-lived allocations scattered among lasting ones (which the trim of the heap's
// top never reaches); the pages come back one fault at a time when the heap grows into them
// again, so not for every frame. Does nothing under a sanitizer or where the host cannot.
void ReturnFreeHeapPages();

} // namespace host::os
