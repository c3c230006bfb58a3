/*
 * Checks the three collision shapes through their shared interface, using small geometry whose
 * answers can be worked out by hand. The helpers supply a box five units along z, a soup of two
 * stacked floors and a counter for the polygons a shape hands out. The tests go from the bare
 * shape to the box to the soup, then to cloning. Soups and clones made on the heap are reference
 * counted, so each test that makes them also releases them, and the clone test follows the soup's
 * count from step to step.
 */
#include "engine/scene/collision/KedoCollision.h"

#include <gtest/gtest.h>

#include "engine/scene/collision/KedoAABB.h"
#include "engine/scene/collision/KedoAABBBlock_test.h"
#include "engine/scene/objects/KedoObject.h"

namespace {

int CountSectors(const KedoCollision& shape, const KedoVector3& lo, const KedoVector3& hi) {
    int calls = 0;
    // The comma expression counts the polygon and then answers 1. An answer of 0 would end the
    // walk, and the count would stick at one.
    shape.ForAllSectors(
        lo, hi, [](void* c, const int*, int, const float*, int) { return ++*static_cast<int*>(c), 1; },
        &calls);
    return calls;
}

// A unit box at (0, 0, 5) with its sphere.
KedoSphere UnitBox() {
    KedoSphere s;
    s.position = KedoVector4(0.0f, 0.0f, 5.0f, 1.0f);
    // Half extents: the box runs from z = 4 to z = 6, and from -1 to 1 in x and y.
    s.size = KedoVector3(1.0f, 1.0f, 1.0f);
    // The length of (1, 1, 1), so the sphere just reaches the box's corners.
    s.radius = 1.7320508f;
    return s;
}

// Two squares facing +y, at heights 0 and 2, over x and z from 0 to 2.
KedoAABB* TwoFloors() {
    // The order of the corners makes the squares face up: the first two edges of the lower one,
    // (0, 0, 2) and (2, 0, 0), have the cross product (0, 4, 0).
    const std::vector<KedoVector3> v = {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0},
                                        {0, 2, 0}, {0, 2, 2}, {2, 2, 2}, {2, 2, 0}};
    KedoAABB* soup = new (false) KedoAABB();
    soup->Create___(aabbtest::MakeBuilder(v, {{1, {0, 1, 2, 3}}, {2, {4, 5, 6, 7}}}), nullptr);
    // The caller receives a reference and has to release it.
    return soup;
}

} // namespace

TEST(KedoCollision, BareShapeNeverReportsAHit) {
    KedoObject owner("owner");
    KedoCollision shape(&owner);
    EXPECT_EQ(shape.GetTypeID(), CalcLowerCRC("KedoCollision", 0));
    EXPECT_FALSE(shape.RayTest({0, 0, 0}, {0, 0, 10}));
    // Starts with recognisable values, so that a write to the normal on a miss would show.
    KedoVector3 normal(7, 8, 9);
    EXPECT_EQ(shape.RayHit({0, 0, 0}, {0, 0, 10}, normal), 1.1f);
    EXPECT_EQ(normal.x, 7.0f);
    EXPECT_EQ(CountSectors(shape, {-100, -100, -100}, {100, 100, 100}), 0);
    // Compares addresses: the bare shape returns the shared object itself, not an equal copy.
    EXPECT_EQ(&shape.GetSphere(), &identitySphere);
}

TEST(KedoCollision, SphereShapeAnswersFromItsBox) {
    KedoSphereCollision shape;
    shape.SetSphere(UnitBox());
    EXPECT_TRUE(shape.IsTypeID(KedoCollision::rtti));
    EXPECT_TRUE(shape.RayTest({0, 0, 0}, {0, 0, 10}));
    EXPECT_FALSE(shape.RayTest({3, 0, 0}, {3, 0, 10}));
    KedoVector3 normal;
    // The segment is 10 long and enters at the face z = 4, so 4 / 10 = 0.4; that face looks back
    // towards the start, hence the normal's z of -1.
    EXPECT_FLOAT_EQ(shape.RayHit({0, 0, 0}, {0, 0, 10}, normal), 0.4f);
    EXPECT_EQ(normal.z, -1.0f);
    // A box has no polygons to hand out, so this kind keeps the base's empty answer even when the
    // query encloses it.
    EXPECT_EQ(CountSectors(shape, {-100, -100, -100}, {100, 100, 100}), 0);
    EXPECT_EQ(shape.GetSphere().position.z, 5.0f);
}

