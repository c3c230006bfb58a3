// The mesh particles queued during one view's scene pass, drawn after it last-queued first.
#pragma once

#include "engine/core/KedoMatrix.h"

class KedoCamera;
class ParticleGeometryMeshDesc;

struct ParticleGeometryMeshCacheSlot {
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};    // 0..1
    KedoMatrix matrix;                            // world placement, scaled to the particle
    ParticleGeometryMeshDesc* geometry = nullptr; // a reference while queued
};

class ParticleGeometryMeshCache {
public:
    static constexpr int kSlots = 100;

    // The next free slot, or null when all are queued.
    static ParticleGeometryMeshCacheSlot* Take();
    // Draws and empties the queue.
    static void RenderAll(KedoCamera* camera);

    static int GetNumSlots() { return mNumSlots; }
    static ParticleGeometryMeshCacheSlot& GetSlot(int i) { return mSlots[i]; }

private:
    static ParticleGeometryMeshCacheSlot mSlots[kSlots];
    static int mNumSlots;
};
