/*
 * Checks the console driver's cookies in two parts. The first part makes cookies directly and
 * looks at list links, counts and live buffers after each Release. The second part takes a
 * descriptor through Lock, vertex writes, Unlock and Render, then compares the draws collected by
 * the host backend with the values that were written. VertexValues, WriteVertex and ExpectVertex
 * share one format word, so the same bits decide what is written and what is expected back. Draws
 * pile up in the backend, so a test that needs a fresh count clears them first.
 */
#include "engine/render/gc/gcRenderDescriptorCooky.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcRenderDescriptor.h"

namespace gx = host::gx;

namespace {

// ---- Lists --------------------------------------------------------------------------------------

TEST(CookyLists, ReleasingUnlinksAndFreesAtTheLastCount) {
    // Counts are compared with the count at entry, so easy cookies that already exist do not
    // disturb the result.
    auto& list = EasyRenderDescriptorCookies();
    const int before = list.count;
    easyRenderDescriptorCooky* a = CreateEasyCooky();
    easyRenderDescriptorCooky* b = CreateEasyCooky();
    easyRenderDescriptorCooky* c = CreateEasyCooky();
    EXPECT_EQ(list.count, before + 3);
    EXPECT_EQ(a->primitive, 0x90u); // a new easy cooky draws triangles until its descriptor is locked

    // The middle one of three is released, so that both neighbours have to be joined: a's next and
    // c's prev must skip b.
    b->Release();
    EXPECT_EQ(list.count, before + 2);
    EXPECT_EQ(list.NodeOf(a)->next, list.NodeOf(c));
    EXPECT_EQ(list.NodeOf(c)->prev, list.NodeOf(a));

    // A node holding another count keeps its cooky alive, out of the list.
    gcCookyList<easyRenderDescriptorCooky>::AddRef(c);
    // c now holds two counts. The first Release unlinks it and leaves one count, so the tail falls
    // back to a. The second Release frees it.
    c->Release();
    EXPECT_EQ(list.tail, list.NodeOf(a));
    EXPECT_EQ(list.count, before + 1);
    c->vertexCount = 7; // still usable (LSan and ASan watch the rest)
    // c is already out of the list here, so this Release must not lower the list's count again.
    // Otherwise the last check would end one below the starting count.
    c->Release();
    a->Release();
    EXPECT_EQ(list.count, before);
}

TEST(CookyLists, ReleasingTheOnlyCookyEmptiesTheList) {
    // The test needs an empty list at the start, because it expects head and tail to be null
    // afterwards and not merely restored.
    auto& list = ReflectionRenderDescriptorCookies();
    ASSERT_EQ(list.count, 0);
    reflectionRenderDescriptorCooky* r = CreateReflectionCooky();
    EXPECT_EQ(list.head, list.tail);
    r->Release();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
}

TEST(CookyLists, CookiesReleaseTheirBuffers) {
    // The buffers are put straight into the slots, so the cooky takes over the count each was
    // created with. Releasing the cooky must therefore free all three, the zero-sized display list
    // included.
    const int live = gcBuffer::LiveCount();
    fastRenderDescriptorCooky* f = CreateFastCooky();
    f->vertexBuffer = new gcBuffer(0, 64);
    f->indexBuffer = new gcBuffer(0, 64);
    f->displayList = new gcBuffer(0, 0);
    EXPECT_EQ(gcBuffer::LiveCount(), live + 3);
    f->Release();
    EXPECT_EQ(gcBuffer::LiveCount(), live);
}

TEST(CookyLists, SkinCacheInvalidationMarksEverySkinCooky) {
    skinRenderDescriptorCooky* s1 = CreateSkinCooky();
    skinRenderDescriptorCooky* s2 = CreateSkinCooky();
    // A new skin cooky starts with rebuild at 1, so the flag is cleared first. Without that the
    // test would pass even if the invalidation did nothing.
    s1->rebuild = 0;
    s2->rebuild = 0;
    gcCamera::InvalidateSkinCache();
    EXPECT_EQ(s1->rebuild, 1);
    EXPECT_EQ(s2->rebuild, 1);
    s1->Release();
    s2->Release();
}

// ---- Drawing ------------------------------------------------------------------------------------

class DrawTest : public ConsoleTest {
protected:
    // The descriptors are a member and would otherwise live until after TearDown. They are cleared
    // first so that their buffers are gone when the live count is checked.
    void TearDown() override {
        descriptors.clear(); // each releases its cooky
        ConsoleTest::TearDown();
        EXPECT_EQ(gcBuffer::LiveCount(), 0);
    }
    // Adds an unlocked descriptor and returns a reference to it. The container is a deque because
    // adding at its end leaves references to earlier elements valid, and a test may hold two
    // descriptors at once.
    KedoRenderDescriptor& Make(uint32_t format, int vertices, uint32_t primitive, int indices = 0) {
        descriptors.emplace_back(camera);
        KedoRenderDescriptor& d = descriptors.back();
        d.format = format;
        d.vertexCount = vertices;
        d.primitive = primitive;
        d.indexCount = indices;
        return d;
    }
    std::deque<KedoRenderDescriptor> descriptors;
};

// Vertex i of a test batch, written with every writer its format asks for.
struct Expected {
    // nrm holds the normal, binormal and tangent as three consecutive triples. A format without
    // the NBT bit uses only the first.
    float pos[3], nrm[9], uv0[2], uv1[2];
    KedoColor diffuse, specular;
};
// Gives each vertex its own values, so a swapped or repeated vertex shows up. Vertex 2, for
// example, has position (2, 4.5, -2), first texture pair (0.5, 0.5), second pair (0.125, -1) and a
// diffuse red of 20.
Expected VertexValues(int i) {
    const float f = float(i);
    return Expected{{f, 2.0f * f + 0.5f, -f},
                    {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f},
                    {0.25f * f, 0.5f},
                    {0.125f, -0.5f * f},
                    KedoColor{uint8_t(10 * i), 20, 30, 255},
                    KedoColor{40, uint8_t(50 + i), 60, 128}};
}

// Calls exactly the writers that the format's bits ask for, position first. The NBT bit counts
// only together with the normal bit, and a screen format passes 1 as its fourth position
// component.
void WriteVertex(KedoRenderVertexRecord& r, uint32_t format, const Expected& e) {
    if (format & KEDO_FORMAT_SCREEN)
        r.Position(e.pos[0], e.pos[1], e.pos[2], 1.0f);
    else
        r.Position(e.pos[0], e.pos[1], e.pos[2]);
    if (format & KEDO_FORMAT_NORMAL) {
        if (format & KEDO_FORMAT_NBT)
            r.NormalBinormalTangent(reinterpret_cast<const float(&)[9]>(e.nrm));
        else
            r.Normal(e.nrm[0], e.nrm[1], e.nrm[2]);
    }
    if (format & KEDO_FORMAT_DIFFUSE) r.Color(e.diffuse);
    if (format & KEDO_FORMAT_SPECULAR) r.SpecularColor(e.specular);
    const int sets = KedoFormatTexCount(format);
    if (sets >= 1) r.UV(e.uv0[0], e.uv0[1]);
    if (sets >= 2) r.SecondUV(e.uv1[0], e.uv1[1]);
}

// Compares one drawn vertex with the values written for it. Colours come back as fractions of 255,
// so a red byte of 20 is expected as 20 / 255, and only some of their channels are sampled.
void ExpectVertex(const gx::HostVertex& v, uint32_t format, const Expected& e, uint32_t attributes) {
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(v.position[k], e.pos[k]) << "position " << k;
    if (format & KEDO_FORMAT_NORMAL) {
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(v.normal[k], e.nrm[k]);
        if (format & KEDO_FORMAT_NBT) {
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(v.binormal[k], e.nrm[3 + k]);
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(v.tangent[k], e.nrm[6 + k]);
        }
    }
    if (format & KEDO_FORMAT_DIFFUSE) {
        EXPECT_FLOAT_EQ(v.color[0][0], e.diffuse.r / 255.0f);
        EXPECT_FLOAT_EQ(v.color[0][3], e.diffuse.a / 255.0f);
    }
    if (format & KEDO_FORMAT_SPECULAR) {
        EXPECT_FLOAT_EQ(v.color[1][1], e.specular.g / 255.0f);
        EXPECT_FLOAT_EQ(v.color[1][3], e.specular.a / 255.0f);
    }
    const int sets = KedoFormatTexCount(format);
    if (sets >= 1) {
        EXPECT_FLOAT_EQ(v.texCoord[0][0], e.uv0[0]);
        EXPECT_FLOAT_EQ(v.texCoord[0][1], e.uv0[1]);
    }
    if (sets >= 2) {
        EXPECT_FLOAT_EQ(v.texCoord[1][0], e.uv1[0]);
        EXPECT_FLOAT_EQ(v.texCoord[1][1], e.uv1[1]);
    }
    // The mask is compared as a whole, so an attribute sent without being in the format fails just
    // as a missing one does. A format with the NBT bit must report both the normal and the NBT
    // attribute.
    const uint32_t want = (1u << gx::VA_POS) | ((format & KEDO_FORMAT_NORMAL) ? 1u << gx::VA_NRM : 0u) |
                          ((format & KEDO_FORMAT_NBT) ? 1u << gx::VA_NBT : 0u) |
                          ((format & KEDO_FORMAT_DIFFUSE) ? 1u << gx::VA_CLR0 : 0u) |
                          ((format & KEDO_FORMAT_SPECULAR) ? 1u << gx::VA_CLR1 : 0u) |
                          (sets >= 1 ? 1u << gx::VA_TEX0 : 0u) | (sets >= 2 ? 1u << gx::VA_TEX1 : 0u);
    EXPECT_EQ(attributes, want);
}

// Every vertex layout, drawn through each way of holding the vertices: a buffer drawn in order, a
// buffer recorded into a display list, direct writes and direct writes into a display list. The
// values are ones the compressed forms hold exactly (shift 4: sixteenths).
TEST_F(DrawTest, EveryFormatDrawsTheWrittenVertices) {
    // The 14 layouts are combined with the 4 forms below, giving 56 batches.
    const uint32_t formats[] = {0x0,    0x4,    0x10,   0x20, 0x100, 0x200, 0x4004,
                                0x1000, 0x2100, 0x3314, 0x1,  0x11,  0x234, 0x4234};
    const uint32_t forms[] = {0, KEDO_FORMAT_DISPLAY_LIST, KEDO_FORMAT_DIRECT,
                              KEDO_FORMAT_DIRECT | KEDO_FORMAT_DISPLAY_LIST};
    // Both stages need a surface, since a texture set is left out of the draw while its stage is
    // unbound and the attribute mask would then come up short.
    gcCamera::tex_stage[0] = gcCamera::tex_stage[1] = BoundSurface();
    for (uint32_t form : forms) {
        for (uint32_t base : formats) {
            const uint32_t format = base | form;
            SCOPED_TRACE(testing::Message() << std::hex << "format 0x" << format);
            backend.draws.clear();
            KedoRenderDescriptor& d = Make(format, 3, KedoRenderDescriptor::kTriangleList);
            // With four fraction bits a height of 2.5 is held as 40 and a coordinate of -0.5 as
            // -8, so nothing is lost to rounding and the comparison can be strict.
            d.positionShift = 4;
            d.textureShift = 4;
            camera->Lock(d, false);
            for (int i = 0; i < 3; ++i) WriteVertex(d.vertexRecord, format, VertexValues(i));
            camera->Unlock(d);
            const bool direct = (format & KEDO_FORMAT_DIRECT) && !(format & KEDO_FORMAT_DISPLAY_LIST);
            // A display list records without drawing; direct data draws as it is written.
            EXPECT_EQ(backend.draws.size(), direct ? 1u : 0u);
            // The total must be one draw for every form. A purely direct batch was already drawn
            // by now and Render adds nothing, while the other forms are drawn here for the first
            // time.
            camera->Render(d);
            ASSERT_EQ(backend.draws.size(), 1u);
            const auto& draw = backend.draws[0];
            EXPECT_EQ(draw.primitive, gx::TRIANGLES);
            ASSERT_EQ(draw.vertices.size(), 3u);
            for (int i = 0; i < 3; ++i)
                ExpectVertex(draw.vertices[size_t(i)], format, VertexValues(i), draw.attributes);
            if (format & KEDO_FORMAT_DISPLAY_LIST) {
                camera->Render(d); // replayed
                EXPECT_EQ(backend.draws.size(), 2u);
            }
        }
    }
}

TEST_F(DrawTest, TextureSetsAreDrawnOnlyForBoundStages) {
    KedoRenderDescriptor& d = Make(0x200, 3, KedoRenderDescriptor::kTriangleList);
    camera->Lock(d, false);
    for (int i = 0; i < 3; ++i) WriteVertex(d.vertexRecord, 0x200, VertexValues(i));
    camera->Unlock(d);
    camera->Render(d);
    // Only the second stage is bound, and no new Lock follows. The texture sets are thus chosen at
    // each Render, and the second can be drawn without the first.
    gcCamera::tex_stage[1] = BoundSurface();
    camera->Render(d);
    ASSERT_EQ(backend.draws.size(), 2u);
    EXPECT_EQ(backend.draws[0].attributes, 1u << gx::VA_POS);
    EXPECT_EQ(backend.draws[1].attributes, (1u << gx::VA_POS) | (1u << gx::VA_TEX1));
}

TEST_F(DrawTest, IndexedStripsSplitAtTheirMarkers) {
    const uint16_t m = kKedoStripMarker;
    // Two marked indices in a row open a strip, so this list holds 0 1 2 3 4 and 5 6 7 8 0. The
    // closing 0 goes back to the first vertex, showing that both strips index the same buffer.
    const uint16_t list[10] = {uint16_t(0 | m), uint16_t(1 | m), 2, 3, 4,
                               uint16_t(5 | m), uint16_t(6 | m), 7, 8, 0};
    KedoRenderDescriptor& d = Make(0x10, 9, KedoRenderDescriptor::kTriangleStrip, 10);
    camera->Lock(d, true);
    ASSERT_NE(d.indices, nullptr);
    for (int i = 0; i < 9; ++i) {
        d.vertexRecord.Position(float(i), 0.0f, 0.0f);
        d.vertexRecord.Color(KedoColor{uint8_t(i), 0, 0, 255});
    }
    for (int i = 0; i < 10; ++i) d.indices[i] = list[i];
    camera->Unlock(d);
    const int drawn = KedoCamera::primitivesDrawn;
    camera->Render(d);
    // Ten indices taken as a single strip give 10 - 2 = 8 primitives, although the two strips of
    // five hold only 3 triangles each.
    EXPECT_EQ(KedoCamera::primitivesDrawn - drawn, 8); // counted over the whole list, as the driver does
    ASSERT_EQ(backend.draws.size(), 2u);
    const std::vector<float> want[2] = {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 0}};
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(backend.draws[size_t(s)].primitive, gx::TRIANGLESTRIP);
        ASSERT_EQ(backend.draws[size_t(s)].vertices.size(), 5u);
        for (int k = 0; k < 5; ++k) {
            EXPECT_FLOAT_EQ(backend.draws[size_t(s)].vertices[size_t(k)].position[0], want[s][size_t(k)]);
            EXPECT_FLOAT_EQ(backend.draws[size_t(s)].vertices[size_t(k)].color[0][0],
                            want[s][size_t(k)] / 255.0f);
        }
    }
}

