#include "engine/render/gc/gcRenderDescriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"

namespace gx = host::gx;

namespace {

// A console material that answers a given kind id.
class KindMaterial : public gcMaterial {
public:
    KindMaterial(const KedoMaterialDesc& desc, unsigned int id) : gcMaterial(desc), mId(id) {}
    unsigned int GetMaterialID() override { return mId; }
    KedoUnknown* CreateClone(bool) override { return nullptr; }

private:
    unsigned int mId;
};

KindMaterial* MakeKind(unsigned int id) {
    KedoMaterialDesc desc{};
    return new (false) KindMaterial(desc, id);
}

// Float source streams of a mesh batch, as a segment hands them over.
struct Mesh {
    std::vector<float> positions; // 3 a vertex
    std::vector<float> normals;   // 3 a vertex
    std::vector<float> uvs;       // 2 a vertex
    std::vector<uint32_t> colours;
    std::vector<float> blend; // 4 words a vertex: w0 w1 w2, then four palette bytes
    std::vector<uint16_t> indices;

    void Fill(KedoRenderDescriptor& d) const {
        KedoVertexRecord& r = d.vertexRecord;
        d.vertexCount = int(positions.size() / 3);
        r.streams[KEDO_STREAM_POSITION] = {const_cast<float*>(positions.data()), 3, 3, d.vertexCount};
        if (!normals.empty())
            r.streams[KEDO_STREAM_NORMAL] = {const_cast<float*>(normals.data()), 3, 3,
                                             int(normals.size() / 3)};
        if (!uvs.empty())
            r.streams[KEDO_STREAM_UV0] = {const_cast<float*>(uvs.data()), 2, 2, int(uvs.size() / 2)};
        if (!colours.empty())
            r.streams[KEDO_STREAM_DIFFUSE] = {const_cast<uint32_t*>(colours.data()), 1, 1,
                                              int(colours.size())};
        if (!blend.empty())
            r.streams[KEDO_STREAM_WEIGHTS] = {const_cast<float*>(blend.data()), 4, 4, int(blend.size() / 4)};
        if (!indices.empty()) {
            d.indices = const_cast<uint16_t*>(indices.data());
            d.indexCount = int(indices.size());
        }
    }
};

// A blend record's fourth word holds the palette entries i0..i3 as bytes.
float PaletteWord(uint8_t i0, uint8_t i1, uint8_t i2, uint8_t i3) {
    const uint8_t b[4] = {i0, i1, i2, i3};
    float w;
    std::memcpy(&w, b, 4);
    return w;
}

// A grid of w x h vertices with positions spread over +-extent, drawn as one strip per row.
Mesh Grid(int w, int h, float extent) {
    Mesh m;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float fx = -extent + 2.0f * extent * float(x) / float(w - 1);
            const float fy = -extent + 2.0f * extent * float(y) / float(h - 1);
            m.positions.insert(m.positions.end(), {fx, fy, 0.37f * fx - 0.11f * fy});
            const float len = std::sqrt(fx * fx + fy * fy + 1.0f);
            m.normals.insert(m.normals.end(), {fx / len, fy / len, 1.0f / len});
            m.uvs.insert(m.uvs.end(), {float(x) / float(w - 1) * 3.0f, float(y) / float(h - 1) - 0.5f});
            m.colours.push_back(0x10203040u + uint32_t(x + y * w));
        }
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 2; ++k) {
                uint16_t i = uint16_t((y + k) * w + x);
                if (x == 0) i |= kKedoStripMarker; // the first two indices of each strip
                m.indices.push_back(i);
            }
    return m;
}

class StaticDescriptorTest : public ConsoleTest {
protected:
    void TearDown() override {
        for (KindMaterial* m : materials) m->Release();
        ConsoleTest::TearDown();
    }
    KindMaterial* Material(unsigned int id) {
        materials.push_back(MakeKind(id));
        return materials.back();
    }
    // The vertices of every recorded draw, in order.
    std::vector<gx::HostVertex> Drawn() const {
        std::vector<gx::HostVertex> out;
        for (const auto& draw : backend.draws)
            out.insert(out.end(), draw.vertices.begin(), draw.vertices.end());
        return out;
    }
    std::vector<KindMaterial*> materials;
};

// ---- Compressed static meshes --------------------------------------------------------------------

