/*
 * Queues mesh particles in a fixed array, then draws them from the last one back until the queue
 * is empty.
 */
#include "game/environment/particles/ParticleGeometryMeshCache.h"

#include "game/environment/particles/ParticleGeometryMeshDesc.h"

ParticleGeometryMeshCacheSlot ParticleGeometryMeshCache::mSlots[kSlots];
int ParticleGeometryMeshCache::mNumSlots = 0;

ParticleGeometryMeshCacheSlot* ParticleGeometryMeshCache::Take() {
    if (mNumSlots >= kSlots) return nullptr;
    return &mSlots[mNumSlots++];
}

void ParticleGeometryMeshCache::RenderAll(KedoCamera* camera) {
    while (mNumSlots > 0) {
        ParticleGeometryMeshCacheSlot& slot = mSlots[--mNumSlots];
        // Render clears the slot and releases its reference.
        if (slot.geometry) slot.geometry->Render(camera, slot);
    }
}
