// Tread units: tread objects in place of the named wheel nodes, their textures following the ground
// speed at full priority only.
#include "game/objects/units/TreadClass.h"

#include "game/objects/model/PhysicsManager.h"
#include "game/objects/units/CraftFixture_test.h"
#include "game/objects/units/TreadObject.h"
#include "game/objects/units/TreadPhysics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class TreadTest : public CraftTest {
protected:
    void TearDown() override {
        // The priority is a static that outlives the test, so it goes back to 2 for whatever runs
        // next.
        PhysicsManager::sCurrentPrio = 2;
        CraftTest::TearDown();
    }
    static TreadClass* Tread(const std::string& keys) {
        const std::string text =
            "[GameObjectClass]\nclassLabel = \"tread\"\ngeometryName = \"buggy.msh\"\n" + keys;
        return KedoCast<TreadClass>(classtest::MakeClass("tank", text, gTreadClass));
    }
    // Moves the unit along its forward axis (+z) at the speed and runs the tread update.
    static void Roll(GameObject* unit, float speed, float dt) {
        auto* physics = KedoCast<TreadPhysics>(unit->GetTransform());
        physics->SetVelocity(KedoVector3(0.0f, 0.0f, speed));
        // UpdateTreads is called directly, so no hover step alters the speed first and the
        // priority plays no part.
        physics->UpdateTreads(dt);
    }
};

// Covers the three modes, a negative and a fractional speed factor and a node the mesh lacks;
// slots five to eight get no key.
constexpr const char* kTreads = "[Physics]\n"
                                "treadObj1 = \"wheel_fl\" 0 1.0\n"
                                "treadObj2 = \"nosuchnode\" 1 1.0\n"
                                "treadObj3 = \"wheel_rl\" 1 -2.0\n"
                                "treadObj4 = \"wheel_rr\" 2 0.5\n";

} // namespace

TEST_F(TreadTest, NamedNodesBecomeTreadsAndMissingOnesAreIgnored) {
    EXPECT_EQ(gTreadClass.GetCategory(), 2);
    TreadClass* cls = Tread(kTreads);
    ASSERT_NE(cls, nullptr);
    // The file constructor does not set the category itself, so this checks that it arrives from
    // the parent through the base class.
    EXPECT_EQ(cls->GetCategory(), 2);
    auto* tread = KedoCast<TreadObject>(Node(cls->GetMesh(), "wheel_fl"));
    ASSERT_NE(tread, nullptr);
    EXPECT_EQ(tread->GetMode(), TreadObject::kRotate);
    EXPECT_EQ(tread->GetSpeed(), 1.0f);
    EXPECT_LT(tread->GetSide(), 0.0f) << "the front left wheel sits left of the centre";
    // No key names this wheel, so its exact type must still be the plain object.
    EXPECT_EQ(Node(cls->GetMesh(), "wheel_fr")->GetTypeID(), KedoObject::rtti);

    GameObject* unit = Build(cls);
    auto* physics = KedoCast<TreadPhysics>(unit->GetTransform());
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->GetTread(0), Node(unit, "wheel_fl"));
    EXPECT_NE(physics->GetTread(0), tread); // the unit's own copy
    // Index 1 is "treadObj2", whose node is not found; index 4 below has no key at all.
    EXPECT_EQ(physics->GetTread(1), nullptr);
    EXPECT_EQ(physics->GetTread(2), Node(unit, "wheel_rl"));
    EXPECT_EQ(physics->GetTread(4), nullptr);
    unit->Release();
}

