/*
 * Checks mesh geometry with fake segments and a fake camera that record what was asked of them, so
 * that results can be read back as plain values. The helpers build meshes whose vertex positions
 * and keys reveal the segment they came from, and the tests follow those values into the camera's
 * queue, its immediate draws or the flat collision arrays. Objects are reference counted: a test
 * releases the references it made, and segments live on through the lists that hold them. Render
 * distance, terrain colour and render colour are statics shared between tests, so a test that
 * changes one sets it again afterwards.
 */
#include "engine/scene/objects/KedoMeshGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoProceduralGeometry.h"
#include "engine/scene/objects/SceneFakes_test.h"

namespace {

// Returns a borrowed pointer: the creator's reference is given up here, so the segment lives just
// as long as a list, or a caller that adds its own reference, holds it.
FakeSegment* AddSegment(KedoGeometry* geometry, std::vector<float> positions, int faces,
                        unsigned int key = 0) {
    FakeSegment* segment = new (false) FakeSegment(std::move(positions), faces, key);
    geometry->AddSegment(segment);
    segment->Release();
    return segment;
}

// A mesh geometry with segments of the given vertex counts, keys 10, 20, ...
KedoMeshGeometry* MakeMesh(std::vector<int> vertexCounts) {
    // The caller owns the one reference to the mesh and must release it.
    KedoMeshGeometry* mesh = new (false) KedoMeshGeometry("mesh");
    unsigned int key = 10;
    for (int n : vertexCounts) {
        std::vector<float> positions;
        // Vertex i lies at (i, key, 1), so the y of a flattened vertex tells its segment: 10 for
        // the first, 20 for the second.
        for (int i = 0; i < n; ++i) positions.insert(positions.end(), {float(i), float(key), 1.0f});
        // n vertices give n - 2 faces, as in a strip: 3 give 1, 4 give 2, 5 give 3. Fewer than
        // three give none, where a plain n - 2 would go negative.
        AddSegment(mesh, positions, n > 2 ? n - 2 : 0, key);
        key += 10;
    }
    return mesh;
}

// Walks the list from its head without a bounds check, so index must be below the segment count.
// The cast holds because the meshes in these tests contain nothing but FakeSegments. No reference
// is added for the caller.
FakeSegment* SegmentAt(const KedoGeometry* geometry, int index) {
    KedoSegmentList::Iterator it(*geometry->GetSegments());
    for (int i = 0; i < index; ++i) it++;
    return static_cast<FakeSegment*>(*it);
}

// The half size has length r, so size and radius agree whichever of the two the geometry reads.
KedoSphere SphereOfRadius(float r) {
    KedoSphere sphere;
    sphere.size = KedoVector3(r, 0.0f, 0.0f);
    sphere.radius = r;
    return sphere;
}

// Shader and callback that only show they ran.
int gCallbacks = 0;
// Sets a bit the tests do not pass to Render themselves, so finding it in a queued item proves
// that the callback's change reached the queue.
void CountCallback(KedoCamera*, KedoRenderItem& item) {
    ++gCallbacks;
    item.flags |= 0x100;
}
void NoShader(KedoCamera*, const KedoRenderItem&) {}

} // namespace

