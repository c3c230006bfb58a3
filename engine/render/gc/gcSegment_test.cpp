/*
 * Takes mesh segments through construction, drawing, changes and release. The fixture's Make fills
 * its own position and index vectors, builds a segment from them and hands over the reference,
 * which the test must release. Tests of the descriptor draw into a camera that just records what
 * it was given, while those of real output use the fixture's console camera and look at the draws
 * its backend recorded. The procedural form is made from an ordinary segment and is released
 * separately.
 */
#include "engine/render/gc/gcSegment.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcConsoleFixture_test.h"

namespace {

// Counts the descriptors it is asked to draw.
class DrawCountingCamera : public KedoCamera {
public:
    DrawCountingCamera() : KedoCamera(640, 480, 1.0f, 100.0f, 1.0f, 1.0f) {}
    // The first x is read out during the call because a later update or rebuild may change the
    // stream; without a position stream it is 0. The descriptor is kept by address, so last is
    // valid just as long as the segment drawn.
    void Render(const KedoRenderDescriptor& d) override {
        ++draws;
        last = &d;
        firstX = d.vertexRecord.streams[KEDO_STREAM_POSITION].data
                     ? static_cast<const float*>(d.vertexRecord.streams[KEDO_STREAM_POSITION].data)[0]
                     : 0.0f;
    }
    int draws = 0;
    const KedoRenderDescriptor* last = nullptr;
    float firstX = 0.0f;
};

class gcSegmentTest : public ConsoleTest {
protected:
    // Positions (i, 2i, 3i) of n vertices, float triples.
    gcSegment* Make(int primitive, int vertices, std::vector<uint16_t> indices = {}) {
        positions.clear();
        for (int i = 0; i < vertices; ++i)
            positions.insert(positions.end(), {float(i), float(2 * i), float(3 * i)});
        // Both vectors are overwritten by the next Make, so a segment must not depend on them
        // after construction.
        index = indices;
        KedoSegmenData data{};
        data.primitive = primitive;
        data.vertexCount = vertices;
        data.indexCount = int(index.size());
        data.indices = index.empty() ? nullptr : index.data();
        data.vertices.vertexSize = 3;
        data.vertices.streams[KEDO_STREAM_POSITION] = {positions.data(), 3, 3, vertices};
        return new (false) gcSegment(data);
    }
    std::vector<float> positions;
    std::vector<uint16_t> index;
};

TEST_F(gcSegmentTest, FacesFollowThePrimitive) {
    // Without indices the vertices are counted: 10 give 10 / 2 = 5 faces for primitive 2 and 10 -
    // 1 = 9 for primitive 3. With indices the vertex count no longer matters: primitive 5 with 10
    // indices gives 10 - 2 = 8, and primitive 4 with 6 gives 6 / 3 = 2 although there are 9
    // vertices.
    const struct {
        int primitive;
        int vertices;
        int indices;
        int faces;
    } table[] = {{1, 10, 0, 10}, {2, 10, 0, 5}, {3, 10, 0, 9}, {4, 9, 0, 3},
                 {5, 12, 10, 8}, {6, 10, 0, 8}, {8, 10, 0, 0}, {4, 9, 6, 2}};
    for (const auto& c : table) {
        // Zeros will do, since the face count depends on how many indices there are and not on
        // their values.
        std::vector<uint16_t> idx(size_t(c.indices), 0);
        gcSegment* s = Make(c.primitive, c.vertices, idx);
        EXPECT_EQ(s->GetFaceCount(), c.faces) << "primitive " << c.primitive;
        EXPECT_EQ(s->GetVertexCount(), c.vertices);
        s->Release();
    }
    gcSegment* list = Make(4, 9);
    KedoFace faces[3];
    // The first vertex is added to each index, so the second face must read 103, 104, 105.
    ASSERT_EQ(list->GetFaceTable(faces, 100), 3);
    for (int f = 0; f < 3; ++f)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(faces[f].index[k], uint32_t(100 + 3 * f + k));
    list->Release();
    gcSegment* strip = Make(5, 4);
    EXPECT_EQ(strip->GetFaceTable(faces, 0), 0) << "face tables are for triangle lists only";
    strip->Release();
}

TEST_F(gcSegmentTest, TheDescriptorIsBuiltOnTheFirstDrawOnly) {
    gcSegment* s = Make(4, 9);
    EXPECT_FALSE(s->IsBuilt());
    // The constructor has already filled the counts and the primitive, though no driver data
    // exists yet.
    EXPECT_EQ(s->GetDescriptor().vertexCount, 9);
    EXPECT_EQ(s->GetDescriptor().primitive, uint32_t(KedoRenderDescriptor::kTriangleList));
    DrawCountingCamera camera;
    KedoRenderItem item{};
    item.flags = 0x5;
    s->Render(&camera, item);
    EXPECT_TRUE(s->IsBuilt());
    const KedoRenderDescriptorCooky* cooky = s->GetDescriptor().cooky;
    EXPECT_NE(cooky, nullptr);
    s->Render(&camera, item);
    // A second build would have released this cooky and made another, so an unchanged pointer
    // stands for a single build.
    EXPECT_EQ(s->GetDescriptor().cooky, cooky) << "built once";
    EXPECT_EQ(camera.draws, 2);
    EXPECT_EQ(camera.last, &s->GetDescriptor());
    EXPECT_EQ(s->GetDescriptor().renderFlags, 0x5u);

    // Scaling afterwards makes the data again at the next draw.
    s->Scale(2.0f);
    EXPECT_FALSE(s->IsBuilt());
    s->Render(&camera, item);
    EXPECT_TRUE(s->IsBuilt());
    KedoFace faces[3];
    EXPECT_EQ(s->GetFaceTable(faces, 0), 3) << "the copies outlive the first draw";
    s->Release();
    // Checked after the release, because the rebuilt driver data is held until the segment's
    // destructor runs.
    EXPECT_EQ(gcBuffer::LiveCount(), 0) << "the driver data is given back";
}

// Under this fixture a panic arrives as a std::runtime_error, which lets the test go on after a
// fatal call.
TEST_F(gcSegmentTest, DriverLocksAndStaticUpdatesAreFatal) {
    gcSegment* s = Make(4, 3);
    EXPECT_THROW(s->DriverLock(), std::runtime_error);
    EXPECT_THROW(s->DriverUnlock(), std::runtime_error);
    KedoVertexRecord record{};
    const int indices[] = {0};
    // Caught by hand so that the message can be examined too. The null camera plays no part: the
    // procedural check comes before the data is touched.
    try {
        s->UpdateProceduralVertexData(nullptr, record, indices, 1, nullptr, 0);
        ADD_FAILURE() << "a static segment took a procedural update";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("gcSegment::UpdateProceduralVertexData"), std::string::npos);
    }
    s->Release();
}

