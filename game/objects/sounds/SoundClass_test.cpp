// Sounds attached to game objects: the entries of a class file, and the regular, positioned and
// empty sound objects made from them, over a sound engine whose sample records every start.
#include "game/objects/sounds/SoundClass.h"

#include "game/objects/model/ObjectsFixture_test.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/sounds/EmptySoundObject.h"
#include "game/objects/sounds/PositionedSoundObject.h"
#include "game/objects/sounds/RegularSoundObject.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundController.h"
#include "platform/sound/SoundTestSupport_test.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using classtest::MakeClass;

// A playing sound whose end the test decides, over a buffer that keeps where it was put.
class TestController : public SoundController3D {
public:
    TestController() : SoundController3D(new soundtest::FakeBuffer(nullptr, SOUND_3D)) {
        GetBuffer()->Release(); // the controller's reference is the only one
    }
    // A test ends a sound by clearing the flag behind this; the sound object only finds out when
    // it next asks.
    bool IsPlaying() override { return playing; }
    void Stop() override { playing = false; }
    // Counts replays of the same controller. A restart that makes a new controller shows up in
    // gStarts instead, so the two ways of restarting can be told apart.
    bool Play(float) override {
        playing = true;
        ++replays;
        return true;
    }
    bool playing = true;
    int replays = 0;
};

// The arguments of one start and the controller it returned. The pointer isn't counted, so follow
// it only while the sound object still holds that controller; the plain values stay good after
// that.
struct Start {
    bool looping;
    float range, volume;
    TestController* controller;
};

// Every start of the sound, in order.
std::vector<Start> gStarts;

class RecordingSample : public Sample {
public:
    using Sample::Sample;
    // Notes the arguments as they arrive, which lets the tests check what range and volume the
    // sound objects ask for. The new controller's first reference goes to the caller, and gStarts
    // takes none.
    SoundController* Play3DControlled(Sound*, bool looping, float range, float volume) override {
        auto* c = new TestController;
        gStarts.push_back({looping, range, volume, c});
        return c;
    }
};

class RecordingEngine : public soundtest::TestEngine {
public:
    Sample* CreateSample(const char* name, bool) override {
        Sample* s = new RecordingSample(name);
        // If the cache takes the sample, it needs a reference besides the one handed to the
        // caller.
        if (CacheSample(s)) s->AddRef();
        return s;
    }
};

class SoundClassTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Start();
        gStarts.clear();
        engine = new RecordingEngine;
        // The recording engine must be in place before a test builds an entry, because the
        // SoundClass constructor asks the sound engine for its sound right away.
        SoundEngine::sInstance = engine;
        SoundBufferManager::Create();
        engine->Finalize();
    }
    void TearDown() override {
        // Classes go first: their sound entries release their sounds when destroyed, and the
        // engine should still be there for that. Clearing gStarts next forgets the uncounted
        // controller pointers.
        classtest::FlushClasses();
        gStarts.clear();
        SoundEngine::Destroy();
        SoundBufferManager::Destroy();
        SoundCategory::Destroy();
        ObjectsTest::TearDown();
    }
    // The entry of `key` read from the class-file text, with one reference for the test.
    static SoundClass* Entry(const std::string& text, const char* key, SoundClass* parent = nullptr) {
        // The file lives only for this call. That is enough, since the constructor of SoundClass
        // reads all it needs and keeps no pointer to the file.
        KedoFile file(nullptr, "rb");
        EXPECT_TRUE(file.LoadBytesForTests(text.data(), int32_t(text.size())));
        return new SoundClass("entry", parent, key, file);
    }
    // The controller of the newest start, or null before the first one, so a test that can't be
    // sure of a start checks it.
    static TestController* Last() { return gStarts.empty() ? nullptr : gStarts.back().controller; }

    RecordingEngine* engine = nullptr;
};

} // namespace