TEST_F(TreadTest, TexturesFollowTheGroundSpeedBothWays) {
    GameObject* unit = Build(Tread(kTreads));
    auto* physics = KedoCast<TreadPhysics>(unit->GetTransform());
    TreadObject* wheel = physics->GetTread(0);
    TreadObject* track = physics->GetTread(2);
    TreadObject* side = physics->GetTread(3);

    // A quarter turn of the wheel: the texture turns by pi/2 about its centre.
    Roll(unit, 0.25f, 1.0f);
    EXPECT_NEAR(wheel->GetScroll(), 0.25f, 1e-5f);
    const KedoMatrix& m = wheel->GetTextureMatrix();
    // At a scroll of 0.25 the angle is pi/2, so c = 0 and s = 1: right is (0, 1), up is (-1, 0),
    // and the position is 0.5 - 0.5 * (0 - 1) = 1 in x and 0.5 - 0.5 * (1 + 0) = 0 in y.
    EXPECT_NEAR(m.right.x, 0.0f, 1e-5f);
    EXPECT_NEAR(m.right.y, 1.0f, 1e-5f);
    EXPECT_NEAR(m.up.x, -1.0f, 1e-5f);
    EXPECT_NEAR(m.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(m.position.y, 0.0f, 1e-5f);
    // A negative speed factor runs the track the other way; mode 2 scrolls v.
    EXPECT_NEAR(track->GetScroll(), -0.5f, 1e-5f);
    // 0.25 * -2.0 = -0.5 in u for the track, and 0.25 * 0.5 = 0.125 in v for the side tread.
    EXPECT_NEAR(track->GetTextureMatrix().position.x, -0.5f, 1e-5f);
    EXPECT_NEAR(side->GetTextureMatrix().position.y, 0.125f, 1e-5f);

    // Reversing runs the scroll back past 0: fmod keeps the sign.
    Roll(unit, -1.0f, 0.5f);
    // The wheel goes to 0.25 - 1.0 * 0.5 = -0.25; the track's factor of -2.0 takes it from -0.5 up
    // by 1.0 to 0.5.
    EXPECT_NEAR(wheel->GetScroll(), -0.25f, 1e-5f);
    EXPECT_NEAR(track->GetScroll(), 0.5f, 1e-5f);
    // Whole turns wrap.
    Roll(unit, 3.0f, 1.0f);
    // -0.25 + 3.0 = 2.75, of which fmod keeps 0.75.
    EXPECT_NEAR(wheel->GetScroll(), 0.75f, 1e-5f);
    unit->Release();
}

TEST_F(TreadTest, BelowFullPriorityTheTreadsStandStill) {
    GameObject* unit = Build(Tread(kTreads));
    auto* physics = KedoCast<TreadPhysics>(unit->GetTransform());
    physics->SetVelocity(KedoVector3(0.0f, 0.0f, 5.0f));
    PhysicsManager::sCurrentPrio = 1;
    // Goes through ApplyDynamics because the priority test sits there; the speed is not 0, so a
    // scroll of 0 shows that the treads were not updated.
    physics->ApplyDynamics(PhysicsManager::kFixedStep);
    EXPECT_EQ(physics->GetTread(0)->GetScroll(), 0.0f);
    PhysicsManager::sCurrentPrio = 2;
    physics->ApplyDynamics(PhysicsManager::kFixedStep);
    EXPECT_NE(physics->GetTread(0)->GetScroll(), 0.0f);
    unit->Release();
}

namespace {

class DemoTreadTest : public CraftTest {
protected:
    void PutFiles() override {
        Put("Meshes/buggy.gcm", Demo("Meshes/buggy.gcm"));
        Put("Meshes/buggy.anm", Demo("Meshes/buggy.anm"));
        Put("tread_buggy.odf", Demo("Data/odf/tread_buggy.odf"));
    }
};

} // namespace

TEST_F(DemoTreadTest, TheDemoTreadClassLoadsByItsLabelWithBothTreads) {
    // Found by name and made through the label in its own file, unlike the tests above, which pass
    // gTreadClass as the parent themselves.
    auto* cls = KedoCast<TreadClass>(GameObjectClass::Find("tread_buggy"));
    ASSERT_NE(cls, nullptr);
    GameObject* unit = Build(cls);
    auto* physics = KedoCast<TreadPhysics>(unit->GetTransform());
    ASSERT_NE(physics, nullptr);
    EXPECT_NE(physics->GetTread(0), nullptr);
    EXPECT_NE(physics->GetTread(1), nullptr);
    EXPECT_EQ(physics->GetTread(2), nullptr);
    EXPECT_EQ(physics->GetSetAltitude(), 0.8f);
    unit->Release();
}
