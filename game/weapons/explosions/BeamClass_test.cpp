/*
 * Checks a beam class made from class-file text, a child made from that class, and a shot built
 * from the child, so that reading, inheritance and building are covered in one chain.
 */
#include "game/weapons/explosions/BeamClass.h"

#include "game/objects/model/ClassFiles_test.h"
#include "game/objects/model/ObjectsFixture_test.h"
#include "game/weapons/OrdnancePhysics.h"

#include <gtest/gtest.h>

namespace {

class BeamTest : public ObjectsTest {};

TEST_F(BeamTest, ForwardSpeedIsAlwaysInstantAndTheValuesAreKept) {
    Start();
    auto* parent = static_cast<BeamClass*>(classtest::MakeClass(
        "beam_parent",
        "[GameObjectClass]\nclassLabel = \"beam\"\n[Physics]\nvelocForward = 250\nmaximumRange = 120\n"
        "damageValue = 30\nfriendScale = 0.25\nlifeSpan = 0.5\n",
        gBeam));
    ASSERT_NE(parent, nullptr);
    // The text asks for velocForward 250, yet the getter returns its constant, so the file's
    // number must not show here.
    EXPECT_EQ(parent->GetVelocForward(), 300000000.0f);
    EXPECT_EQ(parent->GetMaximumRange(), 120.0f);
    EXPECT_EQ(parent->GetDamage(), 30.0f);
    EXPECT_EQ(parent->GetFriendScale(), 0.25f);
    EXPECT_EQ(parent->GetLifeSpan(), 0.5f);
    EXPECT_EQ(parent->GetCategory(), 7);

    // A child keeps what it does not name.
    auto* child = static_cast<BeamClass*>(classtest::MakeClass(
        "beam_child", "[GameObjectClass]\nclassLabel = \"beam\"\n[Physics]\ndamageValue = 5\n", *parent));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetVelocForward(), 300000000.0f);
    // The child's text has no maximumRange, so 120 can only come from the parent; damageValue is
    // named and becomes 5.
    EXPECT_EQ(child->GetMaximumRange(), 120.0f);
    EXPECT_EQ(child->GetDamage(), 5.0f);

    // Its shots are plain ordnance.
    GameObject* shot = Build(child);
    ASSERT_NE(shot, nullptr);
    EXPECT_NE(KedoCast<OrdnancePhysics>(shot->GetTransform()), nullptr);
    shot->Release();
}

} // namespace
