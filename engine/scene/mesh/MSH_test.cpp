/*
 * Builds small mesh files in memory from nested tagged chunks, has the reader turn them into an
 * object tree, and checks both the tree and what the reader asked of its context. The fixture
 * holds the tree, the recording context and the message text: Load fills all three, and the tests
 * then read materials, segments, geometries and leftover bytes from the context. Accepted files
 * come first, grouped by chunk kind, followed by a table of malformed files that must give null
 * and a message naming the chunk. A last test, outside the fixture, checks how the loader registry
 * picks a driver by extension.
 */
#include "engine/scene/mesh/MSH.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/mesh/MSHBuilder_test.h"
#include "engine/scene/mesh/MeshLoader.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoProceduralGeometry.h"
#include "engine/scene/surfaces/KedoSurface.h"

using namespace mshtest;

namespace {

// Owns one reference to the tree in root and releases it when a new file is loaded or the test
// ends. Load itself clears none of the context's lists, so a test that loads in a loop and then
// calls OnlySegment has to clear context.segments before each load, or the count of one no longer
// holds.
class MSHTest : public testing::Test {
protected:
    // This runs before each fixture test in the same process, so InitEngine has to bear being
    // called many times.
    void SetUp() override { KedoStartup::InitEngine(); }
    // The test framework calls this before the fixture's members are destroyed, so the tree is let
    // go while the context it was built with still exists. It runs after the test body has
    // returned, which is too late for a tree that refers to a local of that body; such tests
    // release root themselves and set it to null.
    void TearDown() override {
        if (root) root->Release();
    }
    // Returns a borrowed pointer: the reference stays in root, so callers must not release the
    // result, and a pointer into an earlier tree is dead after the next call. A failed load leaves
    // root null, which TearDown accepts.
    KedoObject* Load(const std::string& bytes) {
        if (root) root->Release();
        root = LoadBytes(bytes, &context, &messages);
        return root;
    }
    // The one segment the reader made, or fails the test.
    TestSegment& OnlySegment() {
        // The expectation records a wrong count but does not stop the test. With an empty list,
        // at() then throws instead of handing out a bad reference; with several segments the first
        // one is used.
        EXPECT_EQ(context.segments.size(), 1u);
        return *context.segments.at(0);
    }
    KedoGeometry* GeometryOf(const char* name) {
        const KedoObject* o = FindNamed(root, name);
        return o ? o->GetGeometry() : nullptr;
    }