TEST_F(StaticDescriptorTest, CompressedStripsReplayTheSourceWithinQuantisation) {
    const Mesh mesh = Grid(6, 4, 100.0f);
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_NORMAL | KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_TEX1;
    d.primitive = KedoRenderDescriptor::kTriangleStrip;
    mesh.Fill(d);
    gcInitRenderDescriptor(d, false);
    ASSERT_NE(d.cooky, nullptr);
    EXPECT_EQ(vtxdecbit, 8); // +-100 needs 7 integer bits and a sign
    backend.draws.clear();
    camera->Render(d);

    ASSERT_EQ(backend.draws.size(), 3u); // one strip per row
    const auto v = Drawn();
    ASSERT_EQ(v.size(), mesh.indices.size());
    const float posTol = std::ldexp(1.0f, -vtxdecbit);
    const float uvTol = std::ldexp(1.0f, -texdecbit);
    for (size_t k = 0; k < v.size(); ++k) {
        const int i = mesh.indices[k] & kKedoIndexMask;
        EXPECT_EQ(backend.draws[k / 12].primitive, gx::TRIANGLESTRIP);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(v[k].position[a], mesh.positions[size_t(3 * i + a)], posTol) << k;
            EXPECT_NEAR(v[k].normal[a], mesh.normals[size_t(3 * i + a)], 1.0f / 64.0f) << k;
        }
        for (int a = 0; a < 2; ++a) EXPECT_NEAR(v[k].texCoord[0][a], mesh.uvs[size_t(2 * i + a)], uvTol) << k;
        uint8_t bytes[4];
        std::memcpy(bytes, &mesh.colours[size_t(i)], 4);
        for (int a = 0; a < 4; ++a) EXPECT_FLOAT_EQ(v[k].color[0][a], float(bytes[a]) / 255.0f) << k;
    }
}

TEST_F(StaticDescriptorTest, UnindexedAndMultiIndexBatchesReplayTheirOwnAttributes) {
    // Two triangles, not indexed.
    Mesh flat;
    flat.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0.75f, 0.125f, 1, 0, 1, 1, 1};
    flat.uvs = {0, 0, 1, 0, 0, 1, 0.5f, 0.5f, 0.25f, 0.75f, 1, 1};
    {
        KedoRenderDescriptor d(camera);
        d.format = KEDO_FORMAT_TEX1;
        d.primitive = KedoRenderDescriptor::kTriangleList;
        flat.Fill(d);
        gcInitRenderDescriptor(d, false);
        EXPECT_EQ(vtxdecbit, 15); // all in [0, 1]: one integer bit, unsigned
        backend.draws.clear();
        camera->Render(d);
        const auto v = Drawn();
        ASSERT_EQ(v.size(), 6u);
        for (size_t k = 0; k < 6; ++k)
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(v[k].position[a], flat.positions[3 * k + size_t(a)], 1.0f / 32768.0f);
    }
    // Multi-index triangles: positions, then normals, then texture coordinates in their own blocks.
    Mesh multi;
    multi.positions = {0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0};
    multi.normals = {0, 0, 1, 0, 1, 0};
    multi.uvs = {0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.0f};
    multi.indices = {0, 1, 2, 1, 3, 2, /*normals*/ 0, 0, 0, 1, 1, 1, /*uvs*/ 2, 1, 0, 0, 1, 2};
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_NORMAL | KEDO_FORMAT_TEX1;
    d.primitive = KedoRenderDescriptor::kMultiTriangles;
    multi.Fill(d);
    gcInitRenderDescriptor(d, false);
    backend.draws.clear();
    camera->Render(d);
    const auto v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        const size_t pi = multi.indices[k], ni = multi.indices[6 + k], ti = multi.indices[12 + k];
        EXPECT_NEAR(v[k].position[0], multi.positions[3 * pi], 1e-3f);
        EXPECT_NEAR(v[k].position[1], multi.positions[3 * pi + 1], 1e-3f);
        EXPECT_NEAR(v[k].normal[1], multi.normals[3 * ni + 1], 1.0f / 64.0f);
        EXPECT_NEAR(v[k].normal[2], multi.normals[3 * ni + 2], 1.0f / 64.0f);
        EXPECT_NEAR(v[k].texCoord[0][0], multi.uvs[2 * ti], 1e-3f);
        EXPECT_NEAR(v[k].texCoord[0][1], multi.uvs[2 * ti + 1], 1e-3f);
    }
}