TEST(KedoMeshGeometry, StartsEmptyWithADirtySphereAndTheDefaultShader) {
    KedoMeshGeometry* mesh = new (false) KedoMeshGeometry("mesh");
    EXPECT_EQ(mesh->GetNameCRC(), CalcLowerCRC("mesh", 0));
    EXPECT_TRUE(mesh->SphereDirty());
    EXPECT_EQ(mesh->GetSegments()->GetCount(), 0);
    EXPECT_EQ(mesh->GetSegmentShaderFunction(), &KedoMeshGeometry::DefualtRenderRenderFnt);
    EXPECT_EQ(mesh->GetItemCustomParameterCallback(), nullptr);
    EXPECT_EQ(mesh->GetDistanceParameter(), 100000.0f);
    // The type test has to accept the class itself and its bases up to the reference-counted root.
    for (unsigned int id : {KedoMeshGeometry::rtti, KedoGeometry::rtti, KedoUnknown::rtti, KedoRef::rtti})
        EXPECT_TRUE(mesh->IsTypeID(id));

    // Nothing to draw and no vertices to fit a sphere to.
    FakeCamera camera;
    // Flags 0 takes the queued path and flags 4 the immediate one; both must cope with an empty
    // list.
    mesh->Render(nullptr, &camera, identityMatrix, 0);
    mesh->Render(nullptr, &camera, identityMatrix, 4);
    EXPECT_TRUE(camera.queued.empty());
    EXPECT_TRUE(camera.drawn.empty());
    mesh->SetSphere();
    EXPECT_TRUE(mesh->SphereDirty());

    // Static geometry hands out itself.
    EXPECT_EQ(mesh->CreateClone(true), mesh);
    // One reference from new and one added by CreateClone, hence the two releases: a caller treats
    // the shared geometry as if it were a copy of its own.
    EXPECT_EQ(mesh->GetRefCount(), 2);
    mesh->Release();
    mesh->Release();
}

TEST(KedoMeshGeometry, SegmentListHoldsReferencesAndRemovalMarksTheSphereDirty) {
    KedoMeshGeometry* mesh = MakeMesh({3, 4});
    FakeSegment* first = SegmentAt(mesh, 0);
    EXPECT_EQ(first->GetRefCount(), 1);
    // Setting a sphere clears the dirty flag; without this the check after RemoveSegment would
    // pass on the initial state alone.
    mesh->SetSphere(SphereOfRadius(1.0f));
    EXPECT_FALSE(mesh->SphereDirty());

    // A segment that is not in the list: only the flag changes.
    FakeSegment* stranger = new (false) FakeSegment({}, 0);
    mesh->RemoveSegment(stranger);
    EXPECT_TRUE(mesh->SphereDirty());
    EXPECT_EQ(mesh->GetSegments()->GetCount(), 2);
    stranger->Release();

    // Keeps the segment alive past its removal. The list's reference and this one make 2, removal
    // leaves 1, and the Release below reaches 0 only if the list really let go.
    first->AddRef();
    mesh->RemoveSegment(first);
    EXPECT_EQ(mesh->GetSegments()->GetCount(), 1);
    EXPECT_EQ(first->Release(), 0);

    // Adding does not mark the sphere dirty.
    mesh->SetSphere(SphereOfRadius(1.0f));
    AddSegment(mesh, {0, 0, 0}, 0);
    EXPECT_FALSE(mesh->SphereDirty());
    mesh->Release();
}

TEST(KedoMeshGeometry, CopiesAndDataRequestsShareTheSegments) {
    KedoMeshGeometry* mesh = MakeMesh({3});
    mesh->SetSphere(SphereOfRadius(2.0f));
    // Callback and shader are both set to something other than their defaults, so the checks on
    // the copy cannot pass through the member initialisers.
    mesh->SetItemCustomParameterCallback(CountCallback);
    mesh->SetSegmentShaderFunction(NoShader);
    FakeSegment* segment = SegmentAt(mesh, 0);

    KedoMeshGeometry* copy = new (false) KedoMeshGeometry(*mesh);
    EXPECT_EQ(copy->GetNameCRC(), mesh->GetNameCRC());
    EXPECT_EQ(copy->GetSphere().radius, 2.0f);
    EXPECT_FALSE(copy->SphereDirty());
    EXPECT_EQ(copy->GetItemCustomParameterCallback(), CountCallback);
    EXPECT_EQ(copy->GetSegmentShaderFunction(), NoShader);
    EXPECT_EQ(SegmentAt(copy, 0), segment);
    // One reference for each list holding the segment: the mesh's and the copy's. The geometry
    // made from data below adds a third.
    EXPECT_EQ(segment->GetRefCount(), 2);

    KedoGeometryData data{};
    data.source = mesh;
    KedoMeshGeometry* lent = new (false) KedoMeshGeometry(data);
    EXPECT_EQ(SegmentAt(lent, 0), segment);
    EXPECT_EQ(segment->GetRefCount(), 3);
    // Building from data takes the segments but not the sphere, so it starts dirty although the
    // source's sphere was set.
    EXPECT_TRUE(lent->SphereDirty());

    copy->Release();
    lent->Release();
    EXPECT_EQ(segment->GetRefCount(), 1);
    mesh->Release();
}