    RecordingContext context;
    KedoObject* root = nullptr;
    std::string messages;
};

// ---- The file walk ----------------------------------------------------------------------------

TEST_F(MSHTest, HeaderWithMeshBuildsRootAndModels) {
    // The eleven box floats are a rotation (0, 0, 0, 1), a centre (1, 2, 3), three sizes (4, 5, 6)
    // and a radius 7. That is why position.y is 2, dimensions.x is 4 and the radius is found in
    // dimensions.w.
    const std::string file =
        Header(Chunk("SHVO", U32(1)) +
               Mesh(Chunk("SINF", Name("Crate") + Chunk("BBOX", Floats({0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7}))) +
                    Model("lid", "", Placement(0, 1, 0) + Geometry(Segment(Triangle())))));
    ASSERT_NE(Load(file), nullptr) << messages;
    EXPECT_TRUE(MSH::mHasShadowVolumes);
    // The CRC is taken over the lower-cased name, so "Crate" and "crate" give the same value and
    // lookups ignore case. InvertCRC goes back from the value to the text as it was written.
    EXPECT_EQ(root->GetNameCRC(), CalcLowerCRC("crate", 0));
    EXPECT_STREQ(InvertCRC(root->GetNameCRC()), "Crate"); // the mesh's name keeps its case
    EXPECT_FLOAT_EQ(root->GetPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(root->GetDimensions().x, 4.0f);
    EXPECT_FLOAT_EQ(root->GetDimensions().w, 7.0f);
    ASSERT_EQ(ChildCount(root), 1);
    const KedoObject* lid = root->GetChild();
    EXPECT_EQ(lid->GetNameCRC(), CalcLowerCRC("lid", 0));
    EXPECT_FLOAT_EQ(lid->GetPosition().y, 1.0f);
    EXPECT_TRUE(KedoCast<KedoMeshGeometry>(lid->GetGeometry()));
    // The mesh is the last chunk inside the header, so nothing is left over to hand to the
    // context.
    EXPECT_EQ(context.extraBytes, 0);
}

TEST_F(MSHTest, MeshBoxMayBeNamedEitherWay) {
    for (const char* tag : {"BBOX", "XOBB"}) {
        // The values differ from the identity rotation and from each other, so a float read from
        // the wrong place shows up: z of the rotation is the third float, z of the position the
        // seventh and y of the sizes the ninth.
        const std::string box = Chunk(tag, Floats({0, 0, 1, 0, 5, 6, 7, 1, 2, 3, 0}));
        ASSERT_NE(Load(Mesh(Chunk("SINF", box) + Model("a", "", ""))), nullptr);
        EXPECT_FLOAT_EQ(root->GetRotation().z, 1.0f) << tag;
        EXPECT_FLOAT_EQ(root->GetPosition().z, 7.0f) << tag;
        EXPECT_FLOAT_EQ(root->GetDimensions().y, 2.0f) << tag;
        EXPECT_EQ(root->GetNameCRC(), 0u); // no name: 0
    }
}

// The flag is static and outlives a load. It is set to true before each file so that the case
// without a "SHVO" chunk proves that loading resets it to false, rather than leaving it as it was.
// The value 0x100 has a zero low byte, so a reader that looked at one byte instead of the whole
// word would get that case wrong.
TEST_F(MSHTest, ShadowVolumeWordSetsTheFlagOnlyWhenNotZero) {
    struct Case {
        std::string header;
        bool flag;
    } cases[] = {{"", false},
                 {Chunk("SHVO", U32(0)), false},
                 {Chunk("SHVO", U32(1)), true},
                 {Chunk("SHVO", U32(0x100)), true}};
    for (const Case& c : cases) {
        MSH::mHasShadowVolumes = true;
        ASSERT_NE(Load(Header(c.header + Mesh(Model("a", "", "")))), nullptr);
        EXPECT_EQ(MSH::mHasShadowVolumes, c.flag);
    }
}

// The header chunk is optional: a file may start directly with the mesh. Model "b" names "a" as
// its parent, so the root has one child although two models were read.
TEST_F(MSHTest, FileBeginningWithMeshLoadsTheSameWithNoExtraBytes) {
    ASSERT_NE(Load(Mesh(Model("a", "", "") + Model("b", "a", ""))), nullptr);
    EXPECT_EQ(ChildCount(root), 1);
    EXPECT_NE(FindNamed(root, "b"), nullptr);
    EXPECT_EQ(context.extraBytes, 0);
}

TEST_F(MSHTest, ChunksAfterTheMeshGoToTheContext) {
    // A chunk is a four-byte tag, a four-byte body size and the body, so the trailing part is 12 +
    // 8 = 20 bytes. The context gets that length and the offset where it starts, counted from the
    // beginning of the whole file and not from the beginning of the header's body. The tags play
    // no part, as "ZZZZ" is passed on like "CAMR".
    const std::string trailing = Chunk("CAMR", U32(7)) + Chunk("ZZZZ", "");
    const std::string file = Header(Chunk("SHVO", U32(0)) + Mesh(Model("a", "", "")) + trailing);
    ASSERT_NE(Load(file), nullptr);
    EXPECT_EQ(context.extraBytes, int(trailing.size()));
    EXPECT_EQ(context.extraCursor, int(file.size() - trailing.size()));
}

TEST_F(MSHTest, UnknownAndSkippedChunksChangeNothing) {
    // One tag has an unprintable byte, so tags have to be compared as raw bytes. The same pair of
    // chunks is placed in the mesh information, the material, the model, the geometry, the segment
    // and the light, because each of those levels has to step over what it does not know and still
    // read the chunks that follow.
    const std::string skip = Chunk("QQQQ", U32(5)) + Chunk("XY\1Z", "");
    const std::string file = Header(
        Chunk("FOGD", U32(1)) +
        Mesh(Chunk("CAMR", Floats({1, 2})) + Chunk("AMBI", U32(1)) + Chunk("FOGD", "") + Chunk("MSET", "") +
             Chunk("CLTH", U32(9)) + Chunk("FINF", "") + Chunk("SINF", skip + Name("m")) +
             Chunk("MATL", U32(1) + Chunk("MATD", skip + Chunk("ATRB", U32(2)))) +
             Model("a", "",
                   Chunk("MNDX", U32(3)) + skip +
                       Geometry(skip + Segment(skip + Chunk("MATI", U32(0)) + Triangle() + skip))) +
             Chunk("LGTP", skip)));
    ASSERT_NE(Load(file), nullptr) << messages;
    // The light chunk holds no "DATA", so it adds no child and the model stays the only one. The
    // material's flags of 2 come from an "ATRB" that follows the unknown chunks, which shows that
    // reading resumed at the right byte.
    EXPECT_EQ(ChildCount(root), 1);
    EXPECT_EQ(OnlySegment().data.vertexCount, 3);
    EXPECT_EQ(OnlySegment().data.indexCount, 3);
    EXPECT_NE(OnlySegment().data.material, nullptr);
    EXPECT_EQ(context.materials.at(0).flags, 2u);
    // Skipping is silent. A message here would mean that a harmless chunk was reported as an
    // error.
    EXPECT_TRUE(messages.empty()) << messages;
}

TEST_F(MSHTest, StrayBytesTooShortForAChunkAreSteppedOver) {
    // Three bytes end the mesh and two end the header, both fewer than the eight a tag and size
    // take. They count as padding, while a complete tag and size that reach past the container
    // make the file malformed.
    ASSERT_NE(Load(Header(Mesh(Model("a", "", "") + "xyz") + "12")), nullptr) << messages;
    EXPECT_EQ(ChildCount(root), 1);
}

// A tree is returned only if some model ended up in it. The list goes from no bytes at all,
// through a tag without a size and a mesh with just a name, to a model whose parent does not exist
// and which is therefore dropped, leaving the root empty.
TEST_F(MSHTest, NothingUnderTheRootGivesNull) {
    for (const std::string& file :
         {std::string(), std::string("HEDR"), Header(""), Header(Chunk("SHVO", U32(1))),
          Mesh(Chunk("SINF", Name("x"))), Mesh(Model("orphan", "nobody", ""))}) {
        EXPECT_EQ(Load(file), nullptr);
    }
}

// ---- Materials --------------------------------------------------------------------------------

TEST_F(MSHTest, MaterialsAreNumberedByChildWhateverItsTag) {
    // "JUNK" takes number 1 though it makes no material, so "third" keeps number 2. If the reader
    // counted only "MATD" chunks, the segments after a foreign chunk would be given the wrong
    // material. Two requests reach the context, and the segment that asks for number 1 gets null.
    const std::string matl = Chunk("MATL", U32(3) + Chunk("MATD", Name("First")) + Chunk("JUNK", "") +
                                               Chunk("MATD", Name("third")));
    const std::string file = Mesh(matl + Model("a", "",
                                               Geometry(Segment(Chunk("MATI", U32(0)) + Triangle()) +
                                                        Segment(Chunk("MATI", U32(1)) + Triangle()) +
                                                        Segment(Chunk("MATI", U32(2)) + Triangle()))));
    ASSERT_NE(Load(file), nullptr);
    ASSERT_EQ(context.segments.size(), 3u);
    ASSERT_EQ(context.materials.size(), 2u);
    EXPECT_EQ(context.materials[0].name, "first");
    EXPECT_NE(context.segments[0]->data.material, nullptr);
    EXPECT_EQ(context.segments[1]->data.material, nullptr);
    EXPECT_NE(context.segments[2]->data.material, nullptr);
    EXPECT_NE(context.segments[0]->data.material, context.segments[2]->data.material);
}

TEST_F(MSHTest, MaterialTakesNamesFlagsAndColours) {
    std::string textures = Chunk("TEXD", Text("Base.GCT"));
    // Adds "TX1D" to "TX9D", two more than fit: a request has eight surfaces, of which "TEXD"
    // takes the first and stages 1 to 7 the rest.
    for (int i = 1; i <= 9; ++i)
        textures += Chunk(("TX" + std::to_string(i) + "D").c_str(), Text("t" + std::to_string(i)));
    // The thirteen floats are two colours of four, four values that are set to 9 here, and a last
    // one that goes to mParams[4]. The nines make a shift visible: mParams[0] has to stay 0, so
    // they must not be copied to the start of the parameters.
    const std::string data =
        Chunk("DATA", Floats({0.5f, 0.25f, 1, 1, 0.1f, 0.2f, 0.3f, 0.4f, 9, 9, 9, 9, 3.5f}));
    const std::string file = Mesh(
        Chunk("MATL", U32(1) + Chunk("MATD", Name("Paint") + Chunk("ATRB", U32(0x108)) + data + textures)) +
        Model("a", "", Geometry(Segment(Chunk("MATI", U32(0)) + Triangle()))));
    ASSERT_NE(Load(file), nullptr);
    const MaterialRequest& r = context.materials.at(0);
    EXPECT_EQ(r.name, "paint");
    // The word from "ATRB" is passed on unchanged, here with both of its bits, and the names are
    // lower-cased before they reach the context.
    EXPECT_EQ(r.flags, 0x108u);
    const std::vector<std::string> expected = {"base.gct", "t1", "t2", "t3", "t4", "t5", "t6", "t7"};
    EXPECT_EQ(r.surfaces, expected); // stages 8 and 9 are read and not used
    const KedoMaterial* m = OnlySegment().data.material;
    EXPECT_FLOAT_EQ(m->mColor[0], 0.5f);
    EXPECT_FLOAT_EQ(m->mColor[1], 0.25f);
    EXPECT_FLOAT_EQ(m->mSecondColor[3], 0.4f);
    EXPECT_FLOAT_EQ(m->mParams[4], 3.5f);
    EXPECT_FLOAT_EQ(m->mParams[0], 0.0f);
}

// The body has twelve floats, 48 bytes where the accepted form has 52. All are zero so that
// reading them anyway would show: mColor[0] has to keep its default of 1 and mSecondColor[3] its
// default of 1. The material itself is still made, with an empty name and "-" recorded for each of
// the eight surfaces that were not given.
TEST_F(MSHTest, MaterialDataOfAnotherSizeIsSkipped) {
    const std::string file = Mesh(
        Chunk("MATL", U32(1) + Chunk("MATD", Chunk("DATA", Floats({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})))) +
        Model("a", "", Geometry(Segment(Chunk("MATI", U32(0)) + Triangle()))));
    ASSERT_NE(Load(file), nullptr);
    const KedoMaterial* m = OnlySegment().data.material;
    EXPECT_FLOAT_EQ(m->mColor[0], 1.0f);
    EXPECT_FLOAT_EQ(m->mSecondColor[0], 0.0f);
    EXPECT_FLOAT_EQ(m->mSecondColor[3], 1.0f);
    EXPECT_EQ(context.materials.at(0).name, "");
    EXPECT_EQ(context.materials.at(0).surfaces, std::vector<std::string>(8, "-"));
}

// ---- Segments ---------------------------------------------------------------------------------

TEST_F(MSHTest, SegmentArraysFillTheVertexRecord) {
    // In "WGHT" a vertex takes eight words, four pairs of bone index and weight. The first vertex
    // is bound to bones 3, 7, 1 and 255 with weights 0.5, 0.25, 0.125 and 0.125. Only three
    // weights are stored; the fourth is what is missing from 1, here 1 - 0.875 = 0.125.
    const std::string seg =
        Chunk("POSL", U32(2) + Floats({1, 2, 3, 4, 5, 6})) +
        Chunk("NRML", U32(2) + Floats({0, 1, 0, 0, 0, 1})) +
        Chunk("WGHT", U32(2) +
                          Words({3, std::bit_cast<uint32_t>(0.5f), 7, std::bit_cast<uint32_t>(0.25f), 1,
                                 std::bit_cast<uint32_t>(0.125f), 255, std::bit_cast<uint32_t>(0.125f)}) +
                          Words({0, 0, 0, 0, 0, 0, 0, 0})) +
        Chunk("UV0L", U32(2) + Floats({0.5f, 0.75f, 1, 0})) +
        Chunk("STRP", U32(3) + Halves({0x8000, 0x8001, 0}));
    ASSERT_NE(Load(Mesh(Model("a", "", Geometry(Segment(seg))))), nullptr) << messages;
    const TestSegment& s = OnlySegment();
    const KedoVertexRecord& v = s.data.vertices;
    EXPECT_EQ(s.data.vertexCount, 2);
    EXPECT_EQ(s.data.primitive, KEDO_PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(s.data.indexCount, 3);
    // The top bit marks an index in a strip and the remaining bits are the vertex number, so
    // 0x8001 means vertex 1 and is valid with two vertices. Code that uses these indices has to
    // mask the bit off.
    EXPECT_EQ(s.indices, (std::vector<uint16_t>{0x8000, 0x8001, 0})); // strip markers stay
    // Sizes and strides count four-byte units, not bytes: position 3, normal 3, weights 4 and one
    // UV set 2, which makes 12.
    EXPECT_EQ(v.vertexSize, 3 + 3 + 4 + 2);
    EXPECT_EQ(v.format, KEDO_FORMAT_NORMAL | KEDO_FORMAT_WEIGHTS | KEDO_FORMAT_TEX1);
    EXPECT_EQ(v.streams[KEDO_STREAM_POSITION].stride, 3);
    // Float takes an index into the whole stream, not a vertex number: 5 is z of the second vertex
    // at a stride of 3.
    EXPECT_FLOAT_EQ(s.Float(KEDO_STREAM_POSITION, 5), 6.0f);
    EXPECT_FLOAT_EQ(s.Float(KEDO_STREAM_NORMAL, 5), 1.0f);
    EXPECT_FLOAT_EQ(s.Float(KEDO_STREAM_UV0, 1), 0.75f);
    // Weights: three floats, then the four bone indices as bytes.
    EXPECT_EQ(v.streams[KEDO_STREAM_WEIGHTS].stride, 4);
    EXPECT_FLOAT_EQ(s.Float(KEDO_STREAM_WEIGHTS, 0), 0.5f);
    EXPECT_FLOAT_EQ(s.Float(KEDO_STREAM_WEIGHTS, 2), 0.125f);
    // The fourth word of the first vertex holds the bone indices, packed in the order of their
    // bytes in memory. One byte for each is the reason why a bone index above 255 is rejected.
    const uint32_t bones = s.streams[KEDO_STREAM_WEIGHTS][3];
    using Bones = std::array<uint8_t, 4>;
    const Bones expectedBones = {3, 7, 1, 255};
    EXPECT_EQ(std::bit_cast<Bones>(bones), expectedBones);
    EXPECT_EQ(v.streams[3].data, nullptr);
    EXPECT_EQ(v.streams[KEDO_STREAM_SPECULAR].data, nullptr);
}

TEST_F(MSHTest, ShadowChunkGivesPositionsAndQuadStrips) {
    // The chunk has two parts, each with its own count: four positions, then one quad of four
    // indices. It therefore stands in for both the position chunk and the index chunk, and the
    // quad gives four strip indices rather than the six of two separate triangles.
    const std::string seg =
        Chunk("SHDW", U32(4) + Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}) + U32(1) + Halves({0, 1, 3, 2}));
    ASSERT_NE(Load(Mesh(Model("a", "", Geometry(Segment(seg))))), nullptr) << messages;
    const TestSegment& s = OnlySegment();
    EXPECT_EQ(s.data.vertexCount, 4);
    EXPECT_EQ(s.data.primitive, KEDO_PRIM_TRIANGLE_STRIP);
    EXPECT_EQ(s.data.indexCount, 4);
    EXPECT_EQ(s.data.vertices.vertexSize, 3);
}

// "POSL" does not say how many floats a vertex has, so this follows from the body: 36 bytes for 3
// vertices are 12 bytes or three floats, 48 bytes are 16 or four. The count matters without an
// index chunk too, since four-float vertices are then taken as a strip, while three-float vertices
// leave the primitive at 0.
TEST_F(MSHTest, TriangleListTagsAndFourComponentPositions) {
    struct Case {
        std::string seg;
        int primitive, indexCount, vertexSize;
    } cases[] = {
        {Triangle(), KEDO_PRIM_TRIANGLE_LIST, 3, 3},
        {Chunk("POSL", U32(3) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})) +
             Chunk("NDXT", U32(1) + Halves({0, 1, 2})),
         KEDO_PRIM_TRIANGLE_LIST, 3, 3},
        // Four components and no index chunk: a strip of the vertices in order.
        {Chunk("POSL", U32(3) + Floats({0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1})), KEDO_PRIM_TRIANGLE_STRIP, 0,
         4},
        {Chunk("POSL", U32(3) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})), 0, 0, 3},
    };
    for (const Case& c : cases) {
        context.segments.clear();
        ASSERT_NE(Load(Mesh(Model("a", "", Geometry(Segment(c.seg))))), nullptr) << messages;
        EXPECT_EQ(OnlySegment().data.primitive, c.primitive);
        EXPECT_EQ(OnlySegment().data.indexCount, c.indexCount);
        EXPECT_EQ(OnlySegment().data.vertices.vertexSize, c.vertexSize);
    }
}