// Materials that bump or refract take a tangent frame built from each normal.
TEST_F(StaticDescriptorTest, TangentFrameMaterialsReplayNormalBinormalAndTangent) {
    const Mesh mesh = Grid(4, 3, 2.0f);
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_NORMAL | KEDO_FORMAT_TEX1;
    d.primitive = KedoRenderDescriptor::kTriangleStrip;
    d.material = Material(kMaterialIdEmboss);
    mesh.Fill(d);
    gcInitRenderDescriptor(d, false);
    backend.draws.clear();
    camera->Render(d);
    const auto v = Drawn();
    ASSERT_EQ(v.size(), mesh.indices.size());
    for (size_t k = 0; k < v.size(); ++k) {
        const float* n = &mesh.normals[3 * size_t(mesh.indices[k] & kKedoIndexMask)];
        float b[3], t[3];
        CalculateBinormalTangent(n[0], n[1], n[2], b[0], b[1], b[2], t[0], t[1], t[2]);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(v[k].normal[a], n[a], 1.0f / 64.0f) << k;
            EXPECT_NEAR(v[k].binormal[a], b[a], 1.0f / 64.0f) << k;
            EXPECT_NEAR(v[k].tangent[a], t[a], 1.0f / 64.0f) << k;
        }
    }
}

TEST_F(StaticDescriptorTest, PositionIndicesAreEightBitUpTo255Positions) {
    for (int count : {255, 256}) {
        Mesh m;
        for (int i = 0; i < count; ++i) m.positions.insert(m.positions.end(), {float(i), 0.0f, 1.0f});
        m.indices = {0, 1, uint16_t(count - 1)};
        KedoRenderDescriptor d(camera);
        d.primitive = KedoRenderDescriptor::kTriangleList;
        m.Fill(d);
        gcInitRenderDescriptor(d, false);
        backend.draws.clear();
        camera->Render(d);
        EXPECT_EQ(gx::GetState().vtxDesc[gx::VA_POS], count <= 255 ? gx::INDEX8 : gx::INDEX16) << count;
        const auto v = Drawn();
        ASSERT_EQ(v.size(), 3u) << count;
        EXPECT_NEAR(v[2].position[0], float(count - 1), 1.0f / 64.0f) << count;
    }
}

TEST_F(StaticDescriptorTest, InitialisingTwiceIsFatal) {
    const Mesh mesh = Grid(3, 2, 1.0f);
    KedoRenderDescriptor d(camera);
    d.primitive = KedoRenderDescriptor::kTriangleStrip;
    mesh.Fill(d);
    gcInitRenderDescriptor(d, false);
    EXPECT_THROW(gcInitRenderDescriptor(d, false), std::runtime_error);
}

// Data the hardware could not draw safely is refused with a message: nothing is drawn.
TEST_F(StaticDescriptorTest, UndrawableBatchesAreRefused) {
    struct Case {
        const char* what;
        Mesh mesh;
        uint32_t primitive;
    };
    Mesh badIndex = Grid(3, 2, 1.0f);
    badIndex.indices[3] = 6; // six vertices: 0..5
    Mesh manyStrips;
    for (int i = 0; i < 4; ++i)
        manyStrips.positions.insert(manyStrips.positions.end(), {float(i), 1.0f, 0.0f});
    for (int s = 0; s < kMaxStrips + 1; ++s)
        manyStrips.indices.insert(manyStrips.indices.end(), {0x8000, 0x8001, 2, 3});
    Mesh huge; // 90,000 unindexed vertices: over 256 KB of display list
    for (int i = 0; i < 90000; ++i)
        huge.positions.insert(huge.positions.end(), {float(i % 7), float(i % 5), 1.0f});
    Mesh shortStream; // six vertices without indices, but only two normals
    for (int i = 0; i < 6; ++i)
        shortStream.positions.insert(shortStream.positions.end(), {float(i), 0.0f, 1.0f});
    shortStream.normals = {0, 0, 1, 0, 1, 0};
    Case cases[] = {
        {"index past the vertices", badIndex, KedoRenderDescriptor::kTriangleStrip},
        {"stream shorter than the vertices", shortStream, KedoRenderDescriptor::kMultiTriangles},
        {"more than 1024 strips", manyStrips, KedoRenderDescriptor::kTriangleStrip},
        {"display list over 256 KB", huge, KedoRenderDescriptor::kTriangleList},
    };
    for (const Case& c : cases) {
        KedoRenderDescriptor d(camera);
        d.primitive = c.primitive;
        if (!c.mesh.normals.empty()) d.format = KEDO_FORMAT_NORMAL;
        c.mesh.Fill(d);
        gcInitRenderDescriptor(d, false);
        ASSERT_NE(d.cooky, nullptr) << c.what;
        backend.draws.clear();
        camera->Render(d);
        EXPECT_TRUE(backend.draws.empty()) << c.what;
    }
    // Exactly 1024 strips draw.
    manyStrips.indices.resize(size_t(4 * kMaxStrips));
    KedoRenderDescriptor d(camera);
    d.primitive = KedoRenderDescriptor::kTriangleStrip;
    manyStrips.Fill(d);
    gcInitRenderDescriptor(d, false);
    backend.draws.clear();
    camera->Render(d);
    EXPECT_EQ(backend.draws.size(), size_t(kMaxStrips));
}

