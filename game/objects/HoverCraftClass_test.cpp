// Hover classes read from class files: the side-acceleration fall-back, the prototype's values for a
// file without keys, both labels, the height offset, and the physics every built craft gets.
#include "game/objects/HoverCraftClass.h"

#include <gtest/gtest.h>

#include <string>

#include "game/objects/HoverPhysics.h"
#include "game/objects/ObjectsFixture_test.h"
#include "game/objects/SoundClass.h"

namespace {

// Adds a helper that makes a class from the given text, with the hover header put in front and
// gHoverCraft as its prototype.
class HoverCraftClassTest : public ObjectsTest {
protected:
    HoverCraftClass* Class(const std::string& text, const char* name = "testhover") {
        // The cast does not check the type, so a test's null check only shows that some class was
        // made.
        return static_cast<HoverCraftClass*>(
            classtest::MakeClass(name, "[GameObjectClass]\nclassLabel = \"hover\"\n" + text, gHoverCraft));
    }
};

} // namespace

// Each row gives the keys and the two side accelerations expected from them. With no keys the
// thrust values are 25 and 0, and a negative side value takes its thrust value. In the fifth row
// -2 therefore becomes 25 and the flying value becomes 12, while the explicit 0 in the last row is
// kept although the flying thrust is 12.
TEST_F(HoverCraftClassTest, SideAccelerationFallsBackOnlyWhenNegative) {
    Start();
    struct Case {
        const char* keys;
        float strafe, strafeFly;
    } const cases[] = {
        {"", 25.0f, 0.0f},
        {"accelThrust = 40\n", 40.0f, 0.0f},
        {"accelStrafe = 0\n", 0.0f, 0.0f},
        {"accelThrust = 40\naccelStrafe = 10\n", 10.0f, 0.0f},
        {"accelStrafe = -2\naccelThrustFly = 12\n", 25.0f, 12.0f},
        {"accelStrafeFly = 0\naccelThrustFly = 12\n", 25.0f, 0.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives every row a class name of its own, from "fallback0" to "fallback5".
        HoverCraftClass* cls =
            Class(std::string("[Physics]\n") + c.keys, ("fallback" + std::to_string(n++)).c_str());
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->tuning.accelStrafe, c.strafe) << c.keys;
        EXPECT_EQ(cls->tuning.accelStrafeFly, c.strafeFly) << c.keys;
    }
}

TEST_F(HoverCraftClassTest, FileWithoutKeysGivesThePrototypesCraft) {
    Start();
    HoverCraftClass* cls = Class("");
    ASSERT_NE(cls, nullptr);
    HoverTuning expected;
    // The expected side values are replaced by the thrust values, because the class has already
    // applied the fall-back that a plain HoverTuning has not.
    expected.accelStrafe = expected.accelThrust;
    expected.accelStrafeFly = expected.accelThrustFly;
#define KEDO_EXPECT_FIELD(name, value) EXPECT_EQ(cls->tuning.name, expected.name) << #name;
    // Expands to one check per field in the tuning list, so a field added to that list is compared
    // here too.
    KEDO_HOVER_TUNING(KEDO_EXPECT_FIELD)
#undef KEDO_EXPECT_FIELD
    EXPECT_EQ(cls->GetCategory(), 1);
    EXPECT_EQ(cls->animLoop, nullptr);
    EXPECT_EQ(cls->animFin, nullptr);
    EXPECT_EQ(cls->animMove, nullptr);
    // Every sound slot has an entry even when the file names no sound; only the sound inside it is
    // null.
    for (SoundClass* entry : cls->sounds) {
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetSound(), nullptr);
    }
    // The template drives a hover physics made from these values; so does every craft built.
    auto* physics = KedoCast<HoverPhysics>(cls->GetMesh()->GetTransform());
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->GetSetAltitude(), 1.7f);
    EXPECT_EQ(physics->GetTopSpeed(), 50.0f);
    EXPECT_TRUE(physics->CanStrafe());
    EXPECT_TRUE(physics->CanMoveFollowingPop());
    EXPECT_EQ(physics->GetSavedTopSpeed(), 50.0f);
    // The craft must carry a physics of its own, not the template's, with the same tuning.
    GameObject* craft = Build(cls, {0.0f, 10.0f, 0.0f});
    ASSERT_NE(craft, nullptr);
    auto* built = KedoCast<HoverPhysics>(craft->GetTransform());
    ASSERT_NE(built, nullptr);
    EXPECT_NE(built, physics);
    EXPECT_EQ(built->GetTuning().velocReverse, 35.0f);
    for (int i = 0; i < HoverPhysics::kSoundSlots; ++i) EXPECT_NE(built->GetHoverSound(i), nullptr);
    craft->Release();
}

TEST_F(HoverCraftClassTest, BothLabelsMakeHoverClasses) {
    // Both files are in place before Start, and the classes are then found by name without the
    // helper.
    Put("plainhover.odf", "[GameObjectClass]\nclassLabel = \"hover\"\n[Physics]\nvelocForward = 30\n");
    Put("aihover.odf", "[GameObjectClass]\nclassLabel = \"Rv_Hover\"\n[Physics]\nsetAltitude = 2.5\n");
    Start();
    auto* plain = KedoCast<HoverCraftClass>(GameObjectClass::Find("plainhover"));
    auto* ai = KedoCast<HoverCraftClass>(GameObjectClass::Find("aihover"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(plain->tuning.velocForward, 30.0f);
    EXPECT_EQ(ai->tuning.setAltitude, 2.5f);
    EXPECT_EQ(ai->GetParent(), &gRv_HoverCraftClass);
}

// Without geometry there is nothing to subtract, so an altitude of 2 gives 2. With the buggy mesh
// the default altitude of 1.7 is lowered by the y dimension.
TEST_F(HoverCraftClassTest, HeightOffsetIsHoverHeightLessHalfHeight) {
    Start();
    HoverCraftClass* bare = Class("[Physics]\nsetAltitude = 2\n", "bare");
    EXPECT_EQ(bare->GetHeightOffset(), 2.0f);
    HoverCraftClass* buggy = Class("geometryName = \"buggy.gcm\"\n", "buggy1");
    const float half = buggy->GetMesh()->GetDimensions().y;
    ASSERT_GT(half, 0.0f);
    EXPECT_NEAR(buggy->GetHeightOffset(), 1.7f - half, 1e-6f);
    HoverCraftClass* level = Class(
        "geometryName = \"buggy.gcm\"\n[Physics]\nsetAltitude = " + std::to_string(half) + "\n", "buggy2");
    // std::to_string writes six decimals, so the altitude read back may differ slightly from half;
    // the tolerance covers that.
    EXPECT_NEAR(level->GetHeightOffset(), 0.0f, 1e-5f);
}
