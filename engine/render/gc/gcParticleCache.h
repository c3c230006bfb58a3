// The console particle batch: turns a cache's records into indexed quads (camera-facing particles,
// flat quads, streak ribbons, laser bolts) and draws them with two draw calls, one for the quads
// with 16-bit positions relative to the view-box centre and one for the ribbons in world space.
//
// Invariants: a built batch never writes past the capacities it was given; every index it writes
// addresses an element it wrote before.
#pragma once

#include <cstdint>

#include "engine/core/KedoVector.h"
#include "engine/render/KedoParticleCache.h"

// The camera frame one batch is built in.
struct gcParticleView {
    KedoVector3 centre; // centre of the camera's view box; quad positions are relative to it
    KedoVector3 right;  // the camera's axes
    KedoVector3 up;
    KedoVector3 forward;
    KedoVector3 position; // the camera's position
};

// The vertex and index streams of one cache. The caller provides the arrays and their capacities;
// the builder fills the counts.
struct gcParticleStreams {
    static constexpr int kPositionFrac = 4;  // quad positions: 1/16 unit
    static constexpr int kTexCoordFrac = 12; // texture coordinates: 4,096 = 1.0

    // Attribute arrays.
    int16_t* quadPositions = nullptr; // 3 per quad vertex
    float* ribbonPositions = nullptr; // 3 per ribbon vertex
    KedoColor* colors = nullptr;      // one per quad or ribbon edge
    int16_t* texCoords = nullptr;     // 2 per entry
    // Per drawn vertex: its position, colour and texture-coordinate index.
    uint16_t* quadIndex[3] = {};
    uint16_t* ribbonIndex[3] = {};

    int quadPositionCapacity = 0, ribbonPositionCapacity = 0, colorCapacity = 0, texCoordCapacity = 0;
    int quadIndexCapacity = 0, ribbonIndexCapacity = 0;

    int quadPositionCount = 0, ribbonPositionCount = 0, colorCount = 0, texCoordCount = 0;
    int quadIndexCount = 0, ribbonIndexCount = 0;
    // Streak tails, flats and laser ends drawn (the statistics counter's share).
    int rendered = 0;
};

class gcCamera;

class gcParticleCache : public KedoParticleCache {
public:
    gcParticleCache(KedoVideo* video, const char* texture, KedoRenderBlendMode mode);

    // Draws the frame's records, then empties the batch.
    void Render(KedoCamera* camera) override;
    void RenderDistortion(KedoCamera* camera) override { Render(camera); }

    // The camera frame of a batch: the view-box centre, the axes and position of the camera.
    static gcParticleView MakeView(const KedoCamera* camera);
    // Ribbon vertices and indices among the records from first to last (the chain).
    static void CountRibbons(const ParticleInfo* first, const ParticleInfo* last, int& vertices,
                             int& indices);
    // One pass over the chain from first to last: fills out's arrays and counts.
    static void BuildStreams(const ParticleInfo* first, const ParticleInfo* last, const gcParticleView& view,
                             gcParticleStreams& out);

    // Particles rendered (streak tails, flats and laser ends), for the statistics.
    static inline int sRenderedParticles = 0;

private:
    // The quad list, then the ribbon list, with this cache's material.
    void Draw(gcCamera* camera, const gcParticleView& view, const gcParticleStreams& s);
};
