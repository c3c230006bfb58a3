#include "game/environment/sky/SkyPatch.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoSegment.h"
#include "game/environment/sky/Sky.h"

#include <cmath>

namespace {

constexpr float kHalfPi = 1.5707964f;

struct IndexTable {
    uint16_t values[SkyPatch::kIndices];
    IndexTable() {
        int n = 0;
        auto ring = [](int r) { return r * (r + 1) / 2; };
        for (int r = 0; r < SkyPatch::kRings; ++r) {
            const int a = ring(r), b = ring(r + 1);
            values[n++] = uint16_t(a);
            values[n++] = uint16_t(b);
            values[n++] = uint16_t(b + 1);
            for (int j = 0; j < r; ++j) {
                values[n++] = uint16_t(a + j);
                values[n++] = uint16_t(b + j + 1);
                values[n++] = uint16_t(a + j + 1);
                values[n++] = uint16_t(a + j + 1);
                values[n++] = uint16_t(b + j + 1);
                values[n++] = uint16_t(b + j + 2);
            }
        }
    }
};

// Where the patch's vertices after the pole lie, for each quadrant of each half: the same for
// every patch a layer builds, so worked out once. `a` is the turn round the axis in quarters, `t`
// the height as a fraction of the pole's.
struct Ring {
    float x, y, z, a, t, e;
};

struct RingTable {
    Ring rings[2][4][SkyPatch::kVertices - 1];
    // Every vertex's position, the pole's first, packed as the device takes them.
    float positions[2][4][SkyPatch::kVertices * 3];
    RingTable() {
        for (int half = 0; half < 2; ++half) {
            const bool lower = half != 0;
            const float pole = lower ? -1.0f : 1.0f;
            for (int quadrant = 0; quadrant < 4; ++quadrant) {
                const float q = float(quadrant);
                Ring* out = rings[half][quadrant];
                int i = 0;
                for (int r = 1; r <= SkyPatch::kRings; ++r) {
                    const float t = pole * (1.0f - float(r) / float(SkyPatch::kRings));
                    const float e = kHalfPi * t;
                    const float ce = std::cos(e);
                    for (int c = 0; c <= r; ++c) {
                        // The lower half runs round the other way, so that its triangles face inwards too.
                        const float a = lower ? (q + 1.0f) - float(c) / float(r) : q + float(c) / float(r);
                        const float phi = kHalfPi * a;
                        out[i++] = Ring{std::sin(phi) * ce, std::sin(e), std::cos(phi) * ce, a, t, e};
                    }
                }
                float* p = positions[half][quadrant];
                p[0] = 0.0f;
                p[1] = pole;
                p[2] = 0.0f;
                for (int v = 1; v < SkyPatch::kVertices; ++v) {
                    p[3 * v] = out[v - 1].x;
                    p[3 * v + 1] = out[v - 1].y;
                    p[3 * v + 2] = out[v - 1].z;
                }
            }
        }
    }
};

const RingTable& Table() {
    static const RingTable table;
    return table;
}

// The pole's texture coordinates, then each ring vertex's: shared by Vertices and AddSegment, so
// that both work them out alike.
float PoleU(int quadrant, float angle) {
    return float(quadrant) * 0.25f + 0.125f + angle;
}

float RingU(const Ring& g, float angle) {
    return 0.25f * g.a + angle;
}

} // namespace

void SkyPatch::Vertices(int quadrant, bool lower, float angle, float vScale, Vertex* out) {
    const float pole = lower ? -1.0f : 1.0f;
    out[0] = Vertex{0.0f, pole, 0.0f, PoleU(quadrant, angle), vScale * (1.0f - pole), pole * kHalfPi};
    const Ring* rings = Table().rings[lower ? 1 : 0][quadrant & 3];
    for (int i = 1; i < kVertices; ++i) {
        const Ring& g = rings[i - 1];
        out[i] = Vertex{g.x, g.y, g.z, RingU(g, angle), vScale * (1.0f - g.t), g.e};
    }
}

const uint16_t* SkyPatch::Indices() {
    static const IndexTable table;
    return table.values;
}

bool SkyPatch::AddSegment(KedoVideo* video, KedoGeometry* geometry, KedoMaterial* material, int quadrant,
                          bool lower, float angle, float vScale, const KedoColor* diffuse,
                          const KedoColor* specular, bool textured) {
    if (!video || !geometry) return false;
    const RingTable& table = Table();
    const int half = lower ? 1 : 0;
    // The device copies the streams: the shape's positions are handed over as the table holds them.
    auto* positions = const_cast<float*>(table.positions[half][quadrant & 3]);
    float uvs[kVertices * 2];
    if (textured) {
        const float pole = lower ? -1.0f : 1.0f;
        uvs[0] = PoleU(quadrant, angle);
        uvs[1] = vScale * (1.0f - pole);
        const Ring* rings = table.rings[half][quadrant & 3];
        for (int i = 1; i < kVertices; ++i) {
            uvs[2 * i] = RingU(rings[i - 1], angle);
            uvs[2 * i + 1] = vScale * (1.0f - rings[i - 1].t);
        }
    }
    KedoSegmenData data{};
    data.material = material;
    data.primitive = KEDO_PRIM_TRIANGLE_LIST;
    data.vertexCount = kVertices;
    data.indexCount = kIndices;
    data.indices = Indices();
    KedoVertexRecord& r = data.vertices;
    r.format =
        KEDO_FORMAT_DIFFUSE | (specular ? KEDO_FORMAT_SPECULAR : 0u) | (textured ? KEDO_FORMAT_TEX1 : 0u);
    r.vertexSize = 3 + 1 + (specular ? 1 : 0) + (textured ? 2 : 0);
    r.streams[KEDO_STREAM_POSITION] = {positions, 3, 3, kVertices};
    r.streams[KEDO_STREAM_DIFFUSE] = {const_cast<KedoColor*>(diffuse), 1, 1, kVertices};
    if (specular) r.streams[KEDO_STREAM_SPECULAR] = {const_cast<KedoColor*>(specular), 1, 1, kVertices};
    if (textured) r.streams[KEDO_STREAM_UV0] = {uvs, 2, 2, kVertices};
    KedoSegment* segment = video->CreateSegment(data);
    if (!segment) return false;
    // The device's own form of the patch (a display list) is made at the patch's first draw: a
    // layer that is built but never drawn (switched off, or a world loaded and left) costs none.
    geometry->AddSegment(segment);
    segment->Release();
    return true;
}

KedoMatrix SkyPatch::Placement(KedoCamera* camera) {
    const float s = skyInfo.visibilityRange;
    const KedoVector3 p = camera->GetWorldPosition();
    return KedoMatrix(KedoVector4(s, 0.0f, 0.0f, 0.0f), KedoVector4(0.0f, s, 0.0f, 0.0f),
                      KedoVector4(0.0f, 0.0f, s, 0.0f), KedoVector4(p.x, p.y, p.z, 1.0f));
}
