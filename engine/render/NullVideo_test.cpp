/*
 * Checks the headless device through the objects it hands out: segments that copy their input,
 * materials, lights, cameras and surfaces. Most tests feed a small three-vertex Source to
 * CreateSegment, then read the copy back through AppLock, GetFaceTable or the flags. Reference
 * counts are checked along the way, so the order of the Release calls is part of what is tested.
 * The surface cache needs files to load, so its test runs on a separate fixture that mounts a disc
 * with one texture and builds its own device.
 */
#include "engine/render/NullVideo.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/NullSegment.h"
#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "host/os/Endian.h"

namespace {

// The device is a member, so it is constructed before SetUp calls InitEngine; its constructor
// cannot count on that call having been made for this test.
class NullVideoTest : public testing::Test {
protected:
    void SetUp() override { KedoStartup::InitEngine(); }
    NullVideo video;
};

// Three vertices with positions four words apart (x, y, z and a spare word), normals, one UV set and
// colours, as a reader's scratch block holds them.
struct Source {
    // The spare word is -1, a value no position here uses, so a copy that ignored the stride would
    // show it at once: element 3 would read -1 where vertex 1's x should be 1.
    float positions[12] = {0, 0, 0, -1, 1, 0, 0, -1, 0, 1, 0, -1};
    float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    float uvs[6] = {0, 0, 1, 0, 0, 1};
    uint32_t colors[3] = {0x11223344u, 0x55667788u, 0x99AABBCCu};
    uint16_t indices[6] = {0, 1, 2, 2, 1, 0};

    // An indexCount of 0 also passes null indices, which makes the segment count its faces from
    // the three vertices. At most 6 indices are available.
    KedoSegmenData Data(int primitive, int indexCount) {
        KedoSegmenData d = {};
        d.primitive = primitive;
        d.vertexCount = 3;
        d.indexCount = indexCount;
        d.indices = indexCount ? indices : nullptr;
        // Counted in words per vertex: position 3, normal 3, UV 2 and colour 1 make 9. The spare
        // position word is left out.
        d.vertices.vertexSize = 3 + 3 + 2 + 1;
        d.vertices.format = KEDO_FORMAT_NORMAL | KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_TEX1;
        // The stream fields are data, stride, components and count, with the stride in words. Only
        // here do stride and components differ, so this stream is the one that shows whether
        // copies get packed.
        d.vertices.streams[KEDO_STREAM_POSITION] = {positions, 4, 3, 3};
        d.vertices.streams[KEDO_STREAM_NORMAL] = {normals, 3, 3, 3};
        d.vertices.streams[KEDO_STREAM_DIFFUSE] = {colors, 1, 1, 3};
        d.vertices.streams[KEDO_STREAM_UV0] = {uvs, 2, 2, 3};
        return d;
    }
};

// Overwrites the source after creation and expects the old values from the segment, which proves
// that it holds no pointer into the caller's arrays.
TEST_F(NullVideoTest, SegmentKeepsItsOwnCopyOfTheData) {
    Source src;
    KedoSegment* seg = video.CreateSegment(src.Data(KEDO_PRIM_TRIANGLE_LIST, 6));
    ASSERT_NE(seg, nullptr);
    // The reader reuses its scratch block for the next segment.
    src.positions[4] = 99.0f;
    src.indices[1] = 7;
    src.colors[0] = 0;

    EXPECT_EQ(seg->GetVertexCount(), 3);
    EXPECT_EQ(seg->GetFaceCount(), 2);
    seg->InitBuffer(); // keeps the data
    KedoVertexRecord* r = seg->AppLock();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->vertexSize, 9);
    EXPECT_EQ(r->format, uint32_t(KEDO_FORMAT_NORMAL | KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_TEX1));
    const KedoStridedArray& p = r->streams[KEDO_STREAM_POSITION];
    ASSERT_NE(p.data, nullptr);
    EXPECT_EQ(p.stride, 3);
    EXPECT_EQ(p.components, 3);
    EXPECT_EQ(p.count, 3);
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(static_cast<const float*>(p.data)[i], positions[i]) << i;
    EXPECT_EQ(static_cast<const float*>(r->streams[KEDO_STREAM_NORMAL].data)[8], 1.0f);
    EXPECT_EQ(static_cast<const float*>(r->streams[KEDO_STREAM_UV0].data)[5], 1.0f);
    // Colours are read back as whole 32-bit words, so a copy that converted them to floats would
    // fail here.
    EXPECT_EQ(static_cast<const uint32_t*>(r->streams[KEDO_STREAM_DIFFUSE].data)[0], 0x11223344u);
    // Streams the source did not supply must stay null, since readers tell a missing stream by its
    // data pointer.
    EXPECT_EQ(r->streams[KEDO_STREAM_WEIGHTS].data, nullptr);
    EXPECT_EQ(r->streams[KEDO_STREAM_UV0 + 1].data, nullptr);
    seg->AppUnlock();