TEST_F(SoundClassTest, AnAbsentKeyInheritsTheParentsSound) {
    GameObjectClass* parent = MakeClass("loud", "[Physics]\nbaseSound = \"engine\"\n");
    ASSERT_NE(parent->GetBaseSound(), nullptr);
    ASSERT_NE(parent->GetBaseSound()->GetSound(), nullptr);
    // The child's text has no "[Physics]" section, so no field is read for the key and the sound
    // copied from the parent stays.
    GameObjectClass* child = MakeClass("loudchild", "[GameObjectClass]\n", *parent);
    EXPECT_EQ(child->GetBaseSound()->GetSound(), parent->GetBaseSound()->GetSound());
    // No parent is passed here, so there is nothing to inherit: the entry exists, but its sound is
    // null.
    GameObjectClass* quiet = MakeClass("quiet", "[GameObjectClass]\n");
    EXPECT_EQ(quiet->GetBaseSound()->GetSound(), nullptr);
    // A class without any sound gives its objects empty sound objects, which do nothing.
    GameObject* o = Build(quiet);
    SoundObject* sound = o->GetPhysics()->GetSoundObject();
    ASSERT_NE(KedoCast<EmptySoundObject>(sound), nullptr);
    sound->EnsurePlaying();
    // Even an explicit looping Play must leave gStarts empty, which shows that the object never
    // reaches the sample.
    sound->Play(true, 1.0f);
    sound->Update();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_TRUE(gStarts.empty());
    o->Release();
}

TEST_F(SoundClassTest, TheOverrideFlagAppliesTheEntrysRange) {
    // The companions are the key with a suffix: "takeoffSound" gives "takeoffSoundRangeOverride"
    // and "takeoffSoundVolumeOverride". The key passed in must match the text's spelling for all
    // three.
    SoundClass* entry = Entry("[Physics]\ntakeoffSound = \"engine\"\ntakeoffSoundRangeOverride = "
                              "80\ntakeoffSoundVolumeOverride = 0.5\n",
                              "takeoffSound");
    EXPECT_FLOAT_EQ(entry->GetRangeOverride(), 80.0f);
    GameObject* owner = Build(MakeClass("flier", "[GameObjectClass]\n"));
    // The flag has to be set before Instance: the sound object takes it in its constructor, and
    // Play uses that stored state without asking the owner again.
    owner->SetObjectFlags(owner->GetObjectFlags() | OBJECT_FLAG_SOUND_OVERRIDE);
    SoundObject* with = entry->Instance(*owner->GetClass(), owner);
    with->Play(false, 1.0f);
    ASSERT_EQ(gStarts.size(), 1u);
    EXPECT_FLOAT_EQ(gStarts[0].range, 80.0f);
    EXPECT_FLOAT_EQ(gStarts[0].volume, 0.5f);
    EXPECT_FALSE(gStarts[0].looping);
    // The first object gets no Update after this, so the change concerns only the object made
    // next, which takes the cleared flag as it is built.
    owner->SetObjectFlags(owner->GetObjectFlags() & ~OBJECT_FLAG_SOUND_OVERRIDE);
    SoundObject* without = entry->Instance(*owner->GetClass(), owner);
    without->Play(false, 1.0f);
    ASSERT_EQ(gStarts.size(), 2u);
    EXPECT_FLOAT_EQ(gStarts[1].range, 0.0f); // the description's own range
    EXPECT_FLOAT_EQ(gStarts[1].volume, -1.0f);
    with->Release();
    without->Release();
    entry->Release();
    owner->Release();
}