// Colours are 0xAARRGGBB words; the segment's colour is diffuse x lighting / 255 per channel.
TEST_F(MSHTest, ColoursMultiplyDiffuseByLighting) {
    // Two vertices are enough to tell a per-vertex colour from a shared one. In the lighting-only
    // case the list covers just the first vertex, and the second one stays white.
    const std::string pos = Chunk("POSL", U32(2) + Floats({0, 0, 0, 1, 0, 0}));
    struct Case {
        std::string chunks;
        KedoColor first, second;
    } cases[] = {
        {Chunk("CLRL", U32(2) + Words({0x80112233u, 0xFFFFFFFFu})),
         {0x11, 0x22, 0x33, 0x80},
         {255, 255, 255, 255}},
        {Chunk("CLRL", U32(2) + Words({0xFF112233u, 0x01FE0102u})) + Chunk("VLTB", U32(0xFF808080u)),
         {0x08, 0x11, 0x19, 0xFF},
         {0x7F, 0x00, 0x01, 0x01}},
        {Chunk("VLTL", U32(1) + Words({0x40FF0000u})), {255, 0, 0, 0x40}, {255, 255, 255, 255}},
        {Chunk("CLRB", U32(0x11223344u)), {0x22, 0x33, 0x44, 0x11}, {0x22, 0x33, 0x44, 0x11}},
    };
    // The products are cut off, not rounded. With lighting 0x80, red 0x11 gives 17 x 128 / 255 =
    // 8.53, so 8, and blue 0x33 gives 25.6, so 25 or 0x19. In the second vertex green 1 gives 0.5
    // and becomes 0. Alpha is multiplied too, here by 255, which leaves it as it was. A missing
    // factor counts as white.
    for (const Case& c : cases) {
        context.segments.clear();
        ASSERT_NE(Load(Mesh(Model("a", "", Geometry(Segment(pos + c.chunks))))), nullptr) << messages;
        const TestSegment& s = OnlySegment();
        EXPECT_EQ(s.data.vertices.format & KEDO_FORMAT_DIFFUSE, KEDO_FORMAT_DIFFUSE);
        EXPECT_EQ(s.data.vertices.vertexSize, 3 + 1);
        EXPECT_EQ(s.data.vertices.streams[KEDO_STREAM_DIFFUSE].stride, 1);
        const KedoColor a = s.Color(0), b = s.Color(1);
        // The structures are compared as whole words, which covers all four channels at once. The
        // label after it is the tag at the start of the case's chunks.
        EXPECT_EQ(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(c.first)) << c.chunks.substr(0, 4);
        EXPECT_EQ(std::bit_cast<uint32_t>(b), std::bit_cast<uint32_t>(c.second)) << c.chunks.substr(0, 4);
    }
}

