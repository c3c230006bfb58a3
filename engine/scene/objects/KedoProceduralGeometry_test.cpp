/*
 * Checks the wrapper geometries with fake segments and a fake camera that records what is queued,
 * so drawing can be observed without a real renderer. Reference counts on the shared mesh show who
 * holds it: the test that created it, plus one for each wrapper around it. The later tests follow
 * the stored matrix through drawing, cloning and scaling, then go through KedoObject's duplication
 * to check separate matrices and the marking of materials. Objects are created with one reference,
 * and each test releases the ones it made.
 */
#include "engine/scene/objects/KedoProceduralGeometry.h"

#include <gtest/gtest.h>

#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/SceneFakes_test.h"
#include "engine/scene/surfaces/KedoMaterial.h"

namespace {

// A material that can be instantiated from an empty description, used just to hold mReserved. Its
// CreateClone returns null, so it suits tests in which the material stays shared.
class PlainMaterial : public KedoMaterial {
public:
    PlainMaterial() : KedoMaterial(KedoMaterialDesc{}) {}
    KedoUnknown* CreateClone(bool) override { return nullptr; }
};

// Returns a mesh holding one triangle, with the caller owning the reference. The segment's key of
// 7 is what the camera reports when the mesh is drawn.
KedoMeshGeometry* MeshWithOneSegment() {
    KedoMeshGeometry* mesh = new (false) KedoMeshGeometry("mesh");
    FakeSegment* segment = new (false) FakeSegment({0, 0, 0, 1, 0, 0, 0, 1, 0}, 1, 7);
    mesh->AddSegment(segment);
    // The mesh keeps its own reference, so the creating one is given back here.
    segment->Release();
    return mesh;
}

// A quarter turn about z plus a translation. Right and up both differ from the identity, so a test
// can tell whether the rotation was stored along with the position.
KedoMatrix Placed(float x, float y, float z) {
    KedoMatrix m;
    m.right = KedoVector4(0.0f, 1.0f, 0.0f, 0.0f);
    m.up = KedoVector4(-1.0f, 0.0f, 0.0f, 0.0f);
    m.position = KedoVector4(x, y, z, 1.0f);
    return m;
}

} // namespace

TEST(KedoProceduralGeometry, WithoutAnInnerGeometryItIsEmpty) {
    KedoProceduralGeometry* kinds[] = {new (false) KedoProceduralGeometry,
                                       new (false) KedoTransformContraintGeometry};
    for (KedoProceduralGeometry* g : kinds) {
        EXPECT_EQ(g->GetNameCRC(), CalcLowerCRC("", 0));
        EXPECT_EQ(g->GetInnerGeometry(), nullptr);
        EXPECT_EQ(g->GetSegments(), nullptr);
        // Nonzero starting values prove that the counters are left untouched; with zeros, a method
        // that cleared them would pass as well.
        int faces = 5, vertices = 6;
        g->TotalVertexAndFaceCount(faces, vertices);
        EXPECT_EQ(faces, 5);
        EXPECT_EQ(vertices, 6);
        FakeCamera camera;
        g->Render(nullptr, &camera, identityMatrix, 0);
        g->Scale(2.0f);
        EXPECT_TRUE(camera.queued.empty());
        g->Release();
    }
}

TEST(KedoProceduralGeometry, DataRequestsWrapOnlySourcesWithSegments) {
    KedoMeshGeometry* empty = new (false) KedoMeshGeometry("empty");
    KedoMeshGeometry* mesh = MeshWithOneSegment();
    KedoGeometryData data{};
    data.source = empty;
    KedoTransformContraintGeometry* none = new (false) KedoTransformContraintGeometry(data);
    EXPECT_EQ(none->GetInnerGeometry(), nullptr);
    // A source that was turned down gains no reference, so the count is still the creator's one.
    EXPECT_EQ(empty->GetRefCount(), 1);

    data.source = mesh;
    KedoProceduralGeometry* wrapper = new (false) KedoProceduralGeometry(data);
    EXPECT_EQ(wrapper->GetInnerGeometry(), mesh);
    // One reference from the test and one from the wrapper.
    EXPECT_EQ(mesh->GetRefCount(), 2);
    EXPECT_EQ(wrapper->GetSegments(), mesh->GetSegments());
    int faces = 0, vertices = 0;
    wrapper->TotalVertexAndFaceCount(faces, vertices);
    EXPECT_EQ(faces, 1);
    EXPECT_EQ(vertices, 3);

    // Forwarded drawing reaches the inner segments.
    FakeCamera camera;
    wrapper->Render(nullptr, &camera, identityMatrix, 0);
    EXPECT_EQ(camera.keys, std::vector<unsigned int>{7});

    // A copy is a new wrapper around the same geometry.
    KedoGeometry* copy = wrapper->CreateClone(true);
    EXPECT_NE(copy, wrapper);
    EXPECT_EQ(static_cast<KedoProceduralGeometry*>(copy)->GetInnerGeometry(), mesh);
    // The clone adds a third reference to the mesh instead of copying it. Releasing both wrappers
    // below brings the count from 3 back to 1.
    EXPECT_EQ(mesh->GetRefCount(), 3);
    EXPECT_TRUE(copy->IsTypeID(KedoProceduralGeometry::rtti));
    // The clone has to be of the plain wrapper type, not the derived constraint type.
    EXPECT_FALSE(copy->IsTypeID(KedoTransformContraintGeometry::rtti));
    copy->Release();
    wrapper->Release();
    none->Release();
    EXPECT_EQ(mesh->GetRefCount(), 1);
    mesh->Release();
    empty->Release();
}

