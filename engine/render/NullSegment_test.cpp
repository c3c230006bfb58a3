#include "engine/render/NullSegment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "engine/core/KedoStartup.h"
#include "engine/render/NullVideo.h"
#include "engine/render/T4ObjectContext.h"
#include "engine/scene/cloth/ClothFakes_test.h"
#include "engine/scene/cloth/KedoClothGeometry.h"
#include "engine/scene/cloth/KedoClothPhysics.h"
#include "engine/scene/objects/SceneFakes_test.h"

namespace {

class NullSegmentTest : public testing::Test {
protected:
    void SetUp() override { KedoStartup::InitEngine(); }
    NullVideo video;
};

// Three vertices, positions four words apart, one UV set, no normals, a triangle list.
struct Source {
    float positions[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
    float uvs[6] = {0, 0, 1, 0, 0, 1};
    uint16_t indices[3] = {0, 1, 2};

    KedoSegmenData Data(KedoMaterial* material) {
        KedoSegmenData d = {};
        d.material = material;
        d.primitive = KEDO_PRIM_TRIANGLE_LIST;
        d.vertexCount = 3;
        d.indexCount = 3;
        d.indices = indices;
        d.vertices.vertexSize = 4 + 2;
        d.vertices.format = KEDO_FORMAT_TEX1;
        d.vertices.streams[KEDO_STREAM_POSITION] = {positions, 4, 4, 3};
        d.vertices.streams[KEDO_STREAM_UV0] = {uvs, 2, 2, 3};
        return d;
    }
};

const float* Stream(KedoSegment& s, int stream) {
    return static_cast<const float*>(s.AppLock()->streams[stream].data);
}

// Points with positions (3 floats each) numbered from `first`: large counts make copies big
// enough for the device to keep their block when the segment goes.
KedoSegment* Points(NullVideo& video, int count, float first) {
    std::vector<float> positions(size_t(count) * 3);
    for (size_t i = 0; i < positions.size(); ++i) positions[i] = first + float(i);
    KedoSegmenData d = {};
    d.primitive = 1;
    d.vertexCount = count;
    d.vertices.vertexSize = 3;
    d.vertices.streams[KEDO_STREAM_POSITION] = {positions.data(), 3, 3, count};
    return video.CreateSegment(d);
}

// Whether the segment's positions are first, first + 1, ... throughout.
bool HoldsPoints(KedoSegment& s, int count, float first) {
    const float* p = Stream(s, KEDO_STREAM_POSITION);
    for (size_t i = 0; i < size_t(count) * 3; ++i)
        if (p[i] != first + float(i)) return false;
    return true;
}

// The reader's requests on the null device, with the scene library's cloth for cloth models.
class ClothOnNullContext : public T4ObjectContext {
public:
    explicit ClothOnNullContext(KedoVideo* video) : T4ObjectContext(video, nullptr) {}
    KedoGeometry* GetGeometry(const KedoGeometryData& data) const override {
        if (data.type == KEDO_MODEL_CLOTH) return new (false) KedoClothGeometry(data);
        return T4ObjectContext::GetGeometry(data);
    }
};

} // namespace

TEST_F(NullSegmentTest, TheProceduralFormCopiesTheSegmentWithNormals) {
    Source src;
    clothtest::PlainMaterial* material = new (false) clothtest::PlainMaterial();
    auto* segment = static_cast<NullSegment*>(video.CreateSegment(src.Data(material)));
    segment->SetFlags(uint8_t(segment->GetFlags() | KedoSegment::kFlagModel));
    const int references = material->GetRefCount();

    auto* procedural = static_cast<NullSegment*>(segment->CreateProceduralSegment());
    ASSERT_NE(procedural, nullptr);
    EXPECT_FALSE(segment->IsProcedural());
    EXPECT_TRUE(procedural->IsProcedural());
    EXPECT_EQ(procedural->GetMaterial(), material);
    EXPECT_EQ(material->GetRefCount(), references + 1);
    EXPECT_EQ(procedural->GetFlags(), segment->GetFlags());
    EXPECT_EQ(procedural->GetPrimitive(), KEDO_PRIM_TRIANGLE_LIST);
    EXPECT_EQ(procedural->GetVertexCount(), 3);
    EXPECT_EQ(procedural->GetFaceCount(), 1);
    ASSERT_EQ(procedural->GetIndexCount(), 3);
    EXPECT_EQ(procedural->GetIndices()[2], 2);
    const KedoVertexRecord* r = procedural->AppLock();
    EXPECT_EQ(r->format, uint32_t(KEDO_FORMAT_TEX1 | KEDO_FORMAT_NORMAL));
    EXPECT_EQ(r->vertexSize, 4 + 2 + 3);
    const KedoStridedArray& normals = r->streams[KEDO_STREAM_NORMAL];
    ASSERT_NE(normals.data, nullptr);
    EXPECT_EQ(normals.components, 3);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(static_cast<const float*>(normals.data)[i], 0.0f) << i;
    EXPECT_EQ(Stream(*procedural, KEDO_STREAM_POSITION)[4], 1.0f);
    EXPECT_EQ(Stream(*procedural, KEDO_STREAM_UV0)[5], 1.0f);
    // Its data is its own.
    EXPECT_NE(Stream(*procedural, KEDO_STREAM_POSITION), Stream(*segment, KEDO_STREAM_POSITION));

    procedural->Release();
    segment->Release();
    EXPECT_EQ(material->GetRefCount(), references - 1);
    material->Release();
}

TEST_F(NullSegmentTest, ProceduralUpdatesTakePositionsAndNormalsThroughTheIndices) {
    Source src;
    KedoSegment* segment = video.CreateSegment(src.Data(nullptr));
    KedoSegment* procedural = segment->CreateProceduralSegment();
    // Four particles as the cloth keeps them: four floats each.
    float particles[16] = {10, 11, 12, 1, 20, 21, 22, 1, 30, 31, 32, 1, 40, 41, 42, 1};
    float normals[16] = {0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, 0, -1, 0, 1};
    KedoVertexRecord record{};
    record.streams[KEDO_STREAM_POSITION] = {particles, 4, 3, 4};
    record.streams[KEDO_STREAM_NORMAL] = {normals, 4, 3, 4};
    // Vertex 0 shows particle 3, vertex 1 an index outside the particles (left as it was), vertex 2
    // particle 0; the fourth index has no vertex.
    const int indices[4] = {3, 9, 0, 1};
    procedural->UpdateProceduralVertexData(nullptr, record, indices, 4, nullptr, 0);
    const float* p = Stream(*procedural, KEDO_STREAM_POSITION);
    const float* n = Stream(*procedural, KEDO_STREAM_NORMAL);
    const float expectP[12] = {40, 41, 42, 1, 1, 0, 0, 1, 10, 11, 12, 1};
    const float expectN[9] = {0, -1, 0, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(p[i], expectP[i]) << i;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(n[i], expectN[i]) << i;
    procedural->Release();
    segment->Release();
}

TEST_F(NullSegmentTest, ALargeCopyIsKeptForTheNextSegmentButNeverShared) {
    // Bigger than anything else here makes, so its block becomes the kept one.
    constexpr int kBig = 200000, kSmaller = 100000;
    KedoSegment* first = Points(video, kBig, 1.0f);
    const float* firstBlock = Stream(*first, KEDO_STREAM_POSITION);
    first->Release();
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(__asan_address_is_poisoned(firstBlock)) << "a kept block reads as live";
#endif

    // The next large segment that fits takes the kept block, with its own data in it.
    KedoSegment* second = Points(video, kSmaller, 5.0f);
    EXPECT_EQ(Stream(*second, KEDO_STREAM_POSITION), firstBlock);
    EXPECT_TRUE(HoldsPoints(*second, kSmaller, 5.0f));
#if defined(__SANITIZE_ADDRESS__)
    // Past its copies the block stays closed.
    EXPECT_TRUE(__asan_address_is_poisoned(firstBlock + size_t(kSmaller) * 3));
#endif

    // While it is taken, another segment gets a block of its own, and one too large for the kept
    // block too.
    KedoSegment* third = Points(video, kSmaller, 7.0f);
    KedoSegment* larger = Points(video, 2 * kBig, 9.0f);
    EXPECT_NE(Stream(*third, KEDO_STREAM_POSITION), firstBlock);
    EXPECT_NE(Stream(*larger, KEDO_STREAM_POSITION), firstBlock);
    EXPECT_TRUE(HoldsPoints(*second, kSmaller, 5.0f));
    EXPECT_TRUE(HoldsPoints(*third, kSmaller, 7.0f));
    EXPECT_TRUE(HoldsPoints(*larger, 2 * kBig, 9.0f));
    second->Release();
    third->Release();
    larger->Release();

    // Small segments never take it.
    KedoSegment* small = Points(video, 10, 3.0f);
    EXPECT_NE(Stream(*small, KEDO_STREAM_POSITION), firstBlock);
    EXPECT_TRUE(HoldsPoints(*small, 10, 3.0f));
    small->Release();
}

TEST_F(NullSegmentTest, AStaticSegmentStopsOnAProceduralUpdate) {
    Source src;
    KedoSegment* segment = video.CreateSegment(src.Data(nullptr));
    const int indices[1] = {0};
    KedoVertexRecord record{};
    EXPECT_DEATH(segment->UpdateProceduralVertexData(nullptr, record, indices, 1, nullptr, 0),
                 "NullSegment::UpdateProceduralVertexData");
    segment->Release();
}

TEST_F(NullSegmentTest, ClothLoadedOnTheNullDeviceRunsAndDraws) {
    using namespace mshtest;
    clothtest::ClothSheet sheet = clothtest::MakeSheet(4, 4, 0.25f);
    sheet.fixed = {0, 3};
    // Segment vertices in the sheet's render order, so the rest shape is what the file shows.
    std::string positions = U32(16);
    for (float v : sheet.positions) positions += F32(v);
    std::string triangles = U32(uint32_t(sheet.triangles.size() / 3));
    for (int v : sheet.triangles) triangles += U16(uint16_t(v));
    const std::string file =
        Mesh(Chunk("MODL", Chunk("MTYP", U32(KEDO_MODEL_CLOTH)) + Name("flag") +
                               Geometry(Segment(Chunk("POSL", positions) + Chunk("NDXL", triangles)) +
                                        clothtest::ClothChunk(sheet))));
    ClothOnNullContext context(&video);
    std::string messages;
    KedoObject* root = LoadBytes(file, &context, &messages);
    ASSERT_NE(root, nullptr) << messages;
    KedoObject* copy = root->Duplicate(false);
    auto* cloth = KedoCast<KedoClothGeometry>(copy->GetChild()->GetGeometry());
    ASSERT_NE(cloth, nullptr);
    ASSERT_EQ(cloth->GetSegments()->GetCount(), 1);
    auto* segment = static_cast<NullSegment*>(cloth->GetSegments()->GetFirst()->GetValue());
    EXPECT_TRUE(segment->IsProcedural());

    FakeCamera camera;
    for (int step = 0; step < 60; ++step) copy->RenderAll(&camera, identityMatrix, 0);
    EXPECT_EQ(camera.queued.size(), 60u);
    const float* p = Stream(*segment, KEDO_STREAM_POSITION);
    const float* n = Stream(*segment, KEDO_STREAM_NORMAL);
    for (int v = 0; v < 16; ++v) {
        const KedoVector4& particle = cloth->GetPositions()[sheet.render[size_t(v)]];
        const KedoVector4& normal = cloth->GetNormals()[sheet.render[size_t(v)]];
        EXPECT_EQ(p[3 * v + 1], particle.y) << v;
        EXPECT_EQ(n[3 * v + 2], normal.z) << v;
        EXPECT_TRUE(std::isfinite(particle.y)) << v;
    }
    EXPECT_EQ(p[1], 0.0f);           // pinned
    EXPECT_LT(p[3 * 13 + 1], -0.2f); // the far edge fell
    copy->Release();
    root->Release();
}