TEST_F(MSHTest, VertexLightingAsksForTheVertexLitMaterial) {
    // The lighting chunk comes after the material number, so the reader has already asked for the
    // plain material when it learns that the segment is lit by vertex. It then makes a second
    // request with the same name and with bit 0 added to the flags: 0x200 becomes 0x201.
    const std::string file = Mesh(
        Chunk("MATL",
              U32(1) + Chunk("MATD", Name("m") + Chunk("ATRB", U32(0x200)) + Chunk("TEXD", Text("a.gct")) +
                                         Chunk("DATA", Floats({0.5f, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 2})))) +
        Model("a", "",
              Geometry(Segment(Chunk("MATI", U32(0)) + Triangle() + Chunk("VLTB", U32(0xFFFFFFFFu))))));
    ASSERT_NE(Load(file), nullptr);
    ASSERT_EQ(context.materials.size(), 2u);
    EXPECT_EQ(context.materials[1].name, "m");
    EXPECT_EQ(context.materials[1].flags, 0x201u);
    // The segment has to point at the second material, and that one needs the colours and
    // parameters from "DATA" as well. Without this copy the lit segment would be drawn with
    // default values.
    const KedoMaterial* lit = OnlySegment().data.material;
    EXPECT_EQ(lit->GetAttributes(), 0x201u);
    EXPECT_FLOAT_EQ(lit->mColor[0], 0.5f);
    EXPECT_FLOAT_EQ(lit->mParams[4], 2.0f);
}

// The number of sets is the highest set given plus one, because a vertex record has no way to
// leave out a lower set in this layout. "UV2L" alone therefore gives three sets of two floats, six
// in all. In the last case set 1 has already created set 0 as zeros, and the later "UV0L" has to
// overwrite it without adding a third set.
TEST_F(MSHTest, UVSetsFillTheSetsBelowWithZeros) {
    const std::string pos = Chunk("POSL", U32(1) + Floats({0, 0, 0}));
    struct Case {
        std::string chunks;
        int sets, extraSize;
    } cases[] = {
        {Chunk("UV2L", U32(1) + Floats({0.5f, 0.5f})), 3, 6},
        {Chunk("UV0L", U32(1) + Floats({1, 1})) + Chunk("UV1L", U32(1) + Floats({2, 2})), 2, 4},
        {Chunk("UV7L", U32(1) + Floats({7, 7})), 8, 16},
        // The tags whose third byte is 0x1F to 0x27 name sets 1 to 9.
        {Chunk("UV\x1FL", U32(1) + Floats({1, 1})), 2, 4},
        {Chunk("UV\x25L", U32(1) + Floats({1, 1})), 8, 16},
        // Sets 8 and 9 do not fit a vertex record.
        {Chunk("UV8L", U32(1) + Floats({1, 1})) + Chunk("UV9L", U32(1) + Floats({1, 1})), 0, 0},
        // A set given again is read over the first.
        {Chunk("UV1L", U32(1) + Floats({1, 1})) + Chunk("UV0L", U32(1) + Floats({3, 3})), 2, 4},
    };
    // The escapes in the tags end where they should because L is not a hexadecimal digit; a letter
    // from A to F in that place would become part of the number.
    for (const Case& c : cases) {
        context.segments.clear();
        ASSERT_NE(Load(Mesh(Model("a", "", Geometry(Segment(pos + c.chunks))))), nullptr) << messages;
        const TestSegment& s = OnlySegment();
        // Bits 8 to 11 of the format hold the number of UV sets. The shift binds tighter than the
        // mask, so no brackets are needed.
        EXPECT_EQ(int(s.data.vertices.format >> 8 & 0xF), c.sets);
        EXPECT_EQ(s.data.vertices.vertexSize, 3 + c.extraSize);
        for (int set = 0; set < 8; ++set)
            EXPECT_EQ(s.data.vertices.streams[KEDO_STREAM_UV0 + set].data != nullptr, set < c.sets) << set;
    }
    // "UV2L" alone: sets 0 and 1 are zeros.
    context.segments.clear();
    ASSERT_NE(Load(Mesh(Model("a", "", Geometry(Segment(pos + cases[0].chunks))))), nullptr);
    EXPECT_FLOAT_EQ(OnlySegment().Float(KEDO_STREAM_UV0, 0), 0.0f);
    EXPECT_FLOAT_EQ(OnlySegment().Float(KEDO_STREAM_UV0 + 1, 1), 0.0f);
    EXPECT_FLOAT_EQ(OnlySegment().Float(KEDO_STREAM_UV0 + 2, 0), 0.5f);
}