TEST(KedoCollision, PolygonShapeAnswersFromItsSoup) {
    KedoAABB* soup = TwoFloors();
    KedoPolyCollision shape;
    shape.AttachSoup(soup);
    shape.SetSphere(UnitBox());
    EXPECT_TRUE(shape.IsTypeID(KedoSphereCollision::rtti));
    EXPECT_TRUE(shape.IsTypeID(KedoCollision::rtti));
    EXPECT_TRUE(shape.IsTypeID(KedoRef::rtti));
    EXPECT_FALSE(shape.IsTypeID(KedoPolySoup::rtti));

    KedoVector3 normal;
    // The segment falls 4 units from y = 3. It meets the upper floor after 1 unit, at 0.25, and
    // the lower after 3, at 0.75; the nearer one is expected.
    EXPECT_FLOAT_EQ(shape.RayHit({1, 3, 1}, {1, -1, 1}, normal), 0.25f);
    EXPECT_GT(normal.y, 0.0f);
    EXPECT_TRUE(shape.RayTest({1, 3, 1}, {1, -1, 1}));
    EXPECT_EQ(CountSectors(shape, {5, 5, 5}, {6, 6, 6}), 0);
    EXPECT_EQ(CountSectors(shape, {-1, -1, -1}, {3, 3, 3}), 2);
    EXPECT_EQ(shape.GetSphere().position.z, 5.0f); // the sphere is kept for GetSphere

    // A segment that only touches the soup at its end: a hit at 1.0 for RayHit, no hit for RayTest.
    EXPECT_EQ(shape.RayHit({1, 1, 1}, {1, 0, 1}, normal), 1.0f);
    // The segment starts below the upper floor and ends on the lower one. Its parameter is 1.0,
    // which fails the strict comparison with 1.
    EXPECT_FALSE(shape.RayTest({1, 1, 1}, {1, 0, 1}));
    // Missing everything.
    EXPECT_FALSE(shape.RayTest({5, 3, 5}, {5, -1, 5}));
    // Gives back only the test's own reference; the shape still holds one until its destructor
    // runs at the end of the scope.
    soup->Release();
}

TEST(KedoCollision, PolygonShapeWithoutSoupIsEmpty) {
    KedoPolyCollision shape;
    KedoVector3 normal(1, 2, 3);
    EXPECT_EQ(shape.RayHit({0, 1, 0}, {0, -1, 0}, normal), 1.1f);
    EXPECT_FALSE(shape.RayTest({0, 1, 0}, {0, -1, 0}));
    EXPECT_EQ(CountSectors(shape, {-1, -1, -1}, {1, 1, 1}), 0);
}

TEST(KedoCollision, ClonesCopyTheSphereAndShareTheSoup) {
    KedoObject a("a"), b("b");
    KedoAABB* soup = TwoFloors();
    KedoPolyCollision* shape = new (false) KedoPolyCollision(&a);
    shape->SetName("mesh");
    shape->SetSphere(UnitBox());
    shape->AttachSoup(soup);
    soup->Release(); // the shape holds it now
    ASSERT_EQ(soup->GetRefCount(), 1);

    // One clone on each side, since both must come out the same.
    KedoCollision* copies[] = {shape->CreateClone(&b, false), shape->CreateClone(&b, true)};
    for (KedoCollision* copy : copies) {
        auto* poly = KedoCast<KedoPolyCollision>(copy);
        ASSERT_NE(poly, nullptr);
        EXPECT_EQ(poly->GetOwner(), &b);
        EXPECT_EQ(poly->GetNameCRC(), shape->GetNameCRC());
        EXPECT_EQ(poly->GetSoup(), soup);
        EXPECT_EQ(poly->GetSphere().position.z, 5.0f);
    }
    // One count each for the source and its two clones.
    EXPECT_EQ(soup->GetRefCount(), 3);
    shape->Release();
    copies[0]->Release();
    // Only the second clone is left, and its count alone must keep the soup usable for the ray
    // below.
    EXPECT_EQ(soup->GetRefCount(), 1);
    KedoVector3 normal;
    EXPECT_FLOAT_EQ(copies[1]->RayHit({1, 3, 1}, {1, -1, 1}, normal), 0.25f);
    copies[1]->Release();

    // The other kinds copy what they have.
    KedoSphereCollision sphere(&a);
    sphere.SetSphere(UnitBox());
    KedoCollision* sphereCopy = sphere.CreateClone(&b, false);
    // CreateClone returns the base type, so the cast shows that the override built the derived
    // kind.
    ASSERT_NE(KedoCast<KedoSphereCollision>(sphereCopy), nullptr);
    EXPECT_EQ(sphereCopy->GetSphere().position.z, 5.0f);
    sphereCopy->Release();
    KedoCollision bare(&a);
    KedoCollision* bareCopy = bare.CreateClone(&b, false);
    EXPECT_EQ(bareCopy->GetTypeID(), KedoCollision::rtti);
    EXPECT_EQ(bareCopy->GetOwner(), &b);
    bareCopy->Release();
}
