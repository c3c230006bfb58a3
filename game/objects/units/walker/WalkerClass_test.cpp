// Walker and person classes read from class files: the prototype's values, the step sound and its
// overrides, the effector slots, the animation keys, and the physics every built walker gets.
#include "game/objects/units/walker/WalkerClass.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/KedoCRC.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "game/objects/model/ObjectsFixture_test.h"
#include "game/objects/units/walker/PersonClass.h"
#include "game/objects/units/walker/WalkerPhysics.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundTestSupport_test.h"

namespace {

// Runs each test with the figure's animations and a sound engine that knows just "thud" and
// "clank", so another sound name stands for one that cannot be found.
class WalkerClassTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Put("figure.anm", Demo("Meshes/figure.anm"));
        Start();
        engine = soundtest::StartTestEngine({{"thud", 1.0f}, {"clank", 1.0f}});
    }
    void TearDown() override {
        // Classes go before the engine stops, because a WalkerClass drops its step sound when it
        // is destroyed.
        classtest::FlushClasses();
        soundtest::StopTestEngine();
        ObjectsTest::TearDown();
    }
    // The label in the text stays "walker" whatever the parent; the inherited values come from the
    // parent passed in. Text for another section must begin with that section's header.
    static WalkerClass* Walker(const std::string& text, const char* name = "testwalker",
                               const WalkerClass& parent = gWalkerClass) {
        return KedoCast<WalkerClass>(classtest::MakeClass(
            name, "[GameObjectClass]\nclassLabel = \"walker\"\ngeometryName = \"figure.msh\"\n" + text,
            parent));
    }
    // The name CRC of the sound's description, 0 for none.
    static unsigned int Named(const Sound* sound) {
        // Compares by name instead of by pointer, so a test can tell which of two keys won. A
        // missing sound and one without a description both give 0.
        return sound && sound->GetDesc() ? sound->GetDesc()->GetNameCRC() : 0u;
    }

    soundtest::TestEngine* engine = nullptr;
};

} // namespace

TEST_F(WalkerClassTest, FileWithoutWalkerKeysGivesThePrototype) {
    // Both prototypes are built by the same constructor and must hand down the same values. Each
    // class made here has a name of its own.
    for (const WalkerClass* proto : {&gWalkerClass, &gRv_WalkerClass}) {
        WalkerClass* cls = Walker("", proto == &gWalkerClass ? "plain" : "plainrv", *proto);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->GetCategory(), 2);
        EXPECT_EQ(cls->velocForward, 0.0f);
        EXPECT_EQ(cls->velocReverse, 0.0f);
        EXPECT_EQ(cls->velocStrafe, 0.0f);
        EXPECT_EQ(cls->accelThrust, 30.0f);
        EXPECT_EQ(cls->accelDrag, 10.0f);
        EXPECT_EQ(cls->omegaSpin, 1.7f);
        EXPECT_EQ(cls->omegaTurn, 1.7f);
        EXPECT_EQ(cls->alphaSteer, 7.0f);
        EXPECT_EQ(cls->gravityScale, 1.0f);
        EXPECT_EQ(cls->flattenTrack, 5.0f);
        EXPECT_EQ(cls->fixedRate, 0);
        EXPECT_EQ(cls->stepSound, nullptr);
        EXPECT_EQ(cls->stepSoundRangeOverride, -1.0f);
        for (int i = 0; i < WalkerClass::kMaxLegs; ++i) {
            EXPECT_EQ(cls->legEffectors[i], 0u);
            EXPECT_EQ(cls->footEffectors[i], 0u);
        }
        // With no "[Animations]" keys the slots stay null even though the class's cache may hold
        // animations: a slot is filled by its key alone.
        for (KedoAnimation* anim : cls->anims) EXPECT_EQ(anim, nullptr);
        EXPECT_EQ(cls->GetVelocForward(), 0.0f);
        ASSERT_NE(cls->GetMesh(), nullptr);
        // The mesh's transform must be the template physics that the file constructor puts in as
        // its last step.
        EXPECT_NE(KedoCast<WalkerPhysics>(cls->GetMesh()->GetTransform()), nullptr);
    }
}