TEST(KedoMeshGeometry, QueuedRenderFillsOneItemPerDrawnSegment) {
    KedoMeshGeometry* mesh = MakeMesh({3, 3, 3});
    // The middle segment is the skipped one, so the keys 10 and 30 show that the walk goes on past
    // it.
    SegmentAt(mesh, 1)->SetFlags(KedoSegment::kFlagSkip);
    mesh->SetItemCustomParameterCallback(CountCallback);
    KedoObject* owner = new (false) KedoObject("owner");
    FakeCamera camera;
    KedoCamera::mTerrainColor = KedoColor(1, 2, 3, 4);
    KedoMatrix world;
    world.position = KedoVector4(5.0f, 6.0f, 7.0f, 1.0f);
    // The counter is a global, so it is zeroed right before the render that is to be counted.
    gCallbacks = 0;

    // 0x21 leaves bit 4 clear, which selects queueing; the flags are also copied into the items.
    mesh->Render(owner, &camera, world, 0x21);
    // Asserted, not just expected, because the loop below indexes two queued items.
    ASSERT_EQ(camera.queued.size(), 2u);
    EXPECT_EQ(camera.keys, (std::vector<unsigned int>{10, 30}));
    EXPECT_EQ(gCallbacks, 2);
    const FakeSegment* expected[] = {SegmentAt(mesh, 0), SegmentAt(mesh, 2)};
    for (int i = 0; i < 2; ++i) {
        const KedoRenderItem& item = camera.queued[i];
        EXPECT_EQ(item.segment, expected[i]);
        EXPECT_EQ(item.object, owner);
        EXPECT_EQ(item.shader, &KedoMeshGeometry::DefualtRenderRenderFnt);
        EXPECT_EQ(item.immediate, 0u);
        EXPECT_EQ(item.matrix.position.y, 6.0f);
        EXPECT_EQ(item.terrainColor.g, 2);
        EXPECT_EQ(item.flags, 0x21u | 0x100u); // the callback ran after the fill
    }
    EXPECT_TRUE(camera.drawn.empty());
    KedoCamera::mTerrainColor = KedoColor(0, 0, 0, 255);
    owner->Release();
    mesh->Release();
}

TEST(KedoMeshGeometry, ImmediateRenderDrawsEverySegmentUnderTheFirstKey) {
    KedoMeshGeometry* mesh = MakeMesh({3, 3, 3});
    SegmentAt(mesh, 0)->SetFlags(KedoSegment::kFlagSkip); // skipped, yet its key serves all
    FakeCamera camera;
    KedoCamera::mRenderColor = {0.5f, 0.25f, 1.0f, 0.75f};
    mesh->Render(nullptr, &camera, identityMatrix, 4);
    // Can be set back before the checks, since the drawn items carry their own copy of the colour:
    // green is still 0.25 below.
    KedoCamera::mRenderColor = {1.0f, 1.0f, 1.0f, 1.0f};

    EXPECT_TRUE(camera.queued.empty());
    ASSERT_EQ(camera.drawn.size(), 2u);
    // The key is asked of one segment for the whole immediate draw, whereas queueing uses a key
    // per segment.
    EXPECT_EQ(SegmentAt(mesh, 0)->priorityCalls + SegmentAt(mesh, 1)->priorityCalls +
                  SegmentAt(mesh, 2)->priorityCalls,
              1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(camera.drawn[i].key, 10u);
        // Segment 0 is skipped, so draw i belongs to segment i + 1.
        EXPECT_EQ(camera.drawn[i].item.segment, SegmentAt(mesh, i + 1));
        EXPECT_EQ(camera.drawn[i].item.immediate, 1u);
        EXPECT_EQ(camera.drawn[i].item.color.g, 0.25f);
        EXPECT_EQ(camera.drawn[i].item.flags, 4u);
    }
    mesh->Release();
}

