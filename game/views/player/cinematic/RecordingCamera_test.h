// Tests of the 2D drawers: a camera that keeps every draw it is given (format, primitive, material,
// the material's first surface and state list at the time of the draw, vertices and indices) and
// every render-state and texture-stage call.
#pragma once

#include <vector>

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/scene/surfaces/KedoMaterial.h"

struct RecordedVertex {
    float x = 0, y = 0, z = 0, w = 0;
    KedoColor colour{0, 0, 0, 0};
    KedoColor specular{0, 0, 0, 0};
    float u = 0, v = 0;
};

struct RecordedDraw {
    uint32_t format = 0;
    uint32_t primitive = 0;
    int vertexCount = 0;
    int indexCount = 0;
    KedoMaterial* material = nullptr;
    KedoSurface* surface = nullptr;
    KedoRenderState* states = nullptr;
    KedoSurfaceStage* stages = nullptr;
    std::vector<RecordedVertex> vertices;
    std::vector<uint16_t> indices;
};

class RecordingCamera : public KedoCamera {
public:
    RecordingCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f) {}

    void Lock(KedoRenderDescriptor& d, bool) override {
        sActive = this;
        mOpen = RecordedDraw{};
        mOpen.vertices.reserve(size_t(d.vertexCount));
        d.vertexRecord.Clear();
        KedoVertexWriters& w = d.vertexRecord.writers;
        w.position4 = [](KedoRenderVertexRecord&, float x, float y, float z, float ww) {
            RecordedVertex v;
            v.x = x, v.y = y, v.z = z, v.w = ww;
            sActive->mOpen.vertices.push_back(v);
        };
        w.color = [](KedoRenderVertexRecord&, KedoColor c) { sActive->Last().colour = c; };
        w.specularColor = [](KedoRenderVertexRecord&, KedoColor c) { sActive->Last().specular = c; };
        w.uv = [](KedoRenderVertexRecord&, float u, float v) {
            sActive->Last().u = u;
            sActive->Last().v = v;
        };
        mIndices.assign(size_t(d.indexCount > 0 ? d.indexCount : 0), 0);
        d.indices = d.indexCount > 0 ? mIndices.data() : nullptr;
    }
    void Unlock(KedoRenderDescriptor&) override {}
    void Render(const KedoRenderDescriptor& d) override {
        mOpen.format = d.format;
        mOpen.primitive = d.primitive;
        mOpen.vertexCount = d.vertexCount;
        mOpen.indexCount = d.indexCount;
        mOpen.material = d.material;
        if (d.material) {
            mOpen.surface = d.material->GetSurface(0);
            mOpen.states = d.material->GetRenderStates();
            mOpen.stages = d.material->GetSurfaceStages(0);
        }
        mOpen.indices = mIndices;
        draws.push_back(mOpen);
    }
    void SetRenderStates(KedoRenderState* list) override { stateCalls.push_back(list); }
    void SetTextureStages(int stage, KedoSurface* surface, KedoSurfaceStage*, bool) override {
        textureCalls.push_back({stage, surface});
    }

    struct TextureCall {
        int stage;
        KedoSurface* surface;
    };
    std::vector<RecordedDraw> draws;
    std::vector<KedoRenderState*> stateCalls;
    std::vector<TextureCall> textureCalls;

private:
    RecordedVertex& Last() {
        if (mOpen.vertices.empty()) mOpen.vertices.emplace_back();
        return mOpen.vertices.back();
    }
    static inline RecordingCamera* sActive = nullptr;
    RecordedDraw mOpen;
    std::vector<uint16_t> mIndices;
};

// The quads of indexed quad lists (four vertices each, drawn as 0, 1, 2, 0, 2, 3 from the
// quad's first vertex) in drawing order; a draw of another shape adds none.
using RecordedQuad = std::vector<RecordedVertex>;
inline std::vector<RecordedQuad> Quads(const RecordingCamera& camera) {
    std::vector<RecordedQuad> out;
    for (const RecordedDraw& d : camera.draws) {
        if (d.primitive != KedoRenderDescriptor::kTriangleList || d.vertexCount % 4 ||
            d.indexCount != d.vertexCount / 4 * 6)
            continue;
        for (int q = 0; q < d.vertexCount / 4; ++q) {
            const uint16_t base = uint16_t(4 * q);
            const uint16_t expected[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                          base, uint16_t(base + 2), uint16_t(base + 3)};
            bool quad = true;
            for (int j = 0; j < 6; ++j) quad = quad && d.indices[size_t(6 * q + j)] == expected[j];
            if (quad) out.emplace_back(d.vertices.begin() + 4 * q, d.vertices.begin() + 4 * q + 4);
        }
    }
    return out;
}

// The 2D quads drawn as four-vertex strips (top-left, bottom-left, top-right, bottom-right), in
// drawing order.
inline std::vector<RecordedQuad> StripQuads(const RecordingCamera& camera) {
    std::vector<RecordedQuad> out;
    for (const RecordedDraw& d : camera.draws)
        if (d.primitive == KedoRenderDescriptor::kTriangleStrip && d.vertices.size() == 4)
            out.push_back(d.vertices);
    return out;
}

// A strip quad's left, top, width and height.
struct QuadBox {
    float x, y, w, h;
};
inline QuadBox BoxOf(const RecordedQuad& q) {
    return {q[0].x, q[0].y, q[2].x - q[0].x, q[1].y - q[0].y};
}

inline bool operator==(const KedoColor& a, const KedoColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
