/*
 * Checks static driver data from conversion to replay. A typical test fills a small mesh, points a
 * KedoRenderDescriptor at it, converts it with gcInitRenderDescriptor and renders it into a
 * recording backend, then compares the vertices that come back with the source arrays to within a
 * quantisation step. The recorded draws pile up in backend.draws, so it is cleared between
 * conversion and Render to leave just the draws under test. Further tests cover the index width,
 * batches that must be refused, wireframe outlines and the request for a screen copy.
 */
#include "engine/render/gc/gcRenderDescriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"
#include "engine/render/gc/gcStaticDescriptorFixture_test.h"

namespace gx = host::gx;

namespace {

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
    // Conversion drops whatever lies below the last fraction bit, so the error stays within one
    // step: with 8 fraction bits that is 2^-8, or 1/256.
    const float posTol = std::ldexp(1.0f, -vtxdecbit);
    const float uvTol = std::ldexp(1.0f, -texdecbit);
    for (size_t k = 0; k < v.size(); ++k) {
        // The strip marker shares the 16-bit word with the index, so it is masked off before the
        // word can address the source arrays.
        const int i = mesh.indices[k] & kKedoIndexMask;
        // Six columns give 12 indices a strip, so k / 12 is the draw that holds index k: k = 13
        // falls in draws[1].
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

// Without indices, vertex k of the draw is element k of the stream; in a multi-index list each
// attribute is looked up through a block of its own.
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
    // Each block has one index per corner, so with six corners the normals start at entry 6 and
    // the texture coordinates at entry 12. Corner 3 thus joins position 1, normal 1 and texture
    // coordinate 0.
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
        // The largest coordinate, 2, takes two integer bits and leaves 14 for the fraction, a step
        // of about 0.00006; 1e-3 is looser than that but still tells the entries apart.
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
        // The expected frame comes from the unquantised source normal through the shared helper,
        // so this test covers storing and replaying the frame; the helper's own results are pinned
        // by the TangentFrame test in gcRenderDescriptor_test.cpp.
        CalculateBinormalTangent(n[0], n[1], n[2], b[0], b[1], b[2], t[0], t[1], t[2]);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(v[k].normal[a], n[a], 1.0f / 64.0f) << k;
            EXPECT_NEAR(v[k].binormal[a], b[a], 1.0f / 64.0f) << k;
            EXPECT_NEAR(v[k].tangent[a], t[a], 1.0f / 64.0f) << k;
        }
    }
}

// The width follows the number of entries, not the largest index: with 256 positions the last
// index, 255, would still fit a byte, yet LayOutArrays allows 8 bits just up to a count of 255.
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
        // The third corner uses the last position, whose x equals its index. Neighbours differ by
        // 1, so a truncated or misread index would show up far outside 1/64.
        EXPECT_NEAR(v[2].position[0], float(count - 1), 1.0f / 64.0f) << count;
    }
}

TEST_F(StaticDescriptorTest, InitialisingTwiceIsFatal) {
    const Mesh mesh = Grid(3, 2, 1.0f);
    KedoRenderDescriptor d(camera);
    d.primitive = KedoRenderDescriptor::kTriangleStrip;
    mesh.Fill(d);
    gcInitRenderDescriptor(d, false);
    // The first call stands outside the expectation, so the exception can come from nothing but
    // the repeated one.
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
    // The strip's markers sit on its first two indices, so overwriting the fourth leaves the strip
    // structure alone and makes just the index invalid.
    badIndex.indices[3] = 6; // six vertices: 0..5
    Mesh manyStrips;
    for (int i = 0; i < 4; ++i)
        manyStrips.positions.insert(manyStrips.positions.end(), {float(i), 1.0f, 0.0f});
    // The strips all reuse the same four vertices, and the two marked indices open each one, so
    // the batch is at fault in its number of strips and not in its indices.
    for (int s = 0; s < kMaxStrips + 1; ++s)
        manyStrips.indices.insert(manyStrips.indices.end(), {0x8000, 0x8001, 2, 3});
    Mesh huge; // 90,000 unindexed vertices: over 256 KB of display list
    for (int i = 0; i < 90000; ++i)
        huge.positions.insert(huge.positions.end(), {float(i % 7), float(i % 5), 1.0f});
    Mesh shortStream; // six vertices without indices, but only two normals
    for (int i = 0; i < 6; ++i)
        shortStream.positions.insert(shortStream.positions.end(), {float(i), 0.0f, 1.0f});
    // Multi-index primitives count each stream by itself, so two normals are found where six
    // vertices need one each.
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
        // Normals are requested just for meshes that carry them; without this the short normal
        // stream would not be part of its batch.
        if (!c.mesh.normals.empty()) d.format = KEDO_FORMAT_NORMAL;
        c.mesh.Fill(d);
        gcInitRenderDescriptor(d, false);
        // A refused batch still gets a cooky, so a non-null pointer is no sign that there is
        // something to draw; Render has to cope with the empty result.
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
    // Two quads in one strip: vertices 0 to 3 form the first and 2 to 5 the second, with the edge
    // (2,3) shared.
    uint16_t strip[] = {0x8000, 0x8001, 2, 3, 4, 5};
    d.indices = strip;
    d.indexCount = 6;
    d.primitive = KedoRenderDescriptor::kTriangleStrip;
    std::vector<uint16_t> out;
    EXPECT_EQ(OutlineQuads(d, out), uint32_t(KedoRenderDescriptor::kMultiLines));
    // 1 + 3 x 2 segments: (0,1), then per quad (s0,s2), (s2,s3), (s1,s3).
    const std::vector<uint16_t> expected = {0, 1, 0, 2, 2, 3, 1, 3, 2, 4, 4, 5, 3, 5};
    // The markers are gone from the output, the shared edge (2,3) appears once, and the diagonals
    // (1,2) and (3,4) are left out.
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
    // Vertex i was placed at height i / 2 in whole numbers, so the expected index predicts y:
    // index 5 lies at 2. Seven segments of two ends give the 14 vertices.
    for (size_t k = 0; k < 14; ++k)
        EXPECT_NEAR(backend.draws[0].vertices[k].position[1], float(expected[k] / 2), 1e-3f) << k;
}

TEST_F(StaticDescriptorTest, ScreenSamplingMaterialsAskForTheScreenCopy) {
    for (unsigned int id : {unsigned(kMaterialIdIceRefraction), unsigned(kMaterialIdEnergy), 1u}) {
        // The flag is static and outlives each pass, so it is cleared first; otherwise a request
        // left by an earlier material could be mistaken for one made by material 1.
        gcCamera::sCaptureScreen = 0;
        const Mesh mesh = Grid(2, 2, 1.0f);
        KedoRenderDescriptor d(camera);
        d.format = KEDO_FORMAT_NORMAL;
        d.primitive = KedoRenderDescriptor::kTriangleStrip;
        d.material = Material(id);
        mesh.Fill(d);
        gcInitRenderDescriptor(d, false);
        // Nothing is rendered here: the request has to be in place as soon as the descriptor is
        // initialised. Material 1 is the control that must not ask.
        EXPECT_EQ(camera->NeedScreenCapture(), id != 1u) << id;
    }
    // Leaves no request behind for tests that run later in the same process.
    gcCamera::sCaptureScreen = 0;
}

} // namespace
