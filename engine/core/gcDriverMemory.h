// The video driver's fixed buffers, taken from the bottom of the arena before the engine's heap is
// made: a static area for buffers that live until released, then the per-frame dynamic area.
#pragma once

#include <cstdint>

struct gcDriverArea {
    void* start = nullptr;
    uint32_t size = 0;
};

// Once, from the engine's heap creation. Allocates nothing from the heap and cannot fail.
void gcDriverInitMemory();

// Both empty until gcDriverInitMemory has run.
gcDriverArea gcDriverGetStaticArea();
gcDriverArea gcDriverGetDynamicArea();

// The span of both areas (start of the static one, end of the per-frame one) and the start of the
// per-frame area, for the movie player, which builds a heap over the span while a movie plays.
// Null until gcDriverInitMemory has run.
extern void* gSaveArenaLo;
extern void* gSaveArenaHi;
extern void* gDynBuffer;
