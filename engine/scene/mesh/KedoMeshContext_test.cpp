/*
 * Checks the portable context directly, without mesh files. Small object trees are built in memory
 * and passed to OnFileLoaded, and hand-filled requests go to the factory methods to see which kind
 * of object comes back and who holds references to it. The last test runs the block skipper over a
 * file made from bytes in memory. Results of the factory methods belong to the test, which
 * releases each one it gets.
 */
#include "engine/scene/mesh/KedoMeshContext.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/scene/cloth/KedoClothGeometry.h"
#include "engine/scene/cloth/KedoSkinGeometry.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoProceduralGeometry.h"
#include "engine/scene/objects/KedoSegment.h"

namespace {

class KedoMeshContextTest : public testing::Test {
protected:
    void SetUp() override { KedoStartup::InitEngine(); }
    KedoMeshContext context;
};

// Compares element by element with a small tolerance, since an inverse followed by a product does
// not give back exact floats.
void ExpectNear(const KedoMatrix& a, const KedoMatrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), 1e-5f) << r << "," << c;
}

TEST_F(KedoMeshContextTest, LoadedEntityIsReCentredOnItsBox) {
    // The cases are a pure shift, a quarter turn about y with a shift, and a 120 degree turn about
    // the diagonal (1, 1, 1) with a shift. The turned ones would expose a wrong order of the
    // matrix product, which a pure shift cannot.
    struct Case {
        KedoQuaternion rotation;
        KedoVector3 position;
    } cases[] = {
        {KedoQuaternion(), KedoVector3(0, 2, 0)},
        {KedoQuaternion(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)), KedoVector3(1, 0, 0)},
        {KedoQuaternion(0.5f, 0.5f, 0.5f, 0.5f), KedoVector3(-3, 4, 5)},
    };
    for (const Case& c : cases) {
        KedoEntity* root = new (false) KedoEntity();
        root->SetRotation(c.rotation);
        root->SetPosition(c.position);
        root->SetDimensions(KedoVector4(1, 2, 3, 4));
        KedoObject* child = new (false) KedoObject("child");
        child->SetPosition(KedoVector3(0, 3, 0));
        child->Attach(root);
        KedoObject* grandchild = new (false) KedoObject("grandchild");
        grandchild->SetPosition(KedoVector3(0, 0, 1));
        grandchild->Attach(child);
        // Both matrices are copied before the call, because OnFileLoaded rewrites the root's
        // placement and the child's.
        const KedoMatrix box = root->GetObjectMatrix();
        const KedoMatrix before = child->GetObjectMatrix();

        context.OnFileLoaded(root);
        EXPECT_FLOAT_EQ(root->GetPosition().x, 0.0f);
        EXPECT_FLOAT_EQ(root->GetPosition().y, 0.0f);
        EXPECT_FLOAT_EQ(root->GetRotation().w, 1.0f);
        EXPECT_FLOAT_EQ(root->GetDimensions().z, 3.0f);
        // The child's new placement is its old one times the inverse of the box's.
        ExpectNear(child->GetObjectMatrix() * box, before);
        // The grandchild is placed relative to the child, so it follows along with its own numbers
        // untouched.
        EXPECT_FLOAT_EQ(grandchild->GetPosition().z, 1.0f);
        grandchild->Release();
        child->Release();
        root->Release();
    }
    // The plain case in numbers: root at (0, 2, 0), child at (0, 3, 0) ends at (0, 1, 0).
    KedoEntity* root = new (false) KedoEntity();
    root->SetPosition(KedoVector3(0, 2, 0));
    KedoObject* child = new (false) KedoObject();
    child->SetPosition(KedoVector3(0, 3, 0));
    child->Attach(root);
    // The tree keeps the child alive after this, so it is reached through the root below.
    child->Release();
    context.OnFileLoaded(root);
    EXPECT_FLOAT_EQ(root->GetChild()->GetPosition().y, 1.0f);
    root->Release();
}