TEST_F(StaticDescriptorTest, WireframeStripsAreOutlinedAlongTheirQuads) {
    KedoRenderDescriptor d(camera);
    uint16_t strip[] = {0x8000, 0x8001, 2, 3, 4, 5};
    d.indices = strip;
    d.indexCount = 6;
    d.primitive = KedoRenderDescriptor::kTriangleStrip;
    std::vector<uint16_t> out;
    EXPECT_EQ(OutlineQuads(d, out), uint32_t(KedoRenderDescriptor::kMultiLines));
    // 1 + 3 x 2 segments: (0,1), then per quad (s0,s2), (s2,s3), (s1,s3).
    const std::vector<uint16_t> expected = {0, 1, 0, 2, 2, 3, 1, 3, 2, 4, 4, 5, 3, 5};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(d.indexCount, 6); // the descriptor's own list is its owner's

    Mesh mesh;
    for (int i = 0; i < 6; ++i)
        mesh.positions.insert(mesh.positions.end(), {float(i % 2), float(i / 2), 0.0f});
    mesh.indices.assign(strip, strip + 6);
    KedoRenderDescriptor w(camera);
    w.primitive = KedoRenderDescriptor::kTriangleStrip;
    w.material = Material(kMaterialIdWireframe);
    mesh.Fill(w);
    gcInitRenderDescriptor(w, false);
    backend.draws.clear();
    camera->Render(w);
    ASSERT_EQ(backend.draws.size(), 1u);
    EXPECT_EQ(backend.draws[0].primitive, gx::LINES);
    ASSERT_EQ(backend.draws[0].vertices.size(), 14u);
    for (size_t k = 0; k < 14; ++k)
        EXPECT_NEAR(backend.draws[0].vertices[k].position[1], float(expected[k] / 2), 1e-3f) << k;
}

// ---- Skinning ------------------------------------------------------------------------------------

class SkinTest : public StaticDescriptorTest {
protected:
    // Palette: entry i translates by (10 i, 0, 0); entry 3 scales by 2.
    void SetPalette() {
        KedoMatrix m[4];
        for (int i = 0; i < 4; ++i) {
            m[i] = KedoMatrix{};
            m[i].position.x = 10.0f * float(i);
        }
        m[3](0, 0) = m[3](1, 1) = m[3](2, 2) = 2.0f;
        const KedoMatrix* p = m;
        camera->SetWorldMatrix(4, &p);
    }
};

TEST_F(SkinTest, SkinnedPositionsBlendTheirPaletteEntries) {
    SetPalette();
    // Expected from the rule s = sum w_k (entry i_k applied to p), w3 = 1 - w0 - w1 - w2.
    struct Case {
        float p[3];
        float w[3];
        uint8_t i[4];
        float s[3];
    } cases[] = {
        {{1, 2, 3}, {1, 0, 0}, {1, 2, 0, 0}, {11, 2, 3}}, // entry 1 only
        {{1, 2, 3}, {0.5f, 0.25f, 0}, {1, 2, 0, 3}, {0.5f * 11 + 0.25f * 21 + 0.25f * 32, 2.5f, 3.75f}},
        {{21, 0, 0}, {0, 0, 0}, {0, 0, 0, 3}, {72, 0, 0}}, // all on entry 3
        {{-4, 1, 1}, {0, 1, 0}, {0, 0, 0, 0}, {-4, 1, 1}}, // entry 0
    };
    Mesh mesh;
    for (const Case& c : cases) {
        mesh.positions.insert(mesh.positions.end(), c.p, c.p + 3);
        mesh.blend.insert(mesh.blend.end(),
                          {c.w[0], c.w[1], c.w[2], PaletteWord(c.i[0], c.i[1], c.i[2], c.i[3])});
    }
    mesh.indices = {0, 1, 2, 0, 2, 3};
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_WEIGHTS;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    mesh.Fill(d);
    gcInitRenderDescriptor(d, false);
    auto* c = static_cast<skinRenderDescriptorCooky*>(d.cooky);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->kind, gcRenderDescriptorCooky::kSkin);
    backend.draws.clear();
    camera->Render(d);
    // The first vertex is the origin; 72 - 11 = 61 units away needs 6 integer bits: 9 fraction bits.
    EXPECT_EQ(c->positionFraction, 9);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(c->origin[k], cases[0].s[k]);
    const auto v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    const float tol = std::ldexp(1.0f, -c->positionFraction);
    for (size_t k = 0; k < 6; ++k) {
        const Case& cs = cases[mesh.indices[k]];
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(v[k].position[a] + c->origin[a], cs.s[a], tol) << k << " " << a;
    }
    EXPECT_EQ(v[0].position[0], 0.0f); // the first vertex is stored as (0, 0, 0)
    EXPECT_EQ(c->rebuild, 1);
}