TEST_F(gcSegmentTest, TheProceduralFormRebuildsAfterEachUpdate) {
    gcSegment* s = Make(4, 3);
    // The cast holds because gcSegment creates its procedural copy as another gcSegment.
    auto* cloth = static_cast<gcSegment*>(s->CreateProceduralSegment());
    ASSERT_NE(cloth, nullptr);
    EXPECT_TRUE(cloth->IsProcedural());
    EXPECT_NE(cloth->GetDescriptor().vertexRecord.streams[KEDO_STREAM_NORMAL].data, nullptr)
        << "the copy gets a normal stream";
    DrawCountingCamera camera;
    KedoRenderItem item{};
    cloth->Render(&camera, item);
    EXPECT_TRUE(cloth->IsBuilt());

    float moved[9] = {5, 6, 7, 8, 9, 10, 11, 12, 13};
    float normals[9] = {0, 1, 0, 0, 1, 0, 0, 1, 0};
    KedoVertexRecord record{};
    record.streams[KEDO_STREAM_POSITION] = {moved, 3, 3, 3};
    record.streams[KEDO_STREAM_NORMAL] = {normals, 3, 3, 3};
    // The indices run backwards so that a plain copy would show: vertex 0 must take (11, 12, 13),
    // where an update that ignored them would leave x at 5.
    const int indices[] = {2, 1, 0};
    cloth->UpdateProceduralVertexData(&camera, record, indices, 3, nullptr, 0);
    // The update just marks the driver data as out of date; the next Render refills the descriptor
    // and builds again.
    EXPECT_FALSE(cloth->IsBuilt());
    cloth->Render(&camera, item);
    EXPECT_TRUE(cloth->IsBuilt());
    EXPECT_FLOAT_EQ(camera.firstX, 11.0f) << "vertex 0 takes entry 2's position";
    cloth->Release();
    s->Release();
}

} // namespace

namespace {

TEST_F(gcSegmentTest, DrawsItsTrianglesThroughTheConsoleCamera) {
    gcSegment* s = Make(4, 3);
    KedoRenderItem item{};
    s->Render(camera, item);
    ASSERT_FALSE(backend.draws.empty());
    size_t vertices = 0;
    // Summed over all recorded draws, so the result does not depend on how the triangle is split
    // into calls.
    for (const auto& d : backend.draws) vertices += d.vertices.size();
    EXPECT_EQ(vertices, 3u);
    s->Release();
}

// Without drawing, a segment given to the camera directly or through the queue sets no graphics
// state and sends nothing, and the queue still empties; drawing on again, it draws.
TEST_F(gcSegmentTest, WithoutDrawingNothingReachesTheGraphicsState) {
    gcSegment* s = Make(4, 3);
    KedoRenderItem item{};
    {
        DrawingOff off;
        // The whole state is compared as raw bytes, so a change to any field is noticed without
        // naming it.
        std::vector<unsigned char> before(sizeof(host::gx::State));
        std::memcpy(before.data(), &host::gx::GetState(), before.size());
        s->Render(camera, item);
        // The second route: the item is queued with its segment and reaches Render through Flush,
        // which must remove it even though nothing is drawn.
        KedoRenderItem* queued = camera->GetRenderItem(0x80000000u);
        *queued = item;
        queued->segment = s;
        camera->Flush();
        EXPECT_EQ(camera->QueuedCount(), 0);
        EXPECT_TRUE(backend.draws.empty());
        EXPECT_EQ(std::memcmp(before.data(), &host::gx::GetState(), before.size()), 0);
    }
    // DrawingOff ended with the block above, so the same segment now draws; the skipped calls have
    // not spoiled it.
    s->Render(camera, item);
    EXPECT_FALSE(backend.draws.empty());
    s->Release();
}

} // namespace