TEST_F(MSHTest, TexturedSegmentWithoutUVsGetsOneZeroSet) {
    // The surface is a local, so it is gone before TearDown runs. The tree whose material was made
    // with it has to be released at the end of the test body, and root set to null so that it is
    // not released twice.
    KedoSurface surface("x.gct");
    context.textured = true;
    context.surface = &surface;
    const std::string file = Mesh(Chunk("MATL", U32(1) + Chunk("MATD", Chunk("TEXD", Text("x.gct")))) +
                                  Model("a", "", Geometry(Segment(Chunk("MATI", U32(0)) + Triangle()))));
    ASSERT_NE(Load(file), nullptr);
    const TestSegment& s = OnlySegment();
    // The material has a texture and the segment has no UVs, so one set of zeros is added: 3 + 2 =
    // 5 units for each vertex. Index 5 is the last float of the third vertex, which shows that the
    // zeros cover the whole stream.
    EXPECT_EQ(s.data.vertices.format, KEDO_FORMAT_TEX1);
    EXPECT_EQ(s.data.vertices.vertexSize, 5);
    EXPECT_FLOAT_EQ(s.Float(KEDO_STREAM_UV0, 5), 0.0f);
    root->Release();
    root = nullptr;
}

TEST_F(MSHTest, SegmentWithoutVerticesIsDropped) {
    // An index count of zero without positions is not an error. The segment is left out, but the
    // model still gets its geometry, so code that walks a geometry has to cope with one that has
    // no segments.
    ASSERT_NE(Load(Mesh(Model("a", "", Geometry(Segment(Chunk("MATI", U32(0)) + Chunk("NDXL", U32(0))))))),
              nullptr);
    EXPECT_TRUE(context.segments.empty());
    EXPECT_NE(root->GetChild()->GetGeometry(), nullptr);
}

TEST_F(MSHTest, ModelFlagBitZeroMarksTheSegments) {
    // The values 2 and 3 show that bit 0 alone decides and that bit 1 has no effect on this
    // segment flag.
    for (uint32_t flags : {0u, 1u, 2u, 3u}) {
        context.segments.clear();
        const std::string file =
            Mesh(Chunk("MODL", Name("a") + Chunk("FLGS", U32(flags)) + Geometry(Segment(Triangle()))));
        ASSERT_NE(Load(file), nullptr);
        EXPECT_EQ(OnlySegment().GetFlags() & KedoSegment::kFlagModel,
                  (flags & 1) ? KedoSegment::kFlagModel : 0);
    }
}

TEST_F(MSHTest, SecondLayoutKeepsCountsAndMakesNoDefaults) {
    KedoSurface surface("x.gct");
    context.textured = true;
    context.surface = &surface;
    // Streams in this layout may have fewer entries than there are positions: two normals and one
    // colour for three vertices. "NDXL" and "SHDW" announce nine entries but carry none, which
    // would be malformed if they were read, so a successful load proves that this layout skips
    // them.
    const std::string seg =
        Chunk("MATI", U32(0)) + Chunk("POSL", U32(3) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})) +
        Chunk("NRML", U32(2) + Floats({0, 1, 0, 0, 1, 0})) + Chunk("CLRL", U32(1) + Words({0xFF102030u})) +
        Chunk("VLTB", U32(0xFF000000u)) + Chunk("CLRB", U32(0)) + Chunk("NDXL", U32(9)) +
        Chunk("SHDW", U32(9)) + Chunk("UV1L", U32(3) + Floats({1, 1, 2, 2, 3, 3})) +
        Chunk("NDXT", U32(1) + Halves({0, 1, 2}));
    const std::string file = Mesh(Chunk("MATL", U32(1) + Chunk("MATD", Chunk("TEXD", Text("x.gct")))) +
                                  Model("a", "", Geometry(Chunk("GSEG", seg) + Chunk("GSEG", Triangle()))));
    ASSERT_NE(Load(file), nullptr) << messages;
    const TestSegment& s = OnlySegment(); // the second has no "NDXT": no segment
    const KedoVertexRecord& v = s.data.vertices;
    EXPECT_EQ(s.data.primitive, KEDO_PRIM_GSEG_LIST);
    EXPECT_EQ(v.streams[KEDO_STREAM_NORMAL].count, 2);
    EXPECT_EQ(v.streams[KEDO_STREAM_DIFFUSE].count, 1);
    // The colour is unchanged although the "VLTB" chunk is black. If lighting were applied here,
    // red, green and blue would all be 0.
    EXPECT_EQ(std::bit_cast<uint32_t>(s.Color(0)),
              std::bit_cast<uint32_t>(KedoColor(0x10, 0x20, 0x30, 0xFF)));
    EXPECT_EQ(v.streams[KEDO_STREAM_UV0].data, nullptr); // the set below is not filled in
    EXPECT_EQ(v.streams[KEDO_STREAM_UV0 + 1].count, 3);
    // The format still counts up to the highest set, so it says 2 while set 0 has no data. The
    // size counts only the set that is present, 3 + 3 + 1 + 2 = 9. Code that reads such a record
    // has to test the stream pointer and not trust the count.
    EXPECT_EQ(int(v.format >> 8 & 0xF), 2);
    EXPECT_EQ(v.vertexSize, 3 + 3 + 1 + 2);
    EXPECT_EQ(context.materials.size(), 1u); // lighting chunks are not read
    // As above, the tree must go before the local surface does.
    root->Release();
    root = nullptr;
}

TEST_F(MSHTest, SecondLayoutStripsArePrimitiveNine) {
    // A strip is enough to make a segment in this layout, just as "NDXT" is, and the indices carry
    // the same marker bit as in the first layout.
    const std::string seg = Chunk("POSL", U32(3) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})) +
                            Chunk("STRP", U32(3) + Halves({0x8000, 0x8001, 2}));
    ASSERT_NE(Load(Mesh(Model("a", "", Geometry(Chunk("GSEG", seg))))), nullptr);
    EXPECT_EQ(OnlySegment().data.primitive, KEDO_PRIM_GSEG_STRIP);
}

// ---- Models and geometries --------------------------------------------------------------------

