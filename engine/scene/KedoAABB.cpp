// Collision-tree storage.
#include "engine/scene/KedoAABB.h"

#include "engine/core/KedoAllocator.h"

// Null until Startup runs; calling Startup again replaces any later choice.
KedoAllocator* clsnAlloc = nullptr;

void InternalAABB::Startup() {
    clsnAlloc = KedoAllocator::GetGenericAllocator();
}