TEST_F(KedoMeshContextTest, GeometryByModelType) {
    // Two sources are needed because the constraint geometry treats one with segments differently
    // from one without.
    KedoMeshGeometry* filled = new (false) KedoMeshGeometry("filled");
    KedoSegment* segment = new (false) KedoSegment();
    filled->AddSegment(segment);
    segment->Release();
    KedoMeshGeometry* empty = new (false) KedoMeshGeometry("empty");
    // Static types: the source itself.
    for (uint32_t type : {0u, 4u, 9u}) {
        // The count rises by exactly one per request, which shows that the caller gets its own
        // reference even though no new geometry is made. Type 9 is no known model type and must
        // behave as static.
        const int before = filled->GetRefCount();
        KedoGeometry* g = context.GetGeometry({type, 0, nullptr, nullptr, filled});
        EXPECT_EQ(g, filled) << type;
        EXPECT_EQ(filled->GetRefCount(), before + 1);
        g->Release();
    }
    EXPECT_EQ(context.GetGeometry({0, 0, nullptr, nullptr, nullptr}), nullptr);
    // Skins wrap the source; cloth lends its segments.
    KedoGeometry* skin = context.GetGeometry({1, 0, nullptr, nullptr, filled});
    ASSERT_NE(KedoCast<KedoSkinGeometry>(skin), nullptr);
    EXPECT_EQ(static_cast<KedoSkinGeometry*>(skin)->GetInnerGeometry(), filled);
    skin->Release();
    KedoGeometry* cloth = context.GetGeometry({2, 0, nullptr, nullptr, filled});
    ASSERT_NE(KedoCast<KedoClothGeometry>(cloth), nullptr);
    // The cloth must list the very same segment object, not a copy of it.
    EXPECT_EQ(cloth->GetSegments()->GetFirst()->GetValue(), segment);
    cloth->Release();
    // Constraints wrap a source that has segments.
    KedoGeometry* g = context.GetGeometry({3, 0, nullptr, nullptr, filled});
    auto* constraint = KedoCast<KedoTransformContraintGeometry>(g);
    ASSERT_NE(constraint, nullptr);
    EXPECT_EQ(constraint->GetInnerGeometry(), filled);
    g->Release();
    g = context.GetGeometry({3, 0, nullptr, nullptr, empty});
    ASSERT_NE(KedoCast<KedoTransformContraintGeometry>(g), nullptr);
    // An empty source still gives a constraint geometry, only with nothing inside it.
    EXPECT_EQ(static_cast<KedoTransformContraintGeometry*>(g)->GetInnerGeometry(), nullptr);
    g->Release();
    filled->Release();
    empty->Release();
}

TEST_F(KedoMeshContextTest, PortableContextMakesOnlyPlainObjects) {
    const char* names[8] = {};
    EXPECT_EQ(context.VideoManager(), nullptr);
    EXPECT_EQ(context.MainCamera(), nullptr);
    EXPECT_EQ(context.GetSurface("a.gct"), nullptr);
    EXPECT_EQ(context.GetMaterial("m", names, 0), nullptr);
    EXPECT_EQ(context.GetCamera(1, 100, 1, 1), nullptr);
    EXPECT_EQ(context.GetSegment(KedoSegmenData{}), nullptr);
    // Type 3 and name id 77 must leave no trace: the name CRC stays 0 and the type stays the plain
    // object, since naming is the reader's work.
    KedoObject* o = context.GetObject({3, 77});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetNameCRC(), 0u);
    EXPECT_EQ(o->GetTypeID(), KedoObject::rtti);
    o->Release();
}

TEST_F(KedoMeshContextTest, UnknownBlocksAreSkipped) {
    // With no name there is no file on disc behind this object; its content is the forty bytes
    // loaded below.
    KedoFile file(nullptr, "rb");
    const char bytes[40] = {};
    ASSERT_TRUE(file.LoadBytesForTests(bytes, sizeof bytes));
    // Starting at 4 shows that the skip counts from the current position: 4 + 12 = 16.
    file.SeekCur(4);
    context.ParseUnknownBlock(file, 12);
    EXPECT_EQ(file.Tell(), 16);
    // Read as a signed number this size is -16, which would lead from 16 back to 0. The check
    // accepts any position from the end onwards.
    context.ParseUnknownBlock(file, 0xFFFFFFF0u); // past the end, never back
    EXPECT_GE(file.Tell(), 40);
}

} // namespace