TEST_F(WalkerClassTest, StepSoundKeysAndTheirOverrides) {
    // An empty sound means that none is expected. The second and third cases swap the two lines
    // and still give "clank", since the loop over the keys sets the order and not the file. In the
    // fourth the unknown name leaves no sound, so the range of 30 is not read and −1 stays. In the
    // fifth the empty second key removes the "thud" that the first one loaded.
    struct Case {
        const char* keys;
        const char* sound;
        float range;
    } const cases[] = {
        {"stepSound = \"thud\"\nstepSoundRangeOverride = 30\n", "thud", 30.0f},
        {"stepSound = \"thud\"\nstepObjectSound = \"clank\"\n", "clank", -1.0f},
        {"stepObjectSound = \"clank\"\nstepSound = \"thud\"\n", "clank", -1.0f},
        {"stepSound = \"nosuchsound\"\nstepSoundRangeOverride = 30\n", "", -1.0f},
        {"stepSound = \"thud\"\nstepObjectSound = \"\"\n", "", -1.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Names run from step0 to step4, one class for each case.
        WalkerClass* cls =
            Walker(std::string("[Physics]\n") + c.keys, ("step" + std::to_string(n++)).c_str());
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(Named(cls->stepSound), c.sound[0] ? CalcLowerCRC(c.sound, 0) : 0u) << c.keys;
        EXPECT_EQ(cls->stepSoundRangeOverride, c.range) << c.keys;
    }
}

// Three classes: a parent with a sound and both overrides, a child that adds nothing, and a child
// that empties the sound.
TEST_F(WalkerClassTest, EmptyStepSoundRemovesTheInheritedOneAndItsOverrides) {
    WalkerClass* parent = Walker(
        "[Physics]\nstepSound = \"thud\"\nstepSoundRangeOverride = 30\nstepSoundVolumeOverride = 0.5\n",
        "loudfeet");
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(parent->stepSound, nullptr);
    WalkerClass* same = Walker("", "samefeet", *parent);
    // The same Sound object is shared, with each class holding its own reference, and is not
    // loaded a second time.
    EXPECT_EQ(same->stepSound, parent->stepSound);
    EXPECT_EQ(same->stepSoundVolumeOverride, 0.5f);
    // The 99 is there to be ignored: once the sound is gone, ReadStepSound returns before reading
    // the override.
    WalkerClass* quiet =
        Walker("[Physics]\nstepSound = \"\"\nstepSoundRangeOverride = 99\n", "quietfeet", *parent);
    EXPECT_EQ(quiet->stepSound, nullptr);
    // Not read without a sound: the inherited value stays.
    EXPECT_EQ(quiet->stepSoundRangeOverride, 30.0f);
}

// The child gives only its third leg, so slot 0 must come from the parent and slot 2 from the
// file.
TEST_F(WalkerClassTest, EffectorSlotsKeepWhatIsNotGiven) {
    WalkerClass* parent =
        Walker("[Physics]\nlegEff1 = \"leg_l\"\nfootEff1 = \"foot_l\"\nfixedRate = 1\n", "legs");
    WalkerClass* child = Walker("[Physics]\nlegEff3 = \"leg_r\"\n", "morelegs", *parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->legEffectors[0], CalcLowerCRC("leg_l", 0));
    EXPECT_EQ(child->footEffectors[0], CalcLowerCRC("foot_l", 0));
    EXPECT_EQ(child->legEffectors[2], CalcLowerCRC("leg_r", 0));
    // Naming a leg does not name its foot: "footEff3" is given by neither class and stays 0.
    EXPECT_EQ(child->footEffectors[2], 0u);
    // An integer key left out of the child's file is inherited in the same way.
    EXPECT_EQ(child->fixedRate, 1);
}

TEST_F(WalkerClassTest, AnimationKeysNameTheClassesOwnAnimations) {
    // "idle" and "walk" are cycles of the figure, so the class's cache can resolve both names.
    WalkerClass* parent = Walker("[Animations]\nanimStand = \"idle\"\nanimWalk = \"walk\"\n", "animated");
    ASSERT_NE(parent, nullptr);
    KedoAnimation* idle = parent->GetAnimations().FindItem(int(CalcLowerCRC("idle", 0)));
    ASSERT_NE(idle, nullptr);
    // The slot holds the cache's own pointer, not a copy of the animation.
    EXPECT_EQ(parent->anims[WalkerClass::kStand], idle);
    EXPECT_NE(parent->anims[WalkerClass::kWalk], nullptr);
    EXPECT_EQ(idle->GetRootMotion(), 1); // the body, not the animation, moves the walker
    // A name the class does not load gives none, not the parent's.
    WalkerClass* child = Walker("[Animations]\nanimWalk = \"strut\"\n", "strutting", *parent);
    EXPECT_EQ(child->anims[WalkerClass::kWalk], nullptr);
    // "animStand" is absent from the child's file, so the parent's animation stays, unlike the
    // walk slot, whose key is present but cannot be resolved.
    EXPECT_NE(child->anims[WalkerClass::kStand], nullptr);
}

// Checks the prototype first and then a class read from a file, whose constructor sets neither
// category nor flag and so shows that both are inherited.
TEST_F(WalkerClassTest, PersonIsAWalkerOfItsOwnCategory) {
    EXPECT_EQ(gPersonClass.GetCategory(), 3);
    EXPECT_NE(gPersonClass.GetObjectFlags() & OBJECT_FLAG_NOTARGETBOX, 0u);
    auto* person =
        KedoCast<PersonClass>(classtest::MakeClass("trooper",
                                                   "[GameObjectClass]\nclassLabel = \"person\"\ngeometryName "
                                                   "= \"figure.msh\"\n[Physics]\nvelocForward = 4\n",
                                                   gPersonClass));
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->GetCategory(), 3);
    EXPECT_NE(person->GetObjectFlags() & OBJECT_FLAG_NOTARGETBOX, 0u);
    // A walker key is read for a person too, because PersonClass passes the file on to the
    // WalkerClass constructor, which also supplies the WalkerPhysics checked below.
    EXPECT_EQ(person->velocForward, 4.0f);
    EXPECT_NE(KedoCast<WalkerPhysics>(person->GetMesh()->GetTransform()), nullptr);
}