TEST_F(SkinTest, PositionsFarFromTheFirstVertexDoNotSaturate) {
    SetPalette();
    Mesh mesh;
    for (float x : {0.0f, 20.0f, 1000.0f}) {
        mesh.positions.insert(mesh.positions.end(), {x, 0.0f, 0.5f});
        mesh.blend.insert(mesh.blend.end(), {1, 0, 0, PaletteWord(0, 0, 0, 0)});
    }
    mesh.indices = {0, 1, 2};
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_WEIGHTS;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    mesh.Fill(d);
    gcInitRenderDescriptor(d, false);
    backend.draws.clear();
    camera->Render(d);
    const auto v = Drawn();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[1].position[0], 20.0f, 1.0f / 32.0f);
    EXPECT_NEAR(v[2].position[0], 1000.0f, 1.0f / 32.0f);
}

TEST_F(SkinTest, PaletteEntriesPastTheEndAreRefused) {
    SetPalette();
    Mesh mesh;
    for (int i = 0; i < 3; ++i) {
        mesh.positions.insert(mesh.positions.end(), {float(i), 1.0f, 0.0f});
        mesh.blend.insert(mesh.blend.end(), {1, 0, 0, PaletteWord(0, 0, i == 2 ? 64 : 0, 0)});
    }
    mesh.indices = {0, 1, 2};
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_WEIGHTS;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    mesh.Fill(d);
    gcInitRenderDescriptor(d, false);
    backend.draws.clear();
    camera->Render(d);
    EXPECT_TRUE(backend.draws.empty());
}

TEST_F(SkinTest, BufferedSkinnedVerticesAreSkinnedAsFloats) {
    SetPalette();
    for (bool indexed : {true, false}) {
        KedoRenderDescriptor d(camera);
        d.format = KEDO_FORMAT_WEIGHTS;
        d.primitive = KedoRenderDescriptor::kTriangleList;
        d.vertexCount = 3;
        d.indexCount = indexed ? 3 : 0;
        camera->Lock(d, false);
        KedoRenderVertexRecord& r = d.vertexRecord;
        auto* blend = static_cast<uint8_t*>(r.streams[KEDO_STREAM_WEIGHTS].data);
        const size_t step = size_t(r.streams[KEDO_STREAM_WEIGHTS].stride) * 4u;
        for (int i = 0; i < 3; ++i) {
            r.Position(float(i), 1.0f, 2.0f);
            const float rec[4] = {0.5f, 0.0f, 0.0f, PaletteWord(2, 0, 0, 0)}; // half entry 2, half entry 0
            std::memcpy(blend + step * size_t(i), rec, 16);
            if (indexed) d.indices[i] = uint16_t(2 - i);
        }
        camera->Unlock(d);
        backend.draws.clear();
        camera->Render(d);
        const auto v = Drawn();
        if (!indexed) {
            EXPECT_TRUE(v.empty()); // a skinned batch without indices draws nothing
            continue;
        }
        ASSERT_EQ(v.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(v[size_t(k)].position[0], float(2 - k) + 10.0f); // 0.5 (p + 20) + 0.5 p
            EXPECT_FLOAT_EQ(v[size_t(k)].position[1], 1.0f);
        }
    }
}

// ---- Environment mapping -------------------------------------------------------------------------

