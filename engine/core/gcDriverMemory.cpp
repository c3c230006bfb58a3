// The video driver's fixed buffers at the bottom of the arena.
#include "engine/core/gcDriverMemory.h"

#include "host/os/OS.h"

namespace {

constexpr uint32_t kMiB = 1024 * 1024;
constexpr uint32_t kBigConsole = 48 * kMiB;
constexpr uintptr_t kAlign = 32;

gcDriverArea sStatic;
gcDriverArea sDynamic;

// The mask works only because kAlign is a power of two: 33 becomes 64, and 32 stays 32.
uintptr_t AlignUp(uintptr_t a) {
    return (a + kAlign - 1) & ~(kAlign - 1);
}

uintptr_t AlignDown(uintptr_t a) {
    return a & ~(kAlign - 1);
}

} // namespace

void* gSaveArenaLo = nullptr;
void* gSaveArenaHi = nullptr;
void* gDynBuffer = nullptr;

void gcDriverInitMemory() {
    // A development console's larger memory gets larger buffers.
    const bool big = host::os::GetConsoleSimulatedMemSize() == kBigConsole;
    uintptr_t lo = AlignUp(reinterpret_cast<uintptr_t>(host::os::GetArenaLo()));
    sStatic.start = reinterpret_cast<void*>(lo);
    // The large size is 5.5 MiB, written as a sum to stay in integers.
    sStatic.size = big ? 5 * kMiB + kMiB / 2 : 2 * kMiB;
    uintptr_t dynamicStart = AlignUp(lo + sStatic.size);
    sDynamic.start = reinterpret_cast<void*>(dynamicStart);
    sDynamic.size = big ? 2 * kMiB : kMiB;
    gSaveArenaLo = sStatic.start;
    // Both sizes are multiples of 32, so rounding down here and up for the arena below give the
    // same address.
    gSaveArenaHi = reinterpret_cast<void*>(AlignDown(dynamicStart + sDynamic.size));
    gDynBuffer = sDynamic.start;
    // Moving the arena's low end past both areas keeps later arena users out of them.
    host::os::SetArenaLo(reinterpret_cast<void*>(AlignUp(dynamicStart + sDynamic.size)));
}

gcDriverArea gcDriverGetStaticArea() {
    return sStatic;
}
gcDriverArea gcDriverGetDynamicArea() {
    return sDynamic;
}