// Small geometries are culled beyond 70 r + 80; radius 3 and more never, nor anything at the
// default distance of -1.
TEST(KedoMeshGeometry, SmallGeometriesFarAwayAreNotDrawn) {
    // Radius 1 gives a limit of 70 + 80 = 150: 200 is culled, while 150 itself is drawn because
    // the limit must be exceeded. Radius 2 gives 220, so 200 is drawn. Radius 2.9 gives 283, far
    // short of 1e6, but radius 3 is exempt at that same distance.
    struct Case {
        float radius, distance;
        bool drawn;
    } cases[] = {{1.0f, 200.0f, false}, {2.0f, 200.0f, true}, {1.0f, 150.0f, true}, {2.9f, 1e6f, false},
                 {3.0f, 1e6f, true},    {0.0f, 80.0f, true},  {0.0f, 80.5f, false}, {1.0f, -1.0f, true}};
    KedoMeshGeometry* mesh = MakeMesh({3});
    for (const Case& c : cases) {
        mesh->SetSphere(SphereOfRadius(c.radius));
        FakeCamera camera;
        // The distance is a static read by Render, so it must be set before both calls; the queued
        // and the immediate path are held to the same limit.
        KedoGeometry::sRenderDistance = c.distance;
        mesh->Render(nullptr, &camera, identityMatrix, 0);
        mesh->Render(nullptr, &camera, identityMatrix, 4);
        EXPECT_EQ(camera.queued.size(), c.drawn ? 1u : 0u) << c.radius << " at " << c.distance;
        EXPECT_EQ(camera.drawn.size(), c.drawn ? 1u : 0u) << c.radius << " at " << c.distance;
    }
    KedoGeometry::sRenderDistance = -1.0f;
    mesh->Release();
}

TEST(KedoMeshGeometry, DefaultShaderSetsTheItemMatrixAsTheWorldMatrix) {
    FakeCamera camera;
    KedoRenderItem item{};
    KedoMeshGeometry::DefualtRenderRenderFnt(&camera, item);
    EXPECT_EQ(camera.worldCount, 1);
    // Compares addresses: the camera is given the item's own matrix, not a copy, so the item must
    // outlive the camera's use of that pointer.
    EXPECT_EQ(camera.worldMatrix, &item.matrix);
}

TEST(KedoMeshGeometry, TrivialRejectionTestsTheSphereOnlyWhenAskedTo) {
    KedoMeshGeometry* mesh = MakeMesh({3});
    KedoSphere sphere;
    sphere.size = KedoVector3(1.0f, 1.0f, 1.0f);
    // The length of the half size (1, 1, 1), about 1.73. It decides the cases below: at z = 100.5
    // the sphere reaches back across the far plane at 100, at z = 200 it does not.
    sphere.radius = std::sqrt(3.0f);
    mesh->SetSphere(sphere);
    FakeCamera camera;
    camera.SetSquareFrustum(1.0f, 100.0f);
    auto at = [](float x, float y, float z) {
        KedoMatrix m;
        m.position = KedoVector4(x, y, z, 1.0f);
        return m;
    };
    struct Case {
        KedoMatrix world;
        int expected;
    } cases[] = {
        {at(0, 0, 50), 0},    // inside every plane
        {at(0, 0, 1), 1},     // straddles the near plane
        {at(0, 0, -5), -1},   // behind the eye
        {at(-60, 0, 50), -1}, // wholly to the left
        {at(0, 0, 100.5), 1}, // straddles the far plane
        {at(0, 50.5, 50), 1}, // straddles the top plane
        {at(0, 0, 200), -1},  // beyond the far plane
    };
    for (const Case& c : cases) {
        // Without flag 1 the answer is 0 even for the spheres that lie wholly outside.
        EXPECT_EQ(mesh->TrivialRejection(&camera, c.world, 0), 0);
        EXPECT_EQ(mesh->TrivialRejection(&camera, c.world, 1), c.expected) << c.world.position.z;
    }
    // The camera's view carries world into camera space.
    camera.SetView(at(0, 0, 100));
    // The view adds 100 to z, so -50 becomes 50, the depth of the first case. Without the view the
    // sphere would be behind the eye.
    EXPECT_EQ(mesh->TrivialRejection(&camera, at(0, 0, -50), 1), 0);
    mesh->Release();
}