    KedoFace faces[2];
    // The base vertex 10 is added to each index, so the triples 0,1,2 and 2,1,0 come out as
    // 10,11,12 and 12,11,10.
    ASSERT_EQ(seg->GetFaceTable(faces, 10), 2);
    const uint32_t expected[6] = {10, 11, 12, 12, 11, 10};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(faces[i / 3].index[i % 3], expected[i]);

    seg->Scale(2.0f);
    // p still refers to the segment's own record, so it sees the scaling without a second AppLock:
    // vertex 1's x goes from 1 to 2, while the normal's z stays 1.
    EXPECT_EQ(static_cast<const float*>(p.data)[3], 2.0f);
    EXPECT_EQ(static_cast<const float*>(r->streams[KEDO_STREAM_NORMAL].data)[2], 1.0f);
    EXPECT_EQ(seg->Release(), 0);
}

TEST_F(NullVideoTest, SegmentCountsFacesByPrimitive) {
    struct Case {
        int primitive, indexCount, faces, tableFaces;
    };
    // Five list indices give 5/3 = 1 face, the remainder being dropped. A strip of 6 gives 6-2 =
    // 4, and one without indices uses the 3 vertices for 3-2 = 1. A single index would give -1, so
    // the count must stop at 0. The last column is 0 for strips because only triangle lists fill a
    // face table.
    const Case cases[] = {
        {KEDO_PRIM_TRIANGLE_LIST, 6, 2, 2},  {KEDO_PRIM_TRIANGLE_LIST, 0, 1, 1}, // indices, else vertices
        {KEDO_PRIM_TRIANGLE_LIST, 5, 1, 1},  {KEDO_PRIM_TRIANGLE_STRIP, 6, 4, 0},
        {KEDO_PRIM_TRIANGLE_STRIP, 0, 1, 0}, {KEDO_PRIM_TRIANGLE_STRIP, 1, 0, 0}, // too short for a face
        {KEDO_PRIM_GSEG_LIST, 6, 0, 0},      {KEDO_PRIM_GSEG_STRIP, 6, 0, 0},
    };
    for (const Case& c : cases) {
        Source src;
        KedoSegment* seg = video.CreateSegment(src.Data(c.primitive, c.indexCount));
        EXPECT_EQ(seg->GetFaceCount(), c.faces) << c.primitive << "/" << c.indexCount;
        KedoFace faces[4];
        EXPECT_EQ(seg->GetFaceTable(faces, 0), c.tableFaces) << c.primitive << "/" << c.indexCount;
        seg->Release();
    }
}

// The UV count is lowered to 2 while vertexCount stays 3, so sizing each stream by the vertex
// count would give the wrong answer for the UVs.
TEST_F(NullVideoTest, PackedSegmentsCopyEachStreamByItsOwnCount) {
    Source src;
    KedoSegmenData d = src.Data(KEDO_PRIM_GSEG_STRIP, 4);
    d.vertices.streams[KEDO_STREAM_UV0].count = 2;
    KedoSegment* seg = video.CreateSegment(d);
    KedoVertexRecord* r = seg->AppLock();
    EXPECT_EQ(r->streams[KEDO_STREAM_POSITION].count, 3);
    EXPECT_EQ(r->streams[KEDO_STREAM_UV0].count, 2);
    seg->Release();
}

TEST_F(NullVideoTest, SegmentHoldsItsMaterialAndSortsTexturedTransparentOnesApart) {
    KedoSurface* texture = new (false) KedoSurface(4, 4, nullptr);
    struct Case {
        uint32_t attributes;
        bool textured;
        bool flagged;
    };
    // The flag needs both a surface and one of the attribute bits 0x04, 0x08 or 0x10. 0x04 without
    // a texture stays unflagged, and so do 0x01 and 0x0300 with one.
    const Case cases[] = {
        {0x04, true, true},  {0x08, true, true},   {0x10, true, true},
        {0x01, true, false}, {0x04, false, false}, {0x0300, true, false},
    };
    for (const Case& c : cases) {
        // The texture pointer is filled in for each case; the untextured one differs only in its
        // surface count of 0, which must be enough to keep the surface out.
        KedoMaterialDesc desc = {
            CalcLowerCRC("NormalMaterial", 0), c.attributes, c.textured ? 1 : 0, {texture}};
        KedoMaterial* material = video.CreateMaterial(desc);
        Source src;
        KedoSegmenData d = src.Data(KEDO_PRIM_TRIANGLE_LIST, 3);
        d.material = material;
        KedoSegment* seg = video.CreateSegment(d);
        EXPECT_EQ(seg->GetMaterial(), material);
        // One reference is the test's and one the segment's. Releasing the segment first lets the
        // material's own Release below reach 0.
        EXPECT_EQ(material->GetRefCount(), 2);
        EXPECT_EQ((seg->GetFlags() & KedoSegment::kFlagAttribute) != 0, c.flagged)
            << std::hex << c.attributes;
        seg->Release();
        EXPECT_EQ(material->Release(), 0);
    }
    // Reaching 0 shows that the materials gave back the references they took on the texture.
    EXPECT_EQ(texture->Release(), 0);
}