TEST_F(SoundClassTest, TogglingTheFlagRestartsALoopingSoundOnce) {
    SoundClass* entry = Entry("[Physics]\nhum = \"engine\"\nhumRangeOverride = 30\n", "hum");
    GameObject* owner = Build(MakeClass("hummer", "[GameObjectClass]\n"));
    SoundObject* sound = entry->Instance(*owner->GetClass(), owner);
    // The owner's flag is clear at this point, so the first playback starts without the override.
    // The second call finds a controller and starts nothing.
    sound->EnsurePlaying();
    sound->EnsurePlaying(); // already playing: nothing new
    ASSERT_EQ(gStarts.size(), 1u);
    EXPECT_TRUE(gStarts[0].looping);
    owner->SetObjectFlags(owner->GetObjectFlags() | OBJECT_FLAG_SOUND_OVERRIDE);
    // This step sees the flag differ from the stored state, drops the controller and starts a new
    // one with the entry's range of 30: start number two.
    sound->Update();
    ASSERT_EQ(gStarts.size(), 2u);
    EXPECT_TRUE(gStarts[1].looping);
    EXPECT_FLOAT_EQ(gStarts[1].range, 30.0f);
    // The new state was stored at the restart, so these steps find flag and state equal and only
    // follow the owner. A restart on every set flag would raise the count to 4.
    sound->Update();
    sound->Update();
    EXPECT_EQ(gStarts.size(), 2u);
    sound->Release();
    entry->Release();
    owner->Release();
}

TEST_F(SoundClassTest, AFinishedOneShotLetsGoOfItsController) {
    SoundClass* entry = Entry("[Physics]\nbang = \"engine\"\n", "bang");
    GameObject* owner = Build(MakeClass("banger", "[GameObjectClass]\n"), {3, 4, 5});
    auto* sound = KedoCast<RegularSoundObject>(entry->Instance(*owner->GetClass(), owner));
    ASSERT_NE(sound, nullptr);
    sound->Play(false, 1.0f);
    ASSERT_NE(sound->GetController(), nullptr);
    EXPECT_TRUE(sound->IsPlaying());
    // The end alone changes nothing in the sound object: the controller stays until an Update asks
    // whether it still plays.
    Last()->playing = false;
    EXPECT_NE(sound->GetController(), nullptr);
    // Play was given false, so the ended playback is dropped rather than started again, and the
    // number of starts stays at 1.
    sound->Update();
    EXPECT_EQ(sound->GetController(), nullptr);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(gStarts.size(), 1u);
    // A looping one is started again instead.
    sound->Play(true, 1.0f);
    Last()->playing = false;
    // Play(true) made the second start and set the looping state; this step finds the playback
    // ended and makes the third with a new controller.
    sound->Update();
    EXPECT_EQ(gStarts.size(), 3u);
    EXPECT_TRUE(sound->IsPlaying());
    sound->Release();
    entry->Release();
    owner->Release();
}

TEST_F(SoundClassTest, OptionalValuesHaveFieldsOfTheirOwn) {
    MakeClass("pointleft", "[GameObjectClass]\n");
    MakeClass("pointright", "[GameObjectClass]\n");
    // One line of a key and what should come of it: count includes the number after the sound
    // name, names doesn't. With 2.5 and one class name they are 2 and 1.
    struct Case {
        const char* line;
        int count, names;
        float value;
    };
    // The line with five class names shows the limit: the format takes the sound, the number and
    // four names, six fields in all, so the count is 5 and the fifth name is left unread.
    const Case cases[] = {
        {"s = \"engine\"", 0, 0, 0.0f},
        {"s = \"engine\" 2.5", 1, 0, 2.5f},
        {"s = \"engine\" 2.5 \"pointleft\"", 2, 1, 2.5f},
        {"s = \"engine\" 2.5 \"pointleft\" \"pointright\" \"pointleft\" \"pointright\" \"pointleft\"", 5, 4,
         2.5f},
        {"s = \"engine\" \"pointleft\"", 0, 0, 0.0f}, // a name where the number belongs stops the line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case gets a fresh entry without a parent, so a value of 0 comes from the line
        // itself and not from an earlier case.
        SoundClass* entry = Entry(std::string("[Physics]\n") + c.line + "\n", "s");
        EXPECT_EQ(entry->GetPointCount(), c.count);
        EXPECT_EQ(entry->GetPointNameCount(), c.names);
        EXPECT_FLOAT_EQ(entry->GetValue(), c.value);
        if (c.names >= 2) {
            // Names longer than a few characters stay whole and apart.
            EXPECT_EQ(entry->GetPointName(0), CalcStrCRC("pointleft", 0));
            EXPECT_EQ(entry->GetPointName(1), CalcStrCRC("pointright", 0));
        }
        entry->Release();
    }
}