TEST(KedoMeshGeometry, CountsAccumulateOverTheSegments) {
    KedoMeshGeometry* mesh = MakeMesh({3, 5});
    // Starts from nonzero totals, so that a reset inside the call would show.
    int faces = 100, vertices = 1000;
    mesh->TotalVertexAndFaceCount(faces, vertices);
    EXPECT_EQ(faces, 100 + 1 + 3);
    EXPECT_EQ(vertices, 1000 + 3 + 5);
    mesh->Release();
}

TEST(KedoMeshGeometry, FlatFaceArrayAppendsTransformedVerticesAndOffsetFaces) {
    KedoMeshGeometry* mesh = MakeMesh({3, 4});
    KedoMatrix m;
    m.position = KedoVector4(100.0f, 0.0f, 0.0f, 1.0f);
    float vertices[4 * 16] = {};
    KedoFace faces[16] = {};
    const int stride = 16; // four floats a vertex: the fourth stays untouched

    // Room for both.
    int vertexCount = 1, faceCount = 2;
    // The counts passed in say how much of the arrays is already used: writing starts at vertex 1
    // and face 2, and both counts come back advanced.
    mesh->FlatFaceArray(m, vertices, stride, vertexCount, 16, faces, faceCount, 16);
    EXPECT_EQ(vertexCount, 1 + 3 + 4);
    EXPECT_EQ(faceCount, 2 + 1 + 2);
    // Component c of vertex v is at 4 * v + c, the stride being four floats. Segment 0 fills
    // vertices 1 to 3, so segment 1 starts at 4.
    EXPECT_EQ(vertices[4 * 1 + 0], 100.0f); // first vertex of segment 0: (0, 10, 1) moved by m
    EXPECT_EQ(vertices[4 * 1 + 1], 10.0f);
    EXPECT_EQ(vertices[4 * 4 + 0], 100.0f); // first vertex of segment 1: (0, 20, 1)
    EXPECT_EQ(vertices[4 * 4 + 1], 20.0f);
    EXPECT_EQ(vertices[4 * 4 + 3], 0.0f);
    EXPECT_EQ(faces[2].index[0], 1u); // segment 0's face, offset by the running total
    EXPECT_EQ(faces[3].index[0], 4u);
    EXPECT_EQ(faces[4].index[2], 4u + 1 + 2);

    // Room for the first segment but not the second: the totals stop at the first.
    for (const auto& limits : {std::pair{5, 16}, std::pair{16, 2}}) {
        // Either limit alone stops the second segment: with 5 vertices, 3 + 4 = 7 is too many;
        // with 2 faces, 1 + 2 = 3 is. A segment goes in whole or not at all.
        vertexCount = 0;
        faceCount = 0;
        mesh->FlatFaceArray(m, vertices, stride, vertexCount, limits.first, faces, faceCount, limits.second);
        EXPECT_EQ(vertexCount, 3);
        EXPECT_EQ(faceCount, 1);
    }
    EXPECT_EQ(SegmentAt(mesh, 0)->locks, SegmentAt(mesh, 0)->unlocks);

    // Compressed positions cannot be read as floats: the walk stops there (and says so).
    SegmentAt(mesh, 1)->Compress();
    vertexCount = 0;
    faceCount = 0;
    mesh->FlatFaceArray(m, vertices, stride, vertexCount, 16, faces, faceCount, 16);
    EXPECT_EQ(vertexCount, 3);
    EXPECT_EQ(faceCount, 1);
    // The lock has to be given back on the early way out as well.
    EXPECT_EQ(SegmentAt(mesh, 1)->locks, SegmentAt(mesh, 1)->unlocks);
    mesh->Release();
}

