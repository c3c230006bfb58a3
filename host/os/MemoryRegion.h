// One reserved stretch of the host's address space that the console's main memory (the arena)
// and the heaps' small blocks are cut from, in large pages where the host gives them.
//
// The console maps its whole main memory in a few large blocks, so the game never waits on
// address translation; a PC maps a process's memory in 4 KiB pages, and a battle's turn touches
// thousands of them, scattered by the C allocator among everything else it serves. Cut from one
// stretch in large pages, the objects a turn walks lie densely in a few translations.
//
// Memory is only ever taken, never given back one piece at a time: the heaps recycle their small
// blocks themselves. What the stretch cannot give (it is spent, or the host refused to reserve it)
// comes back as null, and the caller goes to the C allocator as before. Not thread safe: the host
// OS's heap calls are single threaded.
#pragma once

#include <cstddef>

namespace host::os::region {

// Reserved address space: room for the development console's memory and as much again of small
// blocks. Only what is touched is ever backed.
constexpr size_t kReserve = size_t(128) << 20;
// The large page the stretch is aligned to and advised in.
constexpr size_t kLargePage = size_t(2) << 20;

// `bytes` rounded up to `align` (a power of two, at most kLargePage), from the stretch; null when
// it has no room left or none could be reserved. The first call reserves the stretch. The memory
// reads as zero the first time it is taken.
void* Take(size_t bytes, size_t align);
// Whether the address lies in what the stretch has handed out.
bool Holds(const void* p);
// Forgets everything taken and gives its pages back to the host: for tests, once nothing taken
// is in use.
void Reset();

} // namespace host::os::region
