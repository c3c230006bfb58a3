// Prop collision proxies: placed on a prop they borrow its shape and matrix; cleared they have none.
#include "game/environment/terrain/props/PropCollisionObject.h"

#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/objects/KedoTransform.h"
#include "game/environment/terrain/props/PropObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/ObjectsFixture_test.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// A prop that holds a shape and a placement of its own choosing.
class ShapedProp : public PropObject {
public:
    KedoCollision* GetCollisionObject() const override { return collision; }
    const KedoMatrix& GetMatrix() const override { return matrix; }
    KedoCollision* collision = nullptr;
    KedoMatrix matrix;
};
} // namespace

TEST_F(ObjectsTest, APropProxyBorrowsThePropsShapeUntilCleared) {
    Start();
    auto* proxy = new (true) PropCollisionObject;
    EXPECT_FALSE(proxy->IsInUse());
    EXPECT_EQ(proxy->GetCollision(), nullptr);
    EXPECT_EQ(proxy->GetPlayerIndex(), -1);
    EXPECT_EQ(proxy->GetObjectFlags(), unsigned(OBJECT_FLAG_NORADAR));
    const uint32_t flags = proxy->GetTransform()->GetFlags();
    EXPECT_TRUE(flags & KedoTransform::kActive);     // apply dynamics
    EXPECT_FALSE(flags & KedoTransform::kDynamic);   // no collisions generated
    EXPECT_TRUE(flags & KedoTransform::kCollidable); // collisions received
    EXPECT_TRUE(flags & KedoTransform::kPushable);   // movable

    auto* shape = new (false) KedoSphereCollision(nullptr);
    ShapedProp prop;
    prop.collision = shape;
    prop.matrix = KedoMatrix(KedoQuaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f), KedoVector3(7, 8, 9));
    proxy->Setup(&prop);
    EXPECT_TRUE(proxy->IsInUse());
    EXPECT_EQ(proxy->GetCollision(), shape);
    EXPECT_FLOAT_EQ(proxy->GetPosition().y, 8.0f);
    EXPECT_NEAR(std::fabs(proxy->GetRotation().y), 0.70710678f, 1e-5f);
    proxy->Clear();
    EXPECT_FALSE(proxy->IsInUse());
    EXPECT_EQ(proxy->GetCollision(), nullptr);
    EXPECT_EQ(shape->GetRefCount(), 1); // the proxy let go of it
    shape->Release();
    proxy->Release();
}