TEST_F(DrawTest, MultiIndexListsTakeEachAttributeFromItsBlock) {
    // Positions, then normals, then colours: three blocks of three.
    KedoRenderDescriptor& d = Make(0x14, 4, KedoRenderDescriptor::kMultiTriangles, 9);
    camera->Lock(d, false);
    for (int i = 0; i < 4; ++i) {
        d.vertexRecord.Position(float(i), 0.0f, 0.0f);
        d.vertexRecord.Normal(0.0f, float(i), 0.0f);
        d.vertexRecord.Color(KedoColor{0, 0, uint8_t(i), 255});
    }
    // Corner k takes entry k of each block of three. Corner 0 therefore combines position 0,
    // normal 3 and colour 1, which no single vertex index could express.
    const uint16_t list[9] = {0, 1, 2, 3, 2, 1, 1, 3, 0};
    for (int i = 0; i < 9; ++i) d.indices[i] = list[i];
    camera->Unlock(d);
    camera->Render(d);
    ASSERT_EQ(backend.draws.size(), 1u);
    ASSERT_EQ(backend.draws[0].vertices.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const gx::HostVertex& v = backend.draws[0].vertices[size_t(k)];
        EXPECT_FLOAT_EQ(v.position[0], float(list[k]));
        EXPECT_FLOAT_EQ(v.normal[1], float(list[3 + k]));
        EXPECT_FLOAT_EQ(v.color[0][2], float(list[6 + k]) / 255.0f);
    }
}