TEST(KedoMeshGeometry, FlatFaceArrayCountsTheFacesTheSegmentsWrote) {
    // A list, a strip (four vertices, two faces counted, none written) and another list.
    KedoMeshGeometry* mesh = MakeMesh({3, 4, 3});
    // The segment still reports its two faces but writes none, which separates the reported count
    // from the written one.
    SegmentAt(mesh, 1)->writesFaces = false;
    float vertices[3 * 16] = {};
    const KedoFace untouched = {{99u, 99u, 99u}};
    KedoFace faces[8];
    for (KedoFace& f : faces) f = untouched;
    int vertexCount = 0, faceCount = 0;
    // A stride of 12 bytes packs the positions as three floats, with no gap between vertices.
    mesh->FlatFaceArray(identityMatrix, vertices, 12, vertexCount, 16, faces, faceCount, 8);
    EXPECT_EQ(vertexCount, 3 + 4 + 3);
    ASSERT_EQ(faceCount, 2);
    // The second list's face follows the first at once, its indices past the strip's vertices.
    const unsigned int expected[2][3] = {{0u, 1u, 2u}, {7u, 8u, 9u}};
    for (int f = 0; f < 2; ++f)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(faces[f].index[k], expected[f][k]) << f << " " << k;
    // 99 is above the highest index written, 9, so finding it here shows that nothing was stored
    // past the two counted faces.
    for (int f = 2; f < 8; ++f) EXPECT_EQ(faces[f].index[0], 99u) << f;
    mesh->Release();
}

TEST(KedoMeshGeometry, FlatFaceArraySaysWhichSegmentStoppedIt) {
    KedoMeshGeometry* mesh = MakeMesh({3, 3, 3});
    SegmentAt(mesh, 1)->Compress();
    float vertices[3 * 16] = {};
    KedoFace faces[8] = {};
    int vertexCount = 0, faceCount = 0;
    // Capture has to begin before the call, since the message goes to stderr while the walk runs.
    testing::internal::CaptureStderr();
    mesh->FlatFaceArray(identityMatrix, vertices, 12, vertexCount, 16, faces, faceCount, 8);
    const std::string message = testing::internal::GetCapturedStderr();
    // Segments are numbered from 0, so with three of them and a stop at 1, one remains after it.
    // That last one is readable, yet it is left out too, as the counts below confirm.
    EXPECT_EQ(message,
              "FlatFaceArray: segment 1 has no float positions (compressed or missing); it and the 1 "
              "segments after it give no collision faces\n");
    EXPECT_EQ(vertexCount, 3);
    EXPECT_EQ(faceCount, 1);
    mesh->Release();
}