TEST(KedoTransformContraintGeometry, RemembersTheMatrixItWasLastDrawnWith) {
    KedoMeshGeometry* mesh = MeshWithOneSegment();
    KedoGeometryData data{};
    data.source = mesh;
    KedoTransformContraintGeometry* bone = new (false) KedoTransformContraintGeometry(data);
    EXPECT_TRUE(bone->IsTypeID(KedoProceduralGeometry::rtti));
    // Nothing has been drawn yet, so all sixteen elements must match the identity.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(bone->GetMatrix()(r, c), identityMatrix(r, c));

    FakeCamera camera;
    const KedoMatrix world = Placed(1.0f, 2.0f, 3.0f);
    bone->Render(nullptr, &camera, world, 0);
    ASSERT_EQ(camera.queued.size(), 1u);
    // The queued matrix shows that the inner geometry was drawn with the same placement that the
    // constraint recorded.
    EXPECT_EQ(camera.queued[0].matrix.position.z, 3.0f);
    EXPECT_EQ(bone->GetMatrix().up.x, -1.0f);
    EXPECT_EQ(bone->GetMatrix().position.y, 2.0f);

    // Its copy starts from that matrix and shares the mesh.
    auto* copy = static_cast<KedoTransformContraintGeometry*>(bone->CreateClone(false));
    EXPECT_EQ(copy->GetMatrix().position.x, 1.0f);
    EXPECT_EQ(copy->GetInnerGeometry(), mesh);

    // Scaling doubles the stored translation and leaves the rotation; the shared mesh scales too.
    copy->Scale(2.0f);
    EXPECT_EQ(copy->GetMatrix().position.x, 2.0f);
    EXPECT_EQ(copy->GetMatrix().position.z, 6.0f);
    // The w component must stay 1 and not be doubled along with x, y and z.
    EXPECT_EQ(copy->GetMatrix().position.w, 1.0f);
    EXPECT_EQ(copy->GetMatrix().right.y, 1.0f);
    EXPECT_EQ(copy->GetMatrix().up.x, -1.0f);
    FakeSegment* segment = static_cast<FakeSegment*>(mesh->GetSegments()->GetFirst()->GetValue());
    // Read through the mesh and not through the copy: a single entry of 2 shows that the shared
    // segment was scaled exactly once.
    EXPECT_EQ(segment->scaledBy, std::vector<float>{2.0f});
    copy->Release();
    bone->Release();
    mesh->Release();
}

// Copying an object gives its bones their own constraint geometries, so each copy records its own
// bone matrices while the vertex data stays shared.
TEST(KedoTransformContraintGeometry, ObjectCopiesRecordTheirOwnMatrices) {
    KedoMeshGeometry* mesh = MeshWithOneSegment();
    KedoGeometryData data{};
    data.source = mesh;
    KedoObject* bone = new (false) KedoObject("bone");
    KedoTransformContraintGeometry* constraint = new (false) KedoTransformContraintGeometry(data);
    bone->AttachGeometry(constraint);
    // The object holds its own reference from here on, so the constraint pointer stays usable
    // until bone is released.
    constraint->Release();
    KedoObject* copy = bone->Duplicate(false);

    FakeCamera camera;
    copy->SetPosition({0.0f, 0.0f, 5.0f});
    // Just the copy is drawn, so the original's constraint must keep the identity's z of 0 while
    // the copy's records 5. A matrix shared between the two would make both read 5.
    copy->RenderAll(&camera, copy->GetWorldMatrix(nullptr), 0);
    EXPECT_EQ(static_cast<KedoTransformContraintGeometry*>(copy->GetGeometry())->GetMatrix().position.z,
              5.0f);
    EXPECT_EQ(constraint->GetMatrix().position.z, 0.0f);
    EXPECT_EQ(static_cast<KedoProceduralGeometry*>(copy->GetGeometry())->GetInnerGeometry(), mesh);
    copy->Release();
    bone->Release();
    mesh->Release();
}

// The console materials need to know that an object using them was copied.
TEST(KedoProceduralGeometry, CloneFixUpMarksTheInnerMaterials) {
    KedoMeshGeometry* mesh = MeshWithOneSegment();
    // Gives the marking loop a segment whose material is null, which it must pass over without
    // failing.
    FakeSegment* bare = new (false) FakeSegment({0, 0, 0}, 0);
    mesh->AddSegment(bare); // no material: nothing to mark
    bare->Release();
    PlainMaterial* material = new (false) PlainMaterial;
    static_cast<FakeSegment*>(mesh->GetSegments()->GetFirst()->GetValue())->material = material;
    KedoGeometryData data{};
    data.source = mesh;
    KedoObject* object = new (false) KedoObject("object");
    KedoProceduralGeometry* wrapper = new (false) KedoProceduralGeometry(data);
    object->AttachGeometry(wrapper);
    wrapper->Release();

    EXPECT_EQ(material->mReserved, 0u);
    KedoObject* copy = object->Duplicate(false);
    // The test never calls CloneFixUp itself; duplicating the object is what triggers it. The mark
    // lands on the original material because both wrappers reach it through the same mesh.
    EXPECT_EQ(material->mReserved, 1u);
    copy->Release();
    object->Release();
    mesh->Release();
    material->Release();
}
