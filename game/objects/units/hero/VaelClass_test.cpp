// Hero classes read from class files on the demo figure: the attack, cycle and recover lists and how
// they share their arrays, the single action animations and the root weight taken from the
// limb-only ones, the deflection times and sounds, and the physics the template gets.
#include "game/objects/units/hero/VaelClass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "game/objects/model/ObjectsFixture_test.h"
#include "game/objects/units/hero/VaelPhysics.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundTestSupport_test.h"

namespace {

// Each test starts with the demo figure's animations and a sound engine that knows the names swish
// and clank, the two that the sound test asks for.
class VaelClassTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Put("figure.anm", Demo("Meshes/figure.anm"));
        Start();
        engine = soundtest::StartTestEngine({{"swish", 1.0f}, {"clank", 1.0f}});
    }
    // Classes hold references to sounds, so they are flushed while the sound engine still runs;
    // the base fixture goes down last.
    void TearDown() override {
        classtest::FlushClasses();
        soundtest::StopTestEngine();
        ObjectsTest::TearDown();
    }
    // Builds a class from file text. The given text follows the [GameObjectClass] keys, so it
    // opens its own section, such as [Physics], when it needs one. The parent is the prototype
    // whose values stand in for keys left out. KedoCast gives null for a class of another type,
    // which is why the tests assert the result first.
    static VaelClass* Hero(const std::string& text, const char* name = "hero",
                           const VaelClass& parent = gVael) {
        return KedoCast<VaelClass>(classtest::MakeClass(
            name, "[GameObjectClass]\nclassLabel = \"vael\"\ngeometryName = \"figure.msh\"\n" + text,
            parent));
    }
    // Looks the animation up by the CRC of its lower-case name in the class's own cache, where its
    // animation pointers are borrowed from, so the two can be compared as pointers.
    static KedoAnimation* Anim(VaelClass* cls, const char* name) {
        return cls->GetAnimations().FindItem(int(CalcLowerCRC(name, 0)));
    }
    // The attack entries as names ("-" for an empty one), up to the first `n`.
    static std::vector<std::string> Names(VaelClass* cls, KedoAnimation* const* entries, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            std::string name = "-";
            // The entry is tested for null first because Anim may itself give null for a
            // candidate, and two nulls would match and hide an empty entry behind a name.
            for (const char* candidate : {"attack_a", "attack_b", "attack_c", "attack_d", "attack_e",
                                          "recover", "windup", "idle", "walk"})
                if (entries[i] && entries[i] == Anim(cls, candidate)) name = candidate;
            out.push_back(name);
        }
        return out;
    }

    soundtest::TestEngine* engine = nullptr;
};

} // namespace

TEST_F(VaelClassTest, ThePrototypeLabelAndDefaults) {
    VaelClass* cls = Hero("");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->GetCategory(), 3);
    EXPECT_EQ(cls->attackCount, 0);
    EXPECT_EQ(cls->attackCycleCount, 0);
    EXPECT_EQ(cls->deflectLead, 0.4f);
    EXPECT_EQ(cls->deflectHold, 2.0f);
    for (KedoAnimation* a : cls->attacks) EXPECT_EQ(a, nullptr);
    EXPECT_EQ(cls->windup, nullptr);
    EXPECT_EQ(cls->throwSound, nullptr);
    ASSERT_NE(cls->GetMesh(), nullptr);
    // With no keys in the file, the class defaults of 0.4 and 2.0 seconds must reach the
    // template's physics, which starts in the ready state.
    auto* physics = KedoCast<VaelPhysics>(cls->GetMesh()->GetTransform());
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->GetDeflectLead(), 0.4f);
    EXPECT_EQ(physics->GetDeflectHold(), 2.0f);
    EXPECT_EQ(physics->GetState(), VaelPhysics::kReady);
}