TEST(KedoMeshGeometry, SphereIsRecomputedFromTheSegmentPositions) {
    KedoMeshGeometry* mesh = new (false) KedoMeshGeometry("box");
    // The corners of the box [-1, 1] x [-2, 2] x [-3, 3] around (10, 0, 0), split over two segments
    // (the second with a wider stride).
    std::vector<float> a, b;
    // Bits 0, 1 and 2 of i pick the sign of x, y and z. The first four corners all have z = -3 and
    // the last four z = 3, so neither segment alone yields the right sphere. The -99 padding would
    // spoil the fit if the stride were ignored.
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {10.0f + (i & 1 ? 1.0f : -1.0f), i & 2 ? 2.0f : -2.0f, i & 4 ? 3.0f : -3.0f};
        if (i < 4)
            a.insert(a.end(), p, p + 3);
        else
            b.insert(b.end(), {p[0], p[1], p[2], -99.0f});
    }
    mesh->AddSegment(new (false) FakeSegment(a, 0, 0, 3));
    mesh->AddSegment(new (false) FakeSegment(b, 0, 0, 4));
    // These segments were added directly, not through the helper, so the creator's references are
    // still to be released; the list keeps its own.
    SegmentAt(mesh, 0)->Release();
    SegmentAt(mesh, 1)->Release();
    mesh->SetSphere();
    EXPECT_FALSE(mesh->SphereDirty());
    const KedoSphere& sphere = mesh->GetSphere();
    EXPECT_NEAR(sphere.position.x, 10.0f, 1e-4f);
    EXPECT_NEAR(sphere.position.y, 0.0f, 1e-4f);
    // The fit pads every half size by 0.002.
    EXPECT_NEAR(sphere.radius, std::sqrt(1.002f * 1.002f + 2.002f * 2.002f + 3.002f * 3.002f), 1e-4f);
    mesh->Release();
}

TEST(KedoMeshGeometry, ExtentsAccumulateTheTransformedBoxCorners) {
    KedoMeshGeometry* mesh = MakeMesh({3});
    KedoSphere sphere;
    sphere.position = KedoVector4(1.0f, 0.0f, 0.0f, 1.0f);
    sphere.size = KedoVector3(1.0f, 2.0f, 3.0f);
    mesh->SetSphere(sphere);
    KedoMatrix m; // a quarter turn about z (x to y), then up by 10
    m.right = KedoVector4(0.0f, 1.0f, 0.0f, 0.0f);
    m.up = KedoVector4(-1.0f, 0.0f, 0.0f, 0.0f);
    m.position = KedoVector4(0.0f, 0.0f, 10.0f, 1.0f);
    KedoVector3 min(1e9f, 1e9f, 1e9f), max(-1e9f, -1e9f, -1e9f);
    // The box spans x 0 to 2, y -2 to 2 and z -3 to 3. The turn sends x to y and y to -x, giving x
    // -2 to 2 and y 0 to 2, and the lift gives z 7 to 13. A second pass over the same box must
    // change nothing.
    for (int pass = 0; pass < 2; ++pass) {
        mesh->GetExtents(min, max, m);
        EXPECT_EQ(min.x, -2.0f);
        EXPECT_EQ(max.x, 2.0f);
        EXPECT_EQ(min.y, 0.0f);
        EXPECT_EQ(max.y, 2.0f);
        EXPECT_EQ(min.z, 7.0f);
        EXPECT_EQ(max.z, 13.0f);
    }
    // Not reset: an earlier, wider box stays.
    min.x = -50.0f;
    mesh->GetExtents(min, max, m);
    EXPECT_EQ(min.x, -50.0f);
    mesh->Release();
}

TEST(KedoMeshGeometry, ScaleScalesSegmentsAndTheSphere) {
    KedoMeshGeometry* mesh = MakeMesh({3, 3});
    KedoSphere sphere;
    sphere.position = KedoVector4(1.0f, 2.0f, 3.0f, 0.5f);
    sphere.size = KedoVector3(3.0f, 0.0f, 4.0f);
    // Deliberately at odds with the half size, whose length is 5. After scaling by 2 the radius is
    // the length of (6, 0, 8), 10, and not 1 * 2, so it is worked out anew from the size.
    sphere.radius = 1.0f;
    mesh->SetSphere(sphere);
    mesh->Scale(2.0f);
    const KedoSphere& scaled = mesh->GetSphere();
    EXPECT_EQ(scaled.position.x, 2.0f);
    EXPECT_EQ(scaled.position.z, 6.0f);
    EXPECT_EQ(scaled.position.w, 1.0f);
    EXPECT_EQ(scaled.size.z, 8.0f);
    EXPECT_EQ(scaled.radius, 10.0f);
    // One entry per segment: each was scaled exactly once.
    EXPECT_EQ(SegmentAt(mesh, 0)->scaledBy, std::vector<float>{2.0f});
    EXPECT_EQ(SegmentAt(mesh, 1)->scaledBy, std::vector<float>{2.0f});
    mesh->Release();
}