TEST_F(MSHTest, ParentsNestModelsAndMissingParentsDropThem) {
    // A parent can be given by "PRNT" or by "PARN", and "Wheel" finds "wheel" because names are
    // compared by their lower-cased CRC. Dropping a model takes its descendants with it: "child"
    // names "lost", which never entered the tree, so the lookup fails for it too. The load as a
    // whole still succeeds, with a message for the dropped model.
    const std::string file = Mesh(Model("body", "", "") + Model("wheel", "body", "") +
                                  Chunk("MODL", Name("nut") + Chunk("PARN", Name("Wheel"))) +
                                  Model("lost", "nowhere", "") + Model("child", "lost", ""));
    ASSERT_NE(Load(file), nullptr);
    EXPECT_NE(messages.find("\"lost\" dropped"), std::string::npos) << messages;
    ASSERT_EQ(ChildCount(root), 1);
    const KedoObject* wheel = FindNamed(root, "wheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->GetParent(), FindNamed(root, "body"));
    EXPECT_EQ(FindNamed(root, "nut")->GetParent(), wheel);
    EXPECT_EQ(FindNamed(root, "lost"), nullptr);
    EXPECT_EQ(FindNamed(root, "child"), nullptr);
}

// A model without a parent looks up name 0: the root while the file is read, but an earlier model
// without a name comes before the root in the walk and takes it.
TEST_F(MSHTest, ModelWithoutParentHangsUnderTheFirstNodeWithoutAName) {
    ASSERT_NE(Load(Mesh(Model("first", "", "") + Model("second", "", ""))), nullptr);
    EXPECT_EQ(ChildCount(root), 2);
    EXPECT_EQ(FindNamed(root, "second")->GetParent(), root);

    // The chain is root, unnamed model, "second", "third". Here "second" gives no parent yet does
    // not become a child of the root, so the root has one child.
    ASSERT_NE(Load(Mesh(Model("", "", "") + Model("second", "", "") + Model("third", "second", ""))),
              nullptr);
    ASSERT_EQ(ChildCount(root), 1);
    const KedoObject* unnamed = root->GetChild();
    EXPECT_EQ(FindNamed(root, "second")->GetParent(), unnamed);
    EXPECT_EQ(FindNamed(root, "third")->GetParent(), FindNamed(root, "second"));
}

// The mesh's name comes first in the file, but the root cannot be found by it while models are
// being attached. Model "b" is therefore dropped and only "a" remains. A root that took its name
// earlier would change which models are kept.
TEST_F(MSHTest, ModelsCannotNameTheMeshAsTheirParent) {
    ASSERT_NE(Load(Mesh(Chunk("SINF", Name("tank")) + Model("a", "", "") + Model("b", "tank", ""))), nullptr);
    EXPECT_EQ(ChildCount(root), 1);
}

// The type in the file decides both the type that is requested and whether the result is wrapped
// in a constraint geometry. Types 1 and 3 are wrapped, type 3 even when the model has no geometry
// chunk. Type 2 needs cloth data to stay type 2 and is otherwise requested as type 4.
TEST_F(MSHTest, GeometryRequestsByModelType) {
    struct Case {
        uint32_t type;
        std::string geom;
        uint32_t requested; // type of the last request
        bool constraint;
    } cases[] = {
        {0, Geometry(Segment(Triangle())), 0, false},
        {4, Geometry(Segment(Triangle())), 4, false},
        {7, Geometry(Segment(Triangle())), 7, false},
        {1, Geometry(Chunk("ENVL", U32(2) + Words({2, 3})) + Segment(Triangle())), 1, true}, // a skin
        {2, Geometry(Segment(Triangle())), 4, false}, // cloth without cloth data: static
        {3, Geometry(Segment(Triangle())), 3, true},
        {3, "", 3, true},
    };
    for (const Case& c : cases) {
        context.geometries.clear();
        // A skin's envelopes name bones 2 and 3 of the tree (the mesh's root is 0, the skin 1).
        const std::string bones =
            c.type == 1 ? Model("b", "", Chunk("MTYP", U32(3))) + Model("c", "", Chunk("MTYP", U32(3))) : "";
        const std::string file = Mesh(Chunk("MODL", Chunk("MTYP", U32(c.type)) + Name("a") + c.geom) + bones);
        ASSERT_NE(Load(file), nullptr) << messages;
        ASSERT_FALSE(context.geometries.empty());
        // The request for model "a" is the first one, since the bones stand after it in the file.
        EXPECT_EQ(context.geometries.front().data.type, c.requested) << c.type;
        KedoGeometry* g = root->GetChild()->GetGeometry();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(KedoCast<KedoTransformContraintGeometry>(g) != nullptr, c.constraint) << c.type;
        if (c.type == 1) {
            EXPECT_EQ(context.geometries.front().envelopes, (std::vector<uint32_t>{2, 3}));
        }
        // The model without a geometry chunk has a wrapper with no segment to look at, so it is
        // left out of this check.
        if (c.constraint && !c.geom.empty()) {
            auto* inner = static_cast<KedoTransformContraintGeometry*>(g)->GetInnerGeometry();
            ASSERT_NE(inner, nullptr);
            // The segments are not cleared in this loop and pile up over the cases. The last one
            // belongs to the current file, because the bones bring no segments of their own.
            EXPECT_EQ(inner->GetSegments()->GetFirst()->GetValue(), context.segments.back());
        }
    }
}

TEST_F(MSHTest, GeometryBoxBecomesTheSphereOfGeometryAndSegments) {
    // The stored radius is 0 and is not used. The sphere's radius is the length of the three
    // sizes, the square root of 3 x 3 + 4 x 4 + 0 = 5, which reaches the corner of the box.
    const std::string file =
        Mesh(Model("part", "",
                   Geometry(Chunk("BBOX", Floats({0, 0, 0, 1, 1, 2, 3, 3, 4, 0, 0})) + Segment(Triangle()))));
    ASSERT_NE(Load(file), nullptr);
    const KedoGeometry* g = root->GetChild()->GetGeometry();
    EXPECT_FLOAT_EQ(g->GetSphere().position.z, 3.0f);
    EXPECT_FLOAT_EQ(g->GetSphere().radius, 5.0f);
    // The sphere is already valid after loading, so it will not be computed again from the
    // vertices and replace the one from the file.
    EXPECT_FALSE(g->SphereDirty());
    EXPECT_FLOAT_EQ(OnlySegment().sphere.radius, 5.0f);
    EXPECT_EQ(g->GetNameCRC(), CalcLowerCRC("part", 0));
}

TEST_F(MSHTest, ClothDataReachesTheGeometryRequest) {
    // The order is fixed and each part starts with its count: particles, fixed particles,
    // triangles, render indices, UVs, half-edges, bend edges and volumes. A volume is two words,
    // three floats and a 4 x 4 matrix. The render indices run backwards, 2, 1, 0, so they cannot
    // be mistaken for the triangle's 0, 1, 2.
    const std::string cloth = U32(3) + Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}) + U32(1) + Words({0}) + U32(1) +
                              Words({0, 1, 2}) + U32(3) + Words({2, 1, 0}) + U32(3) +
                              Floats({0, 0, 1, 0, 0, 1}) + U32(2) + Halves({0, 1, 1, 1, 0, 0}) + U32(1) +
                              Halves({0, 2}) + U32(1) + Words({0, 0}) + Floats({0.5f, 0.25f, 0}) +
                              Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1});
    const std::string file = Mesh(Chunk("MODL", Chunk("MTYP", U32(2)) + Name("flag") +
                                                    Geometry(Segment(Triangle()) + Chunk("CLTH", cloth))));
    ASSERT_NE(Load(file), nullptr) << messages;
    const GeometryRequest& r = context.geometries.back();
    EXPECT_EQ(r.data.type, 2u);
    ASSERT_TRUE(r.hasCloth);
    EXPECT_EQ(r.cloth.particleCount, 3);
    EXPECT_EQ(r.cloth.fixedCount, 1);
    EXPECT_EQ(r.cloth.triangleCount, 1);
    EXPECT_EQ(r.cloth.renderIndexCount, 3);
    EXPECT_EQ(r.cloth.edgeCount, 2);
    EXPECT_EQ(r.cloth.bendEdgeCount, 1);
    EXPECT_EQ(r.cloth.volumeCount, 1);
    EXPECT_EQ(r.clothRender, (std::vector<int>{2, 1, 0}));
    EXPECT_FLOAT_EQ(r.clothPositions[3], 1.0f);
    // Half-edges are three 16-bit fields each: particle, next, twin.
    EXPECT_EQ(r.clothEdges, (std::vector<uint16_t>{0, 1, 1, 1, 0, 0}));
    // Element 13 is the second one in the matrix's fourth row, which holds the translation (4, 5,
    // 6).
    EXPECT_FLOAT_EQ(r.clothVolumeMatrix[13], 5.0f);
}

