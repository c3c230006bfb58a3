// Benchmarks only: a camera that takes the written vertices as a console camera's vertex memory
// would (position, colour alpha and the first texture pair); it draws nothing.
#pragma once

#include <vector>

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"

// Captures written vertices in a flat float array, six floats to a vertex: x, y, z, alpha, u, v.
// Lock sizes the buffers and installs the writers, which fill the array, and Render only adds to a
// running count. The writers capture nothing and reach the camera through `sCurrent`, so writes go
// to whichever camera was locked last.
class VertexCamera : public KedoCamera {
public:
    VertexCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f) {}
    void Lock(KedoRenderDescriptor& d, bool) override {
        sCurrent = this;
        // One spare record beyond the count; the cursor wraps before it. Four vertices give 30
        // floats, and `next` runs 0, 6, 12, 18, then back to 0.
        vertices.resize(size_t(d.vertexCount) * 6 + 6);
        next = 0;
        indices.resize(size_t(d.indexCount));
        // Valid until a later Lock resizes `indices`.
        d.indices = indices.data();
        d.vertexRecord.writers.position3 = [](KedoRenderVertexRecord&, float x, float y, float z) {
            float* v = &sCurrent->vertices[sCurrent->next];
            v[0] = x, v[1] = y, v[2] = z;
            sCurrent->next = (sCurrent->next + 6) % (sCurrent->vertices.size() - 6);
        };
        d.vertexRecord.writers.position4 = [](KedoRenderVertexRecord&, float x, float y, float z, float) {
            float* v = &sCurrent->vertices[sCurrent->next];
            v[0] = x, v[1] = y, v[2] = z;
            sCurrent->next = (sCurrent->next + 6) % (sCurrent->vertices.size() - 6);
        };
        d.vertexRecord.writers.color = [](KedoRenderVertexRecord&, KedoColor c) {
            // Only the position writers advance `next`; this writes wherever it stands.
            sCurrent->vertices[sCurrent->next + 3] = float(c.a);
        };
        d.vertexRecord.writers.uv = [](KedoRenderVertexRecord&, float u, float v) {
            sCurrent->vertices[sCurrent->next + 4] = u;
            sCurrent->vertices[sCurrent->next + 5] = v;
        };
    }
    void Render(const KedoRenderDescriptor& d) override { drawn += d.vertexCount; }
    static inline VertexCamera* sCurrent = nullptr;
    std::vector<float> vertices;
    size_t next = 0;
    std::vector<uint16_t> indices;
    long drawn = 0;
};
