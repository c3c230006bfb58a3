/*
 * Checks skinned batches end to end: a mesh is built through the descriptor, rendered by the
 * camera, and the vertices that reached the test backend are compared with positions worked out by
 * hand. The static cases go through the recorded index list and its 16-bit positions, and the last
 * one through Lock and Unlock and the float path. The tests share a four-entry palette, which has
 * to be set before rendering because skinning happens at the draw. Recorded draws are cleared just
 * before each Render, so that building leaves nothing in the results.
 */
#include "engine/render/gc/gcRenderDescriptorSkin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"
#include "engine/render/gc/gcStaticDescriptorFixture_test.h"

namespace gx = host::gx;

namespace {

class SkinTest : public StaticDescriptorTest {
protected:
    // Palette: entry i translates by (10 i, 0, 0); entry 3 scales by 2.
    void SetPalette() {
        KedoMatrix m[4];
        for (int i = 0; i < 4; ++i) {
            m[i] = KedoMatrix{};
            m[i].position.x = 10.0f * float(i);
        }
        // Entry 3 keeps its translation of 30 besides the scale, so it takes x to 2x + 30.
        m[3](0, 0) = m[3](1, 1) = m[3](2, 2) = 2.0f;
        const KedoMatrix* p = m;
        camera->SetWorldMatrix(4, &p);
    }
};

TEST_F(SkinTest, SkinnedPositionsBlendTheirPaletteEntries) {
    SetPalette();
    // Expected from the rule s = sum w_k (entry i_k applied to p), w3 = 1 - w0 - w1 - w2.
    struct Case {
        // In the second row the weights 0.5, 0.25 and 0 leave 0.25 for entry 3: x is 5.5 + 5.25 +
        // 8 = 18.75. In the third all stored weights are 0, so entry 3 gets the full weight: 2 *
        // 21 + 30 = 72.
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
    // One step of the stored format, here 1/512, because packing truncates and so loses less than
    // a step.
    const float tol = std::ldexp(1.0f, -c->positionFraction);
    for (size_t k = 0; k < 6; ++k) {
        const Case& cs = cases[mesh.indices[k]];
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(v[k].position[a] + c->origin[a], cs.s[a], tol) << k << " " << a;
    }
    EXPECT_EQ(v[0].position[0], 0.0f); // the first vertex is stored as (0, 0, 0)
    // The flag stays set after a draw, so a later draw with another pose skins afresh.
    EXPECT_EQ(c->rebuild, 1);
}

TEST_F(SkinTest, PositionsFarFromTheFirstVertexDoNotSaturate) {
    SetPalette();
    Mesh mesh;
    // All vertices are wholly on entry 0, which moves nothing. The extent of 1000 needs 10 integer
    // bits (1023), leaving 5 for the fraction: steps of 1/32, with 20 stored as 640 and 1000 as
    // 32000.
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
        // The entry of 64 sits in a slot of weight 0, on the last vertex alone: one such byte is
        // enough to refuse the whole batch.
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
        // The stream's stride counts 4-byte words, hence the factor to get bytes.
        const size_t step = size_t(r.streams[KEDO_STREAM_WEIGHTS].stride) * 4u;
        for (int i = 0; i < 3; ++i) {
            r.Position(float(i), 1.0f, 2.0f);
            const float rec[4] = {0.5f, 0.0f, 0.0f, PaletteWord(2, 0, 0, 0)}; // half entry 2, half entry 0
            std::memcpy(blend + step * size_t(i), rec, 16);
            // The indices run backwards, so output vertex k must come from source vertex 2 - k; a
            // draw that ignored the indices would fail below.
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

} // namespace
