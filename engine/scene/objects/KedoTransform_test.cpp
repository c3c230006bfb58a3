/*
 * Checks the bare body's resting constants, what a clone takes from its source, and the box
 * reported for an owner. The first test passes a null owner, since none of the calls it makes
 * reads one. The other two build counted scene objects and release them at the end, while the box
 * test keeps its body on the stack and changes the owner between queries, so each query must read
 * the owner afresh.
 */
#include "engine/scene/objects/KedoTransform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/objects/KedoObject.h"

namespace {

// An owner with dimensions, as entities have.
class BoxObject : public KedoObject {
public:
    using KedoObject::KedoObject;
    const KedoVector4& GetDimensions() const override { return dims; }
    KedoVector4 dims{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace

TEST(KedoTransform, BareBodyIsAtRestAndImmovable) {
    KedoTransform body(nullptr);
    EXPECT_EQ(body.GetFlags(),
              KedoTransform::kActive | KedoTransform::kCollidable | KedoTransform::kPushable);
    EXPECT_FALSE(body.IsDynamic());
    EXPECT_EQ(body.GetTypeID(), CalcLowerCRC("KedoTransform", 0));
    EXPECT_TRUE(body.IsTypeID(KedoUnknown::rtti));
    EXPECT_EQ(body.GetMass(), 1.1e10f);
    EXPECT_EQ(body.GetMassInv(), 0.0f);
    for (const KedoVector3& v :
         {body.GetVelocity(), body.GetOmega(), body.GetAcceleration(), body.GetAlpha()}) {
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(body.GetInertialMatrixInv()(r, c), 0.0f);
    EXPECT_FLOAT_EQ(body.GetStaticFriction(), 0.8f);
    EXPECT_FLOAT_EQ(body.GetDynamicFriction(), 0.3f);
    EXPECT_FLOAT_EQ(body.GetNormalRestitution(), 0.5f);
    EXPECT_FLOAT_EQ(body.GetTangentRestitution(), 0.5f);
    EXPECT_EQ(body.KedoUnknown::CreateClone(false), nullptr);

    // It adds nothing to a contact's collision matrix: zeros with a fourth column of ones.
    KedoMatrix k;
    // The arm is non-zero so that any dependence on it would show up in the zeros checked below.
    body.SetCollisionMatrix(k, KedoVector3(1.0f, 2.0f, 3.0f));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(k(r, c), c == 3 ? 1.0f : 0.0f);
}

TEST(KedoTransform, CloneCopiesNameAndTheFourFlagsForTheNewOwner) {
    KedoObject* a = new (false) KedoObject("a");
    KedoObject* b = new (false) KedoObject("b");
    KedoTransform* body = new (true) KedoTransform(a);
    body->SetName("turret");
    // Active and collidable, which the constructor sets, are left off here, so a clone that merely
    // kept its constructor's flags would fail the comparison below.
    body->SetFlags(KedoTransform::kDynamic | KedoTransform::kPushable | 0x5); // low bits are a kind's own
    for (bool side : {false, true}) {
        KedoTransform* copy = body->CreateClone(b, side);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetOwner(), b);
        EXPECT_EQ(copy->GetNameCRC(), body->GetNameCRC());
        EXPECT_EQ(copy->GetFlags(), KedoTransform::kDynamic | KedoTransform::kPushable);
        // The caller owns the single reference to the copy and must release it.
        EXPECT_EQ(copy->GetRefCount(), 1);
        copy->Release();
    }
    body->Release();
    a->Release();
    b->Release();
}

// The world-axis box around the owner's oriented box uses only the owner's own placement.
TEST(KedoTransform, ExtentsBoundTheOwnersOrientedBox) {
    KedoObject* parent = new (false) KedoObject("parent");
    parent->SetPosition({100.0f, 0.0f, 0.0f});
    BoxObject* owner = new (false) BoxObject("owner");
    owner->Attach(parent);
    // The attachment to the parent keeps the owner alive from here on, so the test can go on using
    // the pointer until the parent is released.
    owner->Release();
    owner->SetPosition({1.0f, 2.0f, 3.0f});
    KedoTransform body(owner);

    // No size: a point box at the position.
    KedoVector3 min, max;
    body.GetExtents(min, max);
    // The parent stands at x = 100, so getting 1 rather than 101 shows that its placement is not
    // added.
    EXPECT_EQ(min.x, 1.0f);
    EXPECT_EQ(max.x, 1.0f);
    EXPECT_EQ(min.z, 3.0f);
    EXPECT_EQ(max.z, 3.0f);

    // A quarter turn about z swaps the x and y half sizes.
    const float h = std::sqrt(0.5f);
    owner->SetRotation({0.0f, 0.0f, h, h});
    owner->dims = KedoVector4(1.0f, 2.0f, 3.0f, 1.0f);
    // The time step has no effect on a bare body: the swept volume is just the current extents.
    // With half sizes 1, 2, 3 turned about z, x spans 1 ± 2, y spans 2 ± 1, and z keeps 3 ± 3.
    body.SweptVolume(0.5f, min, max);
    EXPECT_NEAR(min.x, 1.0f - 2.0f, 1e-6f);
    EXPECT_NEAR(max.x, 1.0f + 2.0f, 1e-6f);
    EXPECT_NEAR(min.y, 2.0f - 1.0f, 1e-6f);
    EXPECT_NEAR(max.y, 2.0f + 1.0f, 1e-6f);
    EXPECT_NEAR(min.z, 0.0f, 1e-6f);
    EXPECT_NEAR(max.z, 6.0f, 1e-6f);
    parent->Release();
}