TEST_F(SoundClassTest, PointSoundsPlayAtTheTemplatesOfTheNamedClassesAndEndTogether) {
    GameObjectClass* left = MakeClass("pointleft", "[GameObjectClass]\n");
    GameObjectClass* right = MakeClass("pointright", "[GameObjectClass]\n");
    left->GetMesh()->SetPosition(KedoVector3(-5, 0, 0));
    // Four fields are read here, so the entry's point count is 3 with the number included. The
    // sound object counts names instead, which is why 2 is expected of it below.
    SoundClass* entry = Entry("[Physics]\nsiren = \"engine\" 1 \"pointleft\" \"pointright\"\n", "siren");
    GameObject* owner = Build(MakeClass("siren", "[GameObjectClass]\n"));
    auto* sound = KedoCast<PositionedSoundObject>(entry->Instance(*owner->GetClass(), owner));
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->GetPointCount(), 2);
    EXPECT_EQ(sound->GetPoint(0), left->GetMesh());
    EXPECT_EQ(sound->GetPoint(1), right->GetMesh());
    // One start for each point, in index order: gStarts[0] belongs to the left point and
    // gStarts[1] to the right.
    sound->EnsurePlaying();
    ASSERT_EQ(gStarts.size(), 2u);
    EXPECT_TRUE(sound->IsPlaying());
    // Nothing sets the restart flag: one point sound ending ends them all.
    gStarts[1].controller->playing = false;
    // Point 0 still plays and is merely moved; the loop then meets the ended point 1 and drops
    // both controllers, so the one still playing goes too.
    sound->Update();
    EXPECT_EQ(sound->GetController(0), nullptr);
    EXPECT_EQ(sound->GetController(1), nullptr);
    EXPECT_FALSE(sound->IsPlaying());
    // Slot 0 is empty again, so the whole set is started: entries 2 and 3 of gStarts are the
    // controllers now held.
    sound->EnsurePlaying(); // the next physics step starts them again
    EXPECT_EQ(gStarts.size(), 4u);
    sound->SetRestart(true);
    gStarts[3].controller->playing = false;
    sound->Update();
    // With the restart flag set, the ended controller itself is played again, so its replay count
    // goes up and it keeps its slot.
    EXPECT_EQ(gStarts[3].controller->replays, 1);
    EXPECT_TRUE(sound->IsPlaying());
    sound->Release();
    entry->Release();
    owner->Release();
}

TEST_F(SoundClassTest, TheBaseSoundFollowsVisibilityAndPriority) {
    GameObjectClass* cls = MakeClass("rumbler", "[Physics]\nbaseSound = \"engine\"\n");
    GameObject* o = Build(cls);
    Physics* p = o->GetPhysics();
    auto* sound = KedoCast<RegularSoundObject>(p->GetSoundObject());
    ASSERT_NE(sound, nullptr);
    p->UpdateSounds();
    EXPECT_TRUE(sound->IsPlaying());
    o->SetObjectFlags(o->GetObjectFlags() | OBJECT_FLAG_INVISIBLE);
    // Stop leaves the controller in its slot, and a later Update drops it once it no longer plays.
    // The result must hold over a second call, not just the first.
    p->UpdateSounds();
    p->UpdateSounds();
    EXPECT_FALSE(sound->IsPlaying());
    o->SetObjectFlags(o->GetObjectFlags() & ~OBJECT_FLAG_INVISIBLE);
    // While the stopped controller is still held, EnsurePlaying has nothing to do; one update is
    // needed to drop it before another can start a new playback.
    p->UpdateSounds(); // the stopped playback is let go
    p->UpdateSounds(); // and a new one started
    EXPECT_TRUE(sound->IsPlaying());
    // The object stays visible here, so the silence that follows comes from the priority alone.
    PhysicsManager::sCurrentPrio = 1;
    p->UpdateSounds();
    EXPECT_FALSE(sound->IsPlaying());
    PhysicsManager::sCurrentPrio = 2;
    p->UpdateSounds();
    p->UpdateSounds();
    EXPECT_TRUE(sound->IsPlaying());
    // Killing the physics must silence the sound by itself, as the game object is released only
    // after the check.
    p->Kill();
    EXPECT_FALSE(sound->IsPlaying());
    o->Release();
}