TEST_F(VaelClassTest, AttackCycleAndRecoverListsShareTheirArrays) {
    // Seventeen names, nine and then eight, one more than the sixteen entries. The five names
    // repeat, so the sixth entry is attack_a again.
    const std::string many =
        "\"attack_a attack_b attack_c attack_d attack_e attack_a attack_b attack_c attack_d "
        "attack_e attack_a attack_b attack_c attack_d attack_e attack_a attack_b\"";
    // The lengths of entries and recovers set how many slots are compared. A trailing - therefore
    // also checks that nothing was written past the lists: three attacks and two cycle entries
    // fill slots 0 to 4, and slot 5 must stay empty.
    struct Case {
        const char* name;
        std::string keys;
        int attacks, cycles;
        std::vector<std::string> entries, recovers;
    } cases[] = {
        {"listandcycle",
         "animAttack = \"attack_a attack_b attack_c\"\nanimAttackCycle = \"attack_d attack_e\"\n",
         3,
         2,
         {"attack_a", "attack_b", "attack_c", "attack_d", "attack_e", "-"},
         {"-", "-", "-", "-", "-", "-"}},
        // Without an attack list the cycle follows the prototype's count, 0 for "vael".
        {"cycleonly",
         "animAttackCycle = \"attack_d  attack_e\"\n",
         0,
         2,
         {"attack_d", "attack_e", "-"},
         {"-", "-", "-"}},
        // Recover-cycle entries land at the attack count of this file, whatever the recover list holds.
        {"recovers",
         "animAttack = \"attack_a attack_b\"\nanimAttackCycle = \"attack_c\"\nanimRecover = \"recover\"\n"
         "animRecoverCycle = \"windup\"\n",
         2,
         1,
         {"attack_a", "attack_b", "attack_c", "-"},
         {"recover", "-", "windup", "-"}},
        // A 17th name is ignored and a cycle list then has no room.
        {"seventeen",
         "animAttack = " + many + "\nanimAttackCycle = \"attack_a\"\n",
         16,
         0,
         {"attack_a", "attack_b", "attack_c", "attack_d", "attack_e", "attack_a"},
         {"-", "-", "-", "-", "-", "-"}},
        // A name the mesh does not have leaves its entry empty but counts.
        {"unknown",
         "animAttack = \"attack_a nosuch attack_c\"\n",
         3,
         0,
         {"attack_a", "-", "attack_c", "-"},
         {"-", "-", "-", "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VaelClass* cls = Hero("[Animations]\n" + c.keys, c.name);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->attackCount, c.attacks);
        EXPECT_EQ(cls->attackCycleCount, c.cycles);
        EXPECT_EQ(Names(cls, cls->attacks, int(c.entries.size())), c.entries);
        EXPECT_EQ(Names(cls, cls->recovers, int(c.recovers.size())), c.recovers);
    }
}

// The parent's two attacks fill slots 0 and 1, and the child's file has no attack list, so its
// cycle entry must land in slot 2.
TEST_F(VaelClassTest, ACycleListWithoutAttackListAppendsToTheParentsCount) {
    VaelClass* parent = Hero("[Animations]\nanimAttack = \"attack_a attack_b\"\n", "parent");
    ASSERT_NE(parent, nullptr);
    VaelClass* child = Hero("[Animations]\nanimAttackCycle = \"attack_e\"\n", "child", *parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->attackCount, 2);
    EXPECT_EQ(child->attackCycleCount, 1);
    EXPECT_EQ(child->attacks[0], parent->attacks[0]);
    EXPECT_EQ(child->attacks[1], parent->attacks[1]);
    EXPECT_EQ(Names(child, child->attacks + 2, 1), (std::vector<std::string>{"attack_e"}));
    // Absent keys keep the parent's lists and times.
    VaelClass* plain = Hero("[Physics]\ndeflectHold = 3.5\n", "plain", *parent);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->attackCount, 2);
    EXPECT_EQ(plain->deflectLead, 0.4f);
    EXPECT_EQ(plain->deflectHold, 3.5f);
}

// The weight of entry 0 decides in VaelPhysics::RootMotionThrottle whether an animation drives the
// walker. At 0 the result is kNoOverride, so the throttle input stays in force during a throw,
// control, catch or block, while the attack and the power keep their weight and set the pace.
TEST_F(VaelClassTest, LimbOnlyAnimationsLoseTheirRootWeight) {
    VaelClass* cls =
        Hero("[Animations]\nanimAttack = \"attack_b\"\nanimThrow = \"throw\"\nanimControl = "
             "\"control\"\nanimCatch = \"catch\"\nanimDeflect = \"deflect\"\nanimForce = \"force\"\n");
    ASSERT_NE(cls, nullptr);
    for (KedoAnimation* a : {cls->throwAnim, cls->control, cls->catchAnim, cls->deflect}) {
        ASSERT_NE(a, nullptr);
        EXPECT_EQ((*a)[0].weight, 0.0f);
    }
    for (KedoAnimation* a : {cls->attacks[0], cls->force}) {
        ASSERT_NE(a, nullptr);
        EXPECT_GT((*a)[0].weight, 0.0f);
    }
}

// Two keys may name the same sound, as catch and deflect do here with clank.
TEST_F(VaelClassTest, SoundsAreTakenByNameAndAnAbsentKeyKeepsTheParents) {
    VaelClass* cls =
        Hero("[Physics]\nthrowSound = \"swish\"\ncatchSound = \"clank\"\ndeflectSound = \"clank\"\n");
    ASSERT_NE(cls, nullptr);
    EXPECT_NE(cls->throwSound, nullptr);
    EXPECT_NE(cls->catchSound, nullptr);
    EXPECT_NE(cls->deflectSound, nullptr);
    // Only the catch sound is named, so it changes from clank to swish while the throw sound stays
    // the parent's pointer.
    VaelClass* child = Hero("[Physics]\ncatchSound = \"swish\"\n", "child", *cls);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->throwSound, cls->throwSound);
    EXPECT_NE(child->catchSound, cls->catchSound);
}
