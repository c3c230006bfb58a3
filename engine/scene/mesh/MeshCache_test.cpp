/*
 * Exercises the mesh cache and the segment build step on tiny meshes composed by the tests
 * themselves. The fixture puts two of them on a test disc and loads through a context that counts
 * loads, so a test can tell a cache hit from a fresh load and see from the recorded segments what
 * was scaled or built. Its wrapper around the cache also keeps what the call printed to stderr,
 * for the refused and missing cases. The key and tree-walk tests need no disc, so they start the
 * engine themselves.
 */
#include "engine/scene/mesh/MeshCache.h"

#include <gtest/gtest.h>

#include "engine/core/KedoDiscFixture_test.h"
#include "engine/scene/mesh/MSHBuilder_test.h"
#include "engine/scene/mesh/ObjectBuildUtils.h"

using namespace mshtest;

namespace {

class CountingContext : public RecordingContext {
public:
    // The override is const, hence the mutable counter; the call is passed on so that the base
    // class still does its own part.
    void OnFileLoaded(KedoObject* root) const override {
        ++loads;
        RecordingContext::OnFileLoaded(root);
    }
    mutable int loads = 0;
};

class MeshCacheTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        KedoStartup::InitEngine();
        // Half sizes (1, 1, 2); one model at (1, 0, 0) in the box's frame.
        Put("box.msh", Header(Mesh(Chunk("SINF", Chunk("BBOX", Floats({0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 1}))) +
                                   Model("part", "", Placement(1, 0, 0) + Geometry(Segment(Triangle()))))));
        // This mesh has no bounding box chunk, so its half height stays 0 and no height can be
        // asked of it.
        Put("flat.msh", Header(Mesh(Model("part", "", Geometry(Segment(Triangle()))))));
        Mount();
        KedoFile::AddPath("/", true);
    }
    // Capturing starts afresh on each call, so messages holds the output of the latest one only.
    // The returned reference belongs to the test, which must release it.
    KedoEntity* Use(const char* name, float scale) {
        testing::internal::CaptureStderr();
        KedoEntity* e = cache.UseItem(name, &context, scale);
        messages = testing::internal::GetCapturedStderr();
        return e;
    }
    // Declared before the cache and therefore destroyed after it, since the cache's entities were
    // loaded with a pointer to this context.
    CountingContext context;
    MeshCache cache;
    std::string messages;
};

TEST_F(MeshCacheTest, SameMeshAndScaleIsLoadedOnceAndShared) {
    KedoEntity* a = Use("box.msh", 1.0f);
    KedoEntity* b = Use("box.msh", 1.0f);
    EXPECT_EQ(a, b);
    EXPECT_EQ(context.loads, 1);
    EXPECT_EQ(a->GetRefCount(), 3); // the cache's and the two users'
    EXPECT_EQ(cache.FindItem(int(MeshCache::Key("box.msh", 1.0f))), a);
    a->Release();
    b->Release();
}