TEST_F(StaticDescriptorTest, EnvironmentCoordinatesFollowTheReflectedView) {
    // The camera sits at the origin looking down +z: the view's translation is 0, so d = p.
    struct Case {
        float p[3];
        float n[3];
        float uv[2];
    } cases[] = {
        {{0, 0, 1}, {0, 0, 1}, {0.5f, 0.5f}},                                          // R = (0, 0, 1), m = 4
        {{3, 0, 4}, {0.6f, 0, 0.8f}, {0.5f + 3.0f / (2.0f * std::sqrt(34.0f)), 0.5f}}, // R = d
        {{0, 0, -1}, {0, 0, 1}, {1.0f, 0.5f}}, // R = (0, 0, -1): the rim, not a division by zero
        {{1, 2, 2}, {0, 1, 0}, {0, 0}},        // filled below from the rule
    };
    {
        Case& c = cases[3];
        const float dot = 2.0f;
        const float r[3] = {-1.0f, 2.0f * dot - 2.0f, -2.0f};
        const float m = 2.0f * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1.0f) * (r[2] + 1.0f));
        c.uv[0] = 0.5f + r[0] / m;
        c.uv[1] = 0.5f + r[1] / m;
    }
    Mesh mesh;
    for (const Case& c : cases) {
        mesh.positions.insert(mesh.positions.end(), c.p, c.p + 3);
        mesh.normals.insert(mesh.normals.end(), c.n, c.n + 3);
        mesh.uvs.insert(mesh.uvs.end(), {0.25f, 0.75f});
    }
    mesh.indices = {0, 1, 2, 3, 0, 2}; // vertices 0 and 2 are shared: written once per index
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_NORMAL | KEDO_FORMAT_TEX1;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    d.material = Material(kMaterialIdPlanarReflective);
    mesh.Fill(d);
    gcInitRenderDescriptor(d, false);
    auto* c = static_cast<reflectionRenderDescriptorCooky*>(d.cooky);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->kind, gcRenderDescriptorCooky::kReflection);
    EXPECT_EQ(KedoFormatTexCount(d.format), 2); // the base set stays, the environment set is second
    backend.draws.clear();
    camera->Render(d);
    const auto v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        const Case& cs = cases[mesh.indices[k]];
        EXPECT_NEAR(v[k].texCoord[1][0], cs.uv[0], 1e-6f) << k;
        EXPECT_NEAR(v[k].texCoord[1][1], cs.uv[1], 1e-6f) << k;
        EXPECT_FLOAT_EQ(v[k].texCoord[0][0], 0.25f) << k;
        EXPECT_FLOAT_EQ(v[k].position[0], cs.p[0]) << k;
    }
}

TEST_F(StaticDescriptorTest, EnvironmentMappingNeedsNormals) {
    Mesh mesh = Grid(2, 2, 1.0f);
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_TEX1;
    d.primitive = KedoRenderDescriptor::kTriangleStrip;
    d.material = Material(kMaterialIdPlanarReflective);
    mesh.Fill(d);
    gcInitRenderDescriptor(d, false);
    EXPECT_EQ(d.cooky, nullptr);

    KedoRenderDescriptor n(camera);
    n.format = KEDO_FORMAT_NORMAL | KEDO_FORMAT_TEX1;
    n.primitive = KedoRenderDescriptor::kTriangleStrip;
    n.material = d.material;
    mesh.Fill(n);
    gcInitRenderDescriptor(n, false);
    ASSERT_NE(n.cooky, nullptr);
    EXPECT_THROW(gcInitRenderDescriptor(n, false), std::runtime_error);
    n.format &= ~uint32_t(KEDO_FORMAT_NORMAL);
    EXPECT_THROW(static_cast<gcRenderDescriptorCooky*>(n.cooky)->Render(n, camera), std::runtime_error);
}

TEST_F(StaticDescriptorTest, ScreenSamplingMaterialsAskForTheScreenCopy) {
    for (unsigned int id : {unsigned(kMaterialIdIceRefraction), unsigned(kMaterialIdEnergy), 1u}) {
        gcCamera::sCaptureScreen = 0;
        const Mesh mesh = Grid(2, 2, 1.0f);
        KedoRenderDescriptor d(camera);
        d.format = KEDO_FORMAT_NORMAL;
        d.primitive = KedoRenderDescriptor::kTriangleStrip;
        d.material = Material(id);
        mesh.Fill(d);
        gcInitRenderDescriptor(d, false);
        EXPECT_EQ(camera->NeedScreenCapture(), id != 1u) << id;
    }
    gcCamera::sCaptureScreen = 0;
}

} // namespace