// ---- Lights -----------------------------------------------------------------------------------

TEST_F(MSHTest, LightsHangUnderTheRootWithTheirDescriptors) {
    // The length of "DATA" depends on the kind of light: nine floats for a point light, fourteen
    // for a spot and seven for a directional one. The colour comes first, then a position or a
    // direction. A spot also has a target, here (0, 5, 10), and its range and two angles at the
    // end.
    const std::string file =
        Mesh(Model("a", "", "") +
             Chunk("LGTP", Name("lamp") + Chunk("DATA", Floats({1, 0.5f, 0.25f, 1, 1, 2, 3, 0, 3}))) +
             Chunk("LGTS", Chunk("DATA", Floats({1, 1, 1, 1, 0, 5, 0, 0, 5, 10, 0, 2, 0.3f, 0.6f}))) +
             Chunk("LGTI", Chunk("DATA", Floats({0.5f, 0.5f, 0.5f, 1, 0, -1, 0}))) +
             Chunk("LGTP", Chunk("DATA", Floats({1, 1, 1, 1}))));
    ASSERT_NE(Load(file), nullptr);
    ASSERT_EQ(ChildCount(root), 4); // the last light's data has the wrong size
    // Lights are attached in file order after the model, so walking the siblings gives point, spot
    // and directional. The casts are unchecked and rely on this order.
    const auto* point = static_cast<const KedoLight*>(root->GetChild()->GetSibling());
    // The file calls it "lamp", but the light gets the fixed name "light", so a light cannot be
    // looked up by its name in the file.
    EXPECT_EQ(point->GetNameCRC(), CalcLowerCRC("light", 0));
    const KedoLightDescriptor& p = point->GetDescriptor();
    EXPECT_EQ(p.type, uint32_t(KEDO_LIGHT_POINT));
    EXPECT_FLOAT_EQ(p.range, 3.0f);
    // A point light has no angles in the file; the expected value is half of pi.
    EXPECT_FLOAT_EQ(p.firstAngle, 1.5707964f);
    EXPECT_FLOAT_EQ(p.color[1], 0.5f);
    EXPECT_FLOAT_EQ(p.secondColor[2], 0.25f);
    EXPECT_FLOAT_EQ(p.constantAttenuation, 1.0f);
    EXPECT_FLOAT_EQ(p.quadraticAttenuation, 1.0f);
    EXPECT_FLOAT_EQ(point->GetPosition().z, 3.0f);

    const auto* spot = static_cast<const KedoLight*>(point->GetSibling());
    const KedoLightDescriptor& s = spot->GetDescriptor();
    EXPECT_EQ(s.type, uint32_t(KEDO_LIGHT_SPOT));
    EXPECT_FLOAT_EQ(s.range, 2.0f);
    EXPECT_FLOAT_EQ(s.secondAngle, 0.6f);
    // Both attenuation values fit 9 divided by the square of the range: 9 / 9 = 1 for the point
    // light with range 3 and 9 / 4 = 2.25 for this one with range 2.
    EXPECT_FLOAT_EQ(s.quadraticAttenuation, 2.25f);
    // Looking from (0, 5, 0) along +z: the light's front (third row) is +z.
    const KedoMatrix m = spot->GetObjectMatrix();
    EXPECT_NEAR(m.front.z, 1.0f, 1e-5f);
    EXPECT_NEAR(m.up.y, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m.position.y, 5.0f);

    const auto* sun = static_cast<const KedoLight*>(spot->GetSibling());
    EXPECT_EQ(sun->GetDescriptor().type, uint32_t(KEDO_LIGHT_DIRECTIONAL));
    EXPECT_FLOAT_EQ(sun->GetDescriptor().range, 1e10f);
    EXPECT_FLOAT_EQ(sun->GetDescriptor().quadraticAttenuation, 0.0f);
    // The direction points straight down, parallel to the y axis. A rotation built from a front
    // vector and a y up vector has no unique side vector in that case, so this also covers the
    // special case.
    EXPECT_NEAR(sun->GetObjectMatrix().front.y, -1.0f, 1e-5f);
}

// ---- Names ------------------------------------------------------------------------------------

TEST_F(MSHTest, NamesUpTo255CharactersAreAccepted) {
    // With its ending 0 this name fills 256 bytes. One more character is too long, which the table
    // of rejected files checks from the other side.
    const std::string longest(255, 'n');
    ASSERT_NE(Load(Mesh(Model(longest, "", ""))), nullptr) << messages;
    EXPECT_EQ(root->GetChild()->GetNameCRC(), CalcLowerCRC(longest.c_str(), 0));
    // A body without its ending 0 is its own text.
    ASSERT_NE(Load(Mesh(Chunk("MODL", Chunk("NAME", "Bare")))), nullptr);
    EXPECT_EQ(root->GetChild()->GetNameCRC(), CalcLowerCRC("bare", 0));
}

// ---- Rejected files ---------------------------------------------------------------------------

struct BadCase {
    const char* what;
    std::string file;
    const char* chunk; // named in the message
};

// Wraps the contents of a segment in a complete mesh with one model, so that the segment is the
// only thing that can be wrong with the file.
std::string Model1(const std::string& seg) {
    return Mesh(Model("a", "", Geometry(Segment(seg))));
}
// Makes a valid position chunk with n vertices of three floats, counting up from 0. Most segment
// cases start with it, because the other arrays are checked against its vertex count.
std::string Pos(int n) {
    std::string s = U32(uint32_t(n));
    for (int i = 0; i < 3 * n; ++i) s += F32(float(i));
    return Chunk("POSL", s);
}