TEST_F(MeshCacheTest, OtherScaleIsAnotherEntityScaled) {
    KedoEntity* one = Use("box.msh", 1.0f);
    KedoEntity* two = Use("box.msh", 2.0f);
    EXPECT_NE(one, two);
    EXPECT_EQ(context.loads, 2);
    EXPECT_FLOAT_EQ(two->GetDimensions().z, 4.0f);
    // Scaling reaches the child's placement too: 1 * 2 = 2, while the entity at scale 1 keeps its
    // own child at 1.
    EXPECT_FLOAT_EQ(two->GetChild()->GetPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(one->GetChild()->GetPosition().x, 1.0f);
    // Scale 1 leaves the segments alone; scale 2 reaches them.
    ASSERT_EQ(context.segments.size(), 2u);
    EXPECT_TRUE(context.segments[0]->scales.empty());
    EXPECT_EQ(context.segments[1]->scales, std::vector<float>{2.0f});
    one->Release();
    two->Release();
}

TEST_F(MeshCacheTest, NegativeScaleAsksForAHeight) {
    KedoEntity* e = Use("box.msh", -4.0f); // full height 2 becomes 4
    EXPECT_FLOAT_EQ(e->GetDimensions().y, 2.0f);
    EXPECT_FLOAT_EQ(e->GetDimensions().z, 4.0f);
    e->Release();
}

TEST_F(MeshCacheTest, HeightOverNoHeightIsRefused) {
    KedoEntity* e = Use("flat.msh", -4.0f);
    EXPECT_NE(messages.find("no height"), std::string::npos) << messages;
    // A refused height still yields a usable entity, at the size it was loaded with.
    EXPECT_FLOAT_EQ(e->GetDimensions().y, 0.0f);
    EXPECT_TRUE(context.segments.at(0)->scales.empty());
    e->Release();
    float factor = 0;
    EXPECT_FALSE(MeshCache::ScaleFactor("x", KedoVector4(1, 0, 1, 1), -2.0f, factor));
    EXPECT_TRUE(MeshCache::ScaleFactor("x", KedoVector4(1, 0.5f, 1, 1), -2.0f, factor));
    // Half of the wanted height 2 is 1, and 1 / 0.5 = 2.
    EXPECT_FLOAT_EQ(factor, 2.0f);
}

TEST_F(MeshCacheTest, SegmentsAreBuiltOncePerLoad) {
    KedoEntity* a = Use("box.msh", 1.0f);
    KedoEntity* b = Use("box.msh", 1.0f);
    ASSERT_EQ(context.segments.size(), 1u);
    // The second use is a hit and returns before the build step, so the count stays at 1.
    EXPECT_EQ(context.segments[0]->initCount, 1);
    a->Release();
    b->Release();
}

TEST_F(MeshCacheTest, MissingMeshIsAnEmptyEntity) {
    KedoEntity* e = Use("gone.msh", 1.0f);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(messages.find("Error: File gone.msh not found"), std::string::npos);
    EXPECT_EQ(e->GetChild(), nullptr);
    EXPECT_FLOAT_EQ(e->GetDimensions().y, 0.0f);
    e->Release();
}

TEST(MeshCacheKeyTest, KeyIsTheNameAtTheScaleWithThreeDecimals) {
    KedoStartup::InitEngine();
    // The expected value is the CRC of lower-case text, so the case of a mesh name makes no
    // difference to the key.
    EXPECT_EQ(MeshCache::Key("Tank.msh", 1.0f), CalcLowerCRC("tank.msh@1.000", 0));
    EXPECT_EQ(MeshCache::Key("tank.msh", -2.5f), CalcLowerCRC("tank.msh@-2.500", 0));
    // 1.0001 prints as 1.000, so scales that agree to three decimals share one entity.
    EXPECT_EQ(MeshCache::Key("tank.msh", 1.0001f), MeshCache::Key("tank.msh", 1.0f));
}

TEST(ObjectBuildUtilsTest, InitMeshBuildsEverySegmentOfTheTree) {
    KedoStartup::InitEngine();
    RecordingContext context;
    // Two segments under a, one under its child b, and c without geometry, which the walk has to
    // pass over.
    KedoObject* root = LoadBytes(Mesh(Model("a", "", Geometry(Segment(Triangle()) + Segment(Triangle()))) +
                                      Model("b", "a", Geometry(Segment(Triangle()))) + Model("c", "", "")),
                                 &context);
    ASSERT_NE(root, nullptr);
    ObjectBuildUtils::InitMesh(root);
    ASSERT_EQ(context.segments.size(), 3u);
    for (const TestSegment* s : context.segments) EXPECT_EQ(s->initCount, 1);
    // A subtree builds only its own segments.
    ObjectBuildUtils::InitMesh(const_cast<KedoObject*>(FindNamed(root, "b")));
    EXPECT_EQ(context.segments[0]->initCount, 1);
    // The build step keeps no record of earlier runs, so a second walk over b builds its segment
    // again.
    EXPECT_EQ(context.segments[2]->initCount, 2);
    root->Release();
}

} // namespace