TEST_F(DrawTest, LongListsGoInPiecesOfWholePrimitives) {
    const int n = 70002; // 23334 triangles: more vertices than one primitive can hold
    KedoRenderDescriptor& d = Make(0x0, n, KedoRenderDescriptor::kTriangleList);
    camera->Lock(d, false);
    for (int i = 0; i < n; ++i) d.vertexRecord.Position(float(i % 7), 0.0f, 0.0f);
    camera->Unlock(d);
    camera->Render(d);
    ASSERT_EQ(backend.draws.size(), 2u);
    // 65535 is the largest 16-bit count and also 3 * 21845, so the first piece ends on a whole
    // triangle. The remaining 4467 vertices are 1489 triangles.
    EXPECT_EQ(backend.draws[0].vertices.size(), 65535u);
    EXPECT_EQ(backend.draws[1].vertices.size(), size_t(n - 65535));
    // 65535 % 7 is 1, so the second piece must begin at x = 1. Repeating a vertex would give 0 and
    // skipping one would give 2.
    EXPECT_FLOAT_EQ(backend.draws[1].vertices[0].position[0], float(65535 % 7));
}

TEST_F(DrawTest, AnOverfullDisplayListIsDroppedAndTheBufferDrawnInstead) {
    const int n = 30000; // 360,000 bytes of positions: more than a display list holds
    KedoRenderDescriptor& d = Make(KEDO_FORMAT_DISPLAY_LIST, n, KedoRenderDescriptor::kTriangleList);
    camera->Lock(d, false);
    for (int i = 0; i < n; ++i) d.vertexRecord.Position(float(i % 5), 1.0f, 2.0f);
    camera->Unlock(d);
    const auto* c = static_cast<const easyRenderDescriptorCooky*>(d.cooky);
    // Size and buffer are both cleared, which lets Render fall back to the vertex buffer. The
    // 30000 vertices fit in one primitive, so one draw is expected.
    EXPECT_EQ(c->displayListSize, 0u);
    EXPECT_EQ(c->displayList, nullptr);
    camera->Render(d);
    ASSERT_EQ(backend.draws.size(), 1u);
    EXPECT_EQ(backend.draws[0].vertices.size(), size_t(n));
    EXPECT_FLOAT_EQ(backend.draws[0].vertices[size_t(n - 1)].position[0], float((n - 1) % 5));
}

TEST_F(DrawTest, DescriptorsWithoutCookyOrAlreadyDrawnDirectlyAreSkipped) {
    // This descriptor is never locked and so has no cooky, and Render must pass over it.
    KedoRenderDescriptor& none = Make(0x10, 3, KedoRenderDescriptor::kTriangleList);
    camera->Render(none);
    KedoRenderDescriptor& direct = Make(0x8000, 3, KedoRenderDescriptor::kTriangleList);
    camera->Lock(direct, false);
    for (int i = 0; i < 3; ++i) direct.vertexRecord.Position(1.0f, 2.0f, 3.0f);
    camera->Unlock(direct);
    camera->Render(direct);
    // The single draw comes from writing the direct batch. Neither Render call may add another.
    EXPECT_EQ(backend.draws.size(), 1u);
}

} // namespace