// Positions move as points; normals only turn (they used to take the translation too).
TEST(KedoMeshGeometry, ApplyTransformMovesPositionsAndTurnsNormals) {
    KedoMeshGeometry* mesh = new (false) KedoMeshGeometry("mesh");
    FakeSegment* segment = AddSegment(mesh, {1, 0, 0, 0, 1, 0}, 0);
    segment->SetNormals({1, 0, 0, 0, 0, 1});
    KedoMatrix m; // a quarter turn about z, then along x by 10
    m.right = KedoVector4(0.0f, 1.0f, 0.0f, 0.0f);
    m.up = KedoVector4(-1.0f, 0.0f, 0.0f, 0.0f);
    m.position = KedoVector4(10.0f, 0.0f, 0.0f, 1.0f);
    mesh->ApplyTransform(m);
    // (1, 0, 0) turns to (0, 1, 0) and moves to (10, 1, 0); (0, 1, 0) turns to (-1, 0, 0) and
    // moves to (9, 0, 0). The normal (1, 0, 0) makes the same turn but stays at (0, 1, 0).
    const float positions[] = {10, 1, 0, 9, 0, 0};
    const float normals[] = {0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(segment->Positions()[i], positions[i]) << i;
        EXPECT_EQ(segment->Normals()[i], normals[i]) << i;
    }
    // Positions and normals are both changed under a single lock.
    EXPECT_EQ(segment->locks, 1);
    EXPECT_EQ(segment->unlocks, 1);
    mesh->Release();
}

TEST(KedoMeshGeometry, EnumerateByTypeMarksObjectsWithThatGeometryInPreOrder) {
    KedoObject* root = new (false) KedoObject("root");
    KedoObject* a = new (false) KedoObject("a");
    KedoObject* a1 = new (false) KedoObject("a1");
    KedoObject* b = new (false) KedoObject("b");
    a->Attach(root);
    a1->Attach(a);
    b->Attach(root);
    KedoMeshGeometry* mesh = new (false) KedoMeshGeometry("mesh");
    KedoProceduralGeometry* wrapper = new (false) KedoProceduralGeometry;
    root->AttachGeometry(mesh);
    a1->AttachGeometry(mesh);
    b->AttachGeometry(wrapper);
    const KedoObject* out[4] = {};
    int count = 0;
    // Every object takes a slot in the order root, a, a1, b, and the slot is null where the
    // geometry is absent or of another type: a has none, b has a procedural one. The array
    // therefore needs room for the whole tree, not just the matches.
    mesh->EnumerateByType(root, count, out, KedoMeshGeometry::rtti);
    EXPECT_EQ(count, 4);
    const KedoObject* expected[] = {root, nullptr, a1, nullptr};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], expected[i]) << i;
    // Slots are filled from count onwards, so it must return to 0 or the second walk would run
    // past the four entries.
    count = 0;
    mesh->EnumerateByType(root, count, out, KedoGeometry::rtti);
    // Asking for the base type also matches derived geometries, so b is now marked.
    EXPECT_EQ(out[3], b);
    // The parents hold their children, so the creator's references can go first; releasing root
    // then takes down the tree.
    for (KedoObject* o : {a, a1, b}) o->Release();
    root->Release();
    mesh->Release();
    wrapper->Release();
}
