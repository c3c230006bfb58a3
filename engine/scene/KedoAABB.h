// Bounding-box trees of collision geometry. So far only the allocator their arrays come from, which
// engine start-up chooses.
#pragma once

class KedoAllocator;

// Engine start-up points it at the generic allocator; the game points it at its paging allocator
// while it runs and back at the end.
extern KedoAllocator* clsnAlloc;

namespace InternalAABB {

// Engine start-up step: points clsnAlloc at the generic allocator.
void Startup();

} // namespace InternalAABB