std::vector<BadCase> BadCases() {
    // The smallest cloth that is accepted, 56 bytes, which the cloth cases below cut and patch by
    // offset. The render index is at bytes 28 to 31, the UV count at 32, the half-edge count at
    // 44, the bend edge count at 48 and the volume count at 52. Changing a field here moves these
    // offsets, and the cases would then be rejected for another reason or not at all.
    std::string cloth = U32(1) + Floats({0, 0, 0}) + U32(0) + U32(0) + U32(1) + Words({0}) + U32(1) +
                        Floats({0, 0}) + U32(0) + U32(0) + U32(0);
    // A bad array is reported under its own tag, but an index that does not fit the vertices under
    // the enclosing "SEGM" or "GSEG". Limits are tested at the first value outside: with three
    // vertices index 3 is refused, and in a strip 0x8003 is too, since it means vertex 3. The
    // count 0x40000000 stands for triangles of six bytes, and that product does not fit in 32
    // bits.
    return {
        {"top chunk past the end", Chunk("HEDR", "").substr(0, 4) + U32(100), "HEDR"},
        {"child past its container", Header(Mesh(std::string("MODL") + U32(64))), "MODL"},
        {"not a mesh", Chunk("RIFF", U32(0)), "RIFF"},
        {"short field", Mesh(Chunk("MODL", Chunk("MTYP", U16(1)))), "MTYP"},
        {"short placement", Mesh(Chunk("MODL", Chunk("TRAN", Floats({1, 1, 1})))), "TRAN"},
        {"vertex count 0", Model1(Chunk("POSL", U32(0) + Floats({0, 0, 0}))), "POSL"},
        {"13-byte vertices", Model1(Chunk("POSL", U32(1) + std::string(13, '\0'))), "POSL"},
        {"positions twice", Model1(Pos(3) + Pos(3)), "POSL"},
        {"normals before positions", Model1(Chunk("NRML", U32(1) + Floats({0, 1, 0})) + Pos(1)), "NRML"},
        {"colour before the vertices", Model1(Chunk("CLRB", U32(0)) + Pos(1)), "CLRB"},
        {"empty UV set before the vertices", Model1(Chunk("UV0L", U32(0)) + Pos(1)), "UV0L"},
        {"more normals than vertices", Model1(Pos(1) + Chunk("NRML", U32(2) + Floats({0, 1, 0, 0, 1, 0}))),
         "NRML"},
        {"more weights than vertices", Model1(Pos(1) + Chunk("WGHT", U32(2) + std::string(64, '\0'))),
         "WGHT"},
        {"bone index above 255", Model1(Pos(1) + Chunk("WGHT", U32(1) + Words({256, 0, 0, 0, 0, 0, 0, 0}))),
         "WGHT"},
        {"more colours than vertices", Model1(Pos(1) + Chunk("CLRL", U32(2) + Words({0, 0}))), "CLRL"},
        {"more lit colours than vertices", Model1(Pos(1) + Chunk("VLTL", U32(2) + Words({0, 0}))), "VLTL"},
        {"more UVs than vertices", Model1(Pos(1) + Chunk("UV3L", U32(2) + Floats({0, 0, 0, 0}))), "UV3L"},
        {"count past the body", Model1(Pos(2) + Chunk("NRML", U32(2) + Floats({0, 1, 0}))), "NRML"},
        {"triangle index past the vertices", Model1(Pos(3) + Chunk("NDXL", U32(1) + Halves({0, 1, 3}))),
         "SEGM"},
        {"strip index past the vertices",
         Model1(Pos(3) + Chunk("STRP", U32(3) + Halves({0x8000, 0x8003, 1}))), "SEGM"},
        {"marker bit in a triangle list", Model1(Pos(3) + Chunk("NDXL", U32(1) + Halves({0x8000, 1, 2}))),
         "SEGM"},
        {"shadow quad past the vertices",
         Model1(Chunk("SHDW", U32(1) + Floats({0, 0, 0}) + U32(1) + Halves({0, 0, 0, 1}))), "SEGM"},
        {"second layout count above the vertices",
         Mesh(Model("a", "",
                    Geometry(Chunk("GSEG", Pos(1) + Chunk("NRML", U32(2) + Floats({0, 1, 0, 0, 1, 0})) +
                                               Chunk("NDXT", U32(1) + Halves({0, 0, 0})))))),
         "GSEG"},
        {"second layout indices without vertices",
         Mesh(Model("a", "", Geometry(Chunk("GSEG", Chunk("NDXT", U32(1) + Halves({0, 0, 0})))))), "GSEG"},
        {"arrays past the scratch block", Model1(Pos(11000)), "POSL"},
        {"indices past the scratch block",
         Model1(Pos(3) + Chunk("NDXL", U32(0x40000000) + Halves({0, 1, 2}))), "NDXL"},
        {"257 envelopes",
         Mesh(Model("a", "", Geometry(Chunk("ENVL", U32(257) + std::string(257 * 4, '\0'))))), "ENVL"},
        {"name of 256 bytes", Mesh(Model(std::string(256, 'n'), "", "")), "NAME"},
        {"unended name of 300 bytes", Mesh(Chunk("MODL", Chunk("NAME", std::string(300, 'n')))), "NAME"},
        {"long parent name", Mesh(Model("a", std::string(400, 'p'), "")), "PRNT"},
        {"long material name", Mesh(Chunk("MATL", U32(1) + Chunk("MATD", Name(std::string(256, 'm'))))),
         "NAME"},
        {"long texture name",
         Mesh(Chunk("MATL", U32(1) + Chunk("MATD", Chunk("TX2D", std::string(256, 't'))))), "TX2D"},
        {"segment after the cloth",
         Mesh(Model("a", "", Geometry(Segment(Triangle()) + Chunk("CLTH", cloth) + Segment(Triangle())))),
         "SEGM"},
        {"cloth render index past the particles",
         Mesh(Model("a", "", Geometry(Chunk("CLTH", cloth.substr(0, 28) + Words({5}) + cloth.substr(32))))),
         "CLTH"},
        {"cloth UVs not one per render index",
         Mesh(Model("a", "",
                    Geometry(Chunk("CLTH", cloth.substr(0, 32) + U32(0) + U32(0) + U32(0) + U32(0))))),
         "CLTH"},
        {"cloth half-edge past the edges",
         Mesh(Model(
             "a", "",
             Geometry(Chunk("CLTH", cloth.substr(0, 44) + U32(1) + Halves({0, 1, 0}) + U32(0) + U32(0))))),
         "CLTH"},
        {"cloth volumes past the body",
         Mesh(Model("a", "", Geometry(Chunk("CLTH", cloth.substr(0, 52) + U32(2))))), "CLTH"},
    };
}

// Null alone would prove little, as a sound file without models gives null too. The message is
// what shows that the file was rejected, and for the expected reason. The closing quote is part of
// the search text, so the tag has to match completely.
TEST_F(MSHTest, MalformedFilesAreRejectedNamingFileAndChunk) {
    for (const BadCase& c : BadCases()) {
        EXPECT_EQ(Load(c.file), nullptr) << c.what;
        EXPECT_NE(messages.find("Mesh test.msh: chunk \"" + std::string(c.chunk) + "\""), std::string::npos)
            << c.what << ": " << messages;
    }
}

// ---- Registry ---------------------------------------------------------------------------------

TEST(MeshLoaderTest, RegistryMapsTheMeshExtensionToTheReader) {
    KedoStartup::InitEngine();
    const KEDOMESH_DRIVER* driver = InternalMeshLoader::MeshLoader().FindLoaderFor("units/Tank.MSH");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->Save("x.msh", nullptr), false);
    EXPECT_EQ(InternalMeshLoader::MeshLoader().FindLoaderFor("a.gct"), nullptr);
}

} // namespace