TEST_F(SoundClassTest, APhysicsWithoutASoundObjectUpdatesNothing) {
    GameObject* o = new (true) GameObject;
    auto* p = new (true) Physics(o, KedoRigidBodyDesc{1.0f}, gGameObjectClass);
    o->AttachTransform(p);
    // The test gives up its own reference but goes on using p, so the object it was attached to
    // must be holding it.
    p->Release();
    EXPECT_EQ(p->GetSoundObject(), nullptr);
    // A null sound object must be tolerated in the sound update, the dynamics step and the kill
    // alike; getting through all three without a start is the test.
    p->UpdateSounds();
    p->ApplyDynamics(1.0f / 60.0f);
    p->Kill();
    EXPECT_TRUE(gStarts.empty());
    o->Release();
}

namespace {

// Compares exactly, with no tolerance: the tests use small whole numbers, which a float holds
// exactly. A failure prints the position found instead of a bare false.
testing::AssertionResult At(const KedoVector3& v, float x, float y, float z) {
    if (v.x == x && v.y == y && v.z == z) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "at (" << v.x << ", " << v.y << ", " << v.z << ")";
}

} // namespace

// A place worked out for the owner is followed as given; one worked out for another object is not
// the owner's, and the sound works out its own.
TEST_F(SoundClassTest, ASoundFollowsOnlyItsOwnersPlace) {
    SoundClass* entry = Entry("[Physics]\nhum = \"engine\"\n", "hum");
    GameObject* owner = Build(MakeClass("hummer", "[GameObjectClass]\n"), {3, 4, 5});
    GameObject* other = Build(MakeClass("bystander", "[GameObjectClass]\n"), {7, 8, 9});
    SoundObject* sound = entry->Instance(*owner->GetClass(), owner);
    sound->EnsurePlaying();
    ASSERT_NE(Last(), nullptr);
    // The buffer belongs to the current controller. It stays the right one to ask because this
    // playback never ends and the owner's flag never changes, so no step starts a new controller.
    const SoundBuffer* buffer = Last()->GetBuffer();

    // The place names the bystander at 7, 8, 9, so it is passed over and the sound is put at its
    // owner's 3, 4, 5.
    sound->UpdateAt(SoundObject::PlaceOf(other));
    EXPECT_TRUE(At(buffer->GetPosition(), 3, 4, 5));
    SoundObject::Place given = SoundObject::PlaceOf(owner);
    // Moved well away from the owner's real place, so that following the given values can't be
    // mistaken for working them out again.
    given.position = KedoVector3(100, 0, 0);
    given.velocity = KedoVector3(0, 0, -2);
    sound->UpdateAt(given);
    EXPECT_TRUE(At(buffer->GetPosition(), 100, 0, 0));
    EXPECT_TRUE(At(buffer->GetVelocity(), 0, 0, -2));
    // A plain Update passes no place, so the earlier one isn't remembered: position and velocity
    // come from the owner again.
    sound->Update();
    EXPECT_TRUE(At(buffer->GetPosition(), 3, 4, 5));
    EXPECT_TRUE(At(buffer->GetVelocity(), 0, 0, 0));
    sound->Release();
    entry->Release();
    owner->Release();
    other->Release();
}