TEST_F(NullVideoTest, MakesPortableMaterialsLightsAndSurfaces) {
    KedoMaterialDesc desc = {CalcLowerCRC("GlossMaterial", 0), 0x0400, 0, {}};
    KedoMaterial* material = video.CreateMaterial(desc);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetNameCRC(), desc.kind);
    EXPECT_EQ(material->GetAttributes(), 0x0400u);
    material->mColor[1] = 0.25f;
    // This array lives on the stack, so neither material may free it. The clone must return the
    // same pointer and report an ownership of 0.
    KedoSurfaceStage stages[] = {{1, 4}, {}};
    material->AttachSurfaceStages(stages, 0);
    auto* copy = static_cast<KedoMaterial*>(material->CreateClone(false));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetNameCRC(), desc.kind);
    EXPECT_EQ(copy->mColor[1], 0.25f);
    EXPECT_EQ(copy->GetSurfaceStages(0), stages);
    EXPECT_EQ(copy->GetOwnership(), 0u);
    copy->Release();
    material->Release();

    KedoLightDescriptor ld{};
    ld.type = KEDO_LIGHT_DIRECTIONAL;
    ld.range = 1e10f;
    KedoLight* light = video.CreateLight(ld);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetType(), uint32_t(KEDO_LIGHT_DIRECTIONAL));
    light->Release();

    KedoSurface* made = video.MakeSurface(32, 16, SURFACE_CONTEXT{});
    EXPECT_EQ(made->GetWidth(), 32);
    EXPECT_EQ(made->GetHeight(), 16);
    made->Release();

    EXPECT_EQ(video.GetVideoMode().width, 640);
    EXPECT_EQ(video.GetVideoMode().height, 480);
    KedoVideoMode mode;
    mode.width = 320;
    mode.height = 240;
    // Set only to show that SetVideoMode carries over nothing but the size.
    mode.reserved[0] = 5;
    video.SetVideoMode(mode);
    EXPECT_EQ(video.GetVideoMode().width, 320);
    EXPECT_EQ(video.GetVideoMode().reserved[0], 0u);
    KedoLight* lights[2];
    EXPECT_EQ(video.GetAllLights(lights, 2), 0);
    KedoCamera* camera = video.CreateCamera(1, 100, 1, 1);
    ASSERT_NE(camera, nullptr);
    // The pane's edges are inclusive, so the 320 x 240 mode set above ends at 319 and 239.
    EXPECT_EQ(camera->GetPane().right, 319);
    EXPECT_EQ(camera->GetPane().bottom, 239);
    camera->Release();
}

class NullVideoDiscTest : public DiscTest {
protected:
    // The texture is put in place before Mount, and AddPath then lets the tests ask for it as
    // plain "rock.gct".
    void SetUp() override {
        DiscTest::SetUp();
        KedoStartup::InitEngine();
        // A 32-byte block is enough here: the width and height are read from its first two
        // big-endian words, and the rest stays zero.
        std::string gct(32, '\0');
        host::os::StoreBE32(reinterpret_cast<uint8_t*>(gct.data()), 128);
        host::os::StoreBE32(reinterpret_cast<uint8_t*>(gct.data()) + 4, 64);
        Put("tex/rock.gct", gct);
        Mount();
        KedoFile::AddPath("tex", false);
    }
};

TEST_F(NullVideoDiscTest, SurfacesAreSharedByName) {
    NullVideo video;
    SURFACE_CONTEXT context;
    KedoSurface* a = video.UseSurface("rock.gct", context);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetWidth(), 128);
    EXPECT_EQ(a->GetHeight(), 64);
    // The name differs only in case and must find the same cached surface, not make a second one.
    KedoSurface* b = video.UseSurface("ROCK.gct", context);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 3); // the cache's and two callers'
    a->Release();
    b->Release();

    // This fixture puts no such file on the disc, yet the request must still leave a surface in
    // the cache.
    video.CreateDefaultSurface("other.gct");
    // FindItem adds no reference, so the count of 1 below is the cache's own and there is nothing
    // to release.
    KedoSurface* other = video.GetSurfaceCache().FindItem("other.gct");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetRefCount(), 1) << "the caller keeps no reference";
    EXPECT_EQ(video.UseSurface(nullptr, context), nullptr);
}

} // namespace
