// Hover physics on a craft made from class-file text: the input channels, boosting with special
// ammunition, the tuning setters, the sounds, and the User channel's request rules.
#include "game/objects/units/hover/HoverPhysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/animation/AnimationBuilder_test.h"
#include "engine/scene/animation/KedoAnimationCache.h"
#include "engine/scene/skeleton/KedoEffectorChannel.h"
#include "engine/scene/skeleton/KedoSkeletonEndEffectorNode.h"
#include "game/app/AppTestFixture_test.h"
#include "game/environment/effects/BlurManager.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/ClassFiles_test.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/sounds/SoundObject.h"
#include "game/objects/units/hover/HoverCraftClass.h"
#include "game/views/ViewManager.h"

namespace {

// Steps hover crafts through their input port and checks what they then hold: controls, force,
// ammunition, tuning values, camera shake and the order of sound calls. The fixture builds a class
// from text, hangs a physics on a fresh object and releases the objects before it flushes the
// classes. Effects of a boost are read against an idle twin of the same class, and sounds are
// swapped for recorders that write to one shared log. The last two tests need no craft: they feed
// requests to the static StepUserChannel on a hand-made channel. A step is a sixtieth of a second.
constexpr float kStep = 1.0f / 60.0f;

// Remembers what was asked of it; plays until stopped, killed, or told that its sample ended.
class RecordingSound : public SoundObject {
public:
    // The log is borrowed and the name pointer is kept without a copy, so callers pass string
    // literals and a log that lives longer than the sound.
    explicit RecordingSound(std::vector<std::string>* log, const char* name)
        : SoundObject(nullptr), mLog(log), mName(name) {}
    using SoundObject::CreateClone;
    // A clone writes to the same log under the same name but begins silent, with pitch 0.
    SoundObject* CreateClone(KedoObject*) override { return new RecordingSound(mLog, mName); }
    // Logs the change from silent to playing, so calling it on every update leaves a single entry.
    void EnsurePlaying() override {
        if (!playing) Note("start");
        playing = true;
    }
    void Update() override {}
    void SetPitch(float p) override { pitch = p; }
    // Unlike EnsurePlaying this logs every call, so a caller that restarts a sound already playing
    // shows up as an extra entry.
    void Play(bool looping, float) override {
        Note(looping ? "loop" : "once");
        playing = true;
    }
    // Stop and Kill log different words, which lets a test tell how a sound was ended. Either one
    // on a silent sound leaves no entry.
    void Stop() override {
        if (playing) Note("stop");
        playing = false;
    }
    void Kill() override {
        if (playing) Note("kill");
        playing = false;
    }
    bool IsPlaying() override { return playing; }

    // Public so that a test can clear it by hand: that stands for a sample reaching its end, which
    // logs nothing.
    bool playing = false;
    float pitch = 0.0f;

private:
    void Note(const char* what) { mLog->push_back(std::string(mName) + " " + what); }
    std::vector<std::string>* mLog;
    const char* mName;
};

// A hover physics whose sounds the test can see.
class TestHover : public HoverPhysics {
public:
    using HoverPhysics::HoverPhysics;
    // The slot owns one reference, so the old sound is released first and the new one's initial
    // reference passes to the slot. The returned pointer is borrowed and lasts as long as the
    // craft keeps the sound.
    RecordingSound* Record(int slot, std::vector<std::string>* log, const char* name) {
        if (mSounds[slot]) mSounds[slot]->Release();
        auto* sound = new RecordingSound(log, name);
        mSounds[slot] = sound;
        return sound;
    }
};

class HoverPhysicsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        StartWorlds();
        // The priority is static and one test lowers it, so it is set here and again in TearDown;
        // 2 is the full priority at which sounds play.
        PhysicsManager::sCurrentPrio = 2;
        GameCamera::ResetRecords();
    }
    void TearDown() override {
        // Objects go before the classes are flushed, since a craft keeps pointers to animations
        // its class owns.
        for (GameObject* o : objects) o->Release();
        objects.clear();
        MultiplayerManager::Enable(false);
        PhysicsManager::sCurrentPrio = 2;
        classtest::FlushClasses();
        AppTest::TearDown();
    }
    // The text is appended under the [Physics] heading, so callers pass plain "key = value" lines
    // of that section.
    HoverCraftClass* Class(const std::string& physics) {
        return static_cast<HoverCraftClass*>(classtest::MakeClass(
            "testhover", "[GameObjectClass]\nclassLabel = \"hover\"\n[Physics]\n" + physics, gHoverCraft));
    }
    // A craft of the class on its own object, flying (no ground is registered), with status data
    // holding the given special ammunition (minimum 1) when ammo is not negative.
    TestHover* Craft(HoverCraftClass* cls, float ammo = -1.0f, int player = -1) {
        auto* o = new (true) GameObject;
        o->SetPlayerIndex(player);
        o->SetDimensions(KedoVector4(1.0f, 0.5f, 2.0f, 1.0f)); // a body with mass
        objects.push_back(o);
        auto* physics = new (true) TestHover(o, KedoRigidBodyDesc{1.0f}, *cls);
        o->AttachTransform(physics);
        // The object holds its own reference from the attach, so the returned pointer stays valid
        // until TearDown releases the object.
        physics->Release();
        // With a negative amount the craft has no status data at all, which is a different case
        // from having zero ammunition.
        if (ammo >= 0.0f) {
            auto* status = new (true) StatusData(o);
            status->ammo[StatusData::kSpecial] = ammo;
            status->minAmmo[StatusData::kSpecial] = 1.0f;
            status->maxAmmo[StatusData::kSpecial] = 100.0f;
            o->AttachUserData(status);
            status->Release();
        }
        return physics;
    }
    // Flags go in as integers and the analogue controls as floats through PushFloat, matching how
    // each channel is read.
    static void Push(HoverPhysics* p, unsigned int channel, unsigned int value) {
        p->GetInputPort().Push(channel, MessagePort::Value(value), false);
    }
    static void PushFloat(HoverPhysics* p, unsigned int channel, float value) {
        p->GetInputPort().Push(channel, value);
    }
    // Outlives the crafts, whose sounds write to it until they are released.
    std::vector<std::string> log;
    std::vector<GameObject*> objects;
};

} // namespace

TEST_F(HoverPhysicsTest, InputChannelsSetControlsAndFlags) {
    TestHover* p = Craft(Class(""));
    PushFloat(p, 0, 0.5f);
    PushFloat(p, 1, -0.25f);
    PushFloat(p, 2, 0.75f);
    PushFloat(p, 3, -1.0f);
    PushFloat(p, 4, 9.0f); // ignored channels
    Push(p, 8, 1);
    Push(p, 13, 1);
    Push(p, 5, 7);
    Push(p, 7, 1);
    // One step reads all the queued messages, in whatever channel order they were pushed.
    p->ApplyDynamics(kStep);
    EXPECT_EQ(p->GetThrot(), 0.5f);
    EXPECT_EQ(p->GetStrafe(), -0.25f);
    EXPECT_EQ(p->GetPitch(), 0.75f);
    EXPECT_EQ(p->GetSteer(), -1.0f);
    // No ground boost speed: the special flag is kept as sent, and nothing boosts.
    EXPECT_TRUE(p->GetSpecial());
    // Messages on ignored channels are taken off the port too, so they cannot pile up.
    EXPECT_EQ(p->GetInputPort().GetCount(), 0);
    Push(p, 7, 0);
    p->ApplyDynamics(kStep);
    EXPECT_FALSE(p->GetSpecial());
    // The previous flag is the one from the step before: set by the first step, still true after
    // the second has cleared the current one.
    EXPECT_TRUE(p->GetPreviousSpecial());
}

TEST_F(HoverPhysicsTest, BoostSpendsSpecialAmmunitionOrDropsAtOnce) {
    // Flying (no ground here), so the flight values apply.
    HoverCraftClass* cls =
        Class("velocBoost = 30\naccelBoost = 20\nvelocBoostFly = 30\naccelBoostFly = 20\n");
    struct Case {
        // With a minimum of 1, 10 is enough and 0.5 is refused; -1 gives no status data, and such
        // a craft boosts for free.
        float ammo;
        bool boosts;
    } const cases[] = {{10.0f, true}, {0.5f, false}, {-1.0f, true}};
    for (const Case& c : cases) {
        TestHover* p = Craft(cls, c.ammo);
        // The twin gets the same class and ammunition but no button, so the difference in force is
        // the boost's alone.
        TestHover* idle = Craft(cls, c.ammo);
        Push(p, 7, 1);
        p->ApplyDynamics(kStep);
        idle->ApplyDynamics(kStep);
        // A refused boost also clears the flag, so later readers do not see a boost that never
        // ran.
        EXPECT_EQ(p->GetSpecial(), c.boosts) << c.ammo;
        // A dropped boost adds nothing in that same step.
        if (c.boosts)
            EXPECT_GT(p->GetForce().z, idle->GetForce().z + 1.0f) << c.ammo;
        else
            EXPECT_EQ(p->GetForce().z, idle->GetForce().z) << c.ammo;
        if (StatusData* status = StatusData::Get(p->GetOwner())) {
            // Boosting spends one unit a second: 10 becomes about 9.9833 after one step. A refused
            // boost spends nothing, so 0.5 stays 0.5.
            EXPECT_NEAR(status->ammo[StatusData::kSpecial], c.boosts ? c.ammo - kStep : c.ammo, 1e-5f);
        }
    }
}

// The ground boost speed decides whether the craft can boost at all. Here it is 0, so the flight
// values of 30 and 20 add nothing even though the craft is fully in flight.
TEST_F(HoverPhysicsTest, BoostNeedsAGroundBoostSpeed) {
    HoverCraftClass* cls = Class("velocBoost = 0\nvelocBoostFly = 30\naccelBoostFly = 20\n");
    TestHover* p = Craft(cls, 10.0f);
    TestHover* idle = Craft(cls, 10.0f);
    Push(p, 7, 1);
    p->ApplyDynamics(kStep);
    idle->ApplyDynamics(kStep);
    EXPECT_EQ(p->GetFlyRatio(), 1.0f);
    EXPECT_EQ(p->GetForce().z, idle->GetForce().z);
    EXPECT_EQ(StatusData::Get(p->GetOwner())->ammo[StatusData::kSpecial], 10.0f);
}

TEST_F(HoverPhysicsTest, LocalPlayersBoostShakesTheCameraOnce) {
    HoverCraftClass* cls = Class("velocBoost = 30\n");
    TestHover* p = Craft(cls, 10.0f, 1);
    BlurManager::Initialize();
    GameCamera::Instance(1)->hasClassCamera = true; // a class with camera settings is shaken
    // The press blurs the screen at half opacity; each blur that ends before the next step shows
    // whether the held button asked for another.
    for (int i = 0; i < 3; ++i) {
        // The button is sent again on each step, as when held. Since the flag was already set,
        // steps two and three are not new presses.
        Push(p, 7, 1);
        p->ApplyDynamics(kStep);
        EXPECT_FLOAT_EQ(BlurManager::Opacity(), i == 0 ? 0.5f : 0.0f) << i;
        // A whole second runs the blur out, so an opacity of 0.5 on the next pass could come only
        // from a new blur.
        BlurManager::UpdateTimedBlur(1.0f);
    }
    // The shake grows with the boost speed: 0.002 * 30 = 0.06.
    EXPECT_NEAR(GameCamera::Instance(1)->shakeStrength, 0.002f * 30.0f, 1e-6f);
    EXPECT_EQ(GameCamera::Instance(1)->shakeFade, 1.0f);
}

TEST_F(HoverPhysicsTest, SettersOnAZeroThrustStoreTheValue) {
    TestHover* p = Craft(Class("accelThrust = 20\naccelStrafe = 10\npitchThrust = 0.4\nrollStrafe = 0.2\n"));
    // The class gives a pitch at full thrust, but the tuning stores it per unit of acceleration:
    // 0.4 / 20.0001 is about 0.02. The added 0.0001 keeps the division finite.
    EXPECT_NEAR(p->GetTuning().pitchThrust, 0.4f / 20.0001f, 1e-7f);
    EXPECT_NEAR(p->GetTuning().rollStrafe, 0.2f / 10.0001f, 1e-7f);
    p->SetAccelThrust(40.0f);
    EXPECT_EQ(p->GetTuning().accelThrust, 40.0f);
    EXPECT_EQ(p->GetTuning().accelStrafe, 20.0f); // keeps its ratio to the thrust
    // Going through zero loses the ratio: strafe falls from 20 to 0, and the later thrust of 30
    // has nothing to scale it back from.
    p->SetAccelThrust(0.0f);
    p->SetAccelThrust(30.0f);
    EXPECT_EQ(p->GetTuning().accelThrust, 30.0f);
    EXPECT_EQ(p->GetTuning().accelStrafe, 0.0f);
    p->SetPitchThrust(0.5f);
    p->SetRollStrafe(0.5f);
    EXPECT_NEAR(p->GetTuning().pitchThrust, 0.5f / 30.0001f, 1e-7f);
    // With no strafe acceleration the factor is set to 0; dividing by the bare 0.0001 would have
    // given 5000.
    EXPECT_EQ(p->GetTuning().rollStrafe, 0.0f);
    EXPECT_TRUE(std::isfinite(p->GetTuning().rollStrafe));
    p->SetAccelThrustFly(12.0f); // from no flight thrust
    EXPECT_EQ(p->GetTuning().accelThrustFly, 12.0f);

    TestHover* none =
        Craft(Class("accelThrust = 0\npitchThrust = 0.4\npitchThrustFly = 0.3\nrollStrafe = 0.2\n"));
    // Zero thrust gives zero factors here too, where 0.4 / 0.0001 would make a factor of 4000 and
    // a violent torque.
    EXPECT_EQ(none->GetTuning().pitchThrust, 0.0f);
    EXPECT_EQ(none->GetTuning().pitchThrustFly, 0.0f);
    EXPECT_EQ(none->GetTuning().rollStrafe, 0.0f);
    none->ApplyDynamics(kStep);
    EXPECT_TRUE(std::isfinite(none->GetTorque().x) && std::isfinite(none->GetTorque().z));

    // SetVelocForward also records the value as the saved top speed, while SetTopSpeed changes
    // just the one in use. That is why the restore gives 20 with no save before it. This craft has
    // not been stepped, so its fly ratio is 0 and the ground speed is what is read.
    p->SetVelocForward(20.0f);
    p->SetTopSpeed(10.0f);
    EXPECT_EQ(p->GetTopSpeed(), 10.0f);
    p->RestoreTopSpeed();
    EXPECT_EQ(p->GetTopSpeed(), 20.0f);
}

TEST_F(HoverPhysicsTest, EngineAndMoveSoundsPlayOn) {
    TestHover* p = Craft(Class(""));
    RecordingSound* engine = p->Record(HoverPhysics::kEngine, &log, "engine");
    p->Record(HoverPhysics::kMove, &log, "move");
    p->SetVelocity(KedoVector3(0.0f, 0.0f, 10.0f));
    p->UpdateSounds();
    // The second update at the same speed must add no entry, so the move loop is not started again
    // while it plays.
    p->UpdateSounds();
    // At speed 10 the pitch is 0.012 * 10 - 0.5 = -0.38.
    EXPECT_NEAR(engine->pitch, 0.012f * 10.0f - 0.5f, 1e-5f);
    p->SetVelocity(KedoVector3(0.0f, 0.0f, 0.0f));
    p->UpdateSounds();
    // Standing still ends the move sound, but the engine keeps running.
    const std::vector<std::string> expected = {"engine start", "move loop", "move kill"};
    EXPECT_EQ(log, expected);
}

TEST_F(HoverPhysicsTest, InvisibleCraftIsSilentOutsideMultiplayer) {
    HoverCraftClass* cls = Class("");
    for (bool multiplayer : {false, true}) {
        log.clear();
        MultiplayerManager::Enable(multiplayer);
        TestHover* p = Craft(cls);
        static_cast<GameObject*>(p->GetOwner())->SetObjectFlags(OBJECT_FLAG_INVISIBLE);
        p->Record(HoverPhysics::kEngine, &log, "engine");
        p->SetVelocity(KedoVector3(0.0f, 0.0f, 5.0f));
        p->UpdateSounds();
        // An invisible craft logs nothing in single player and does log its engine in multiplayer.
        EXPECT_EQ(log.empty(), !multiplayer) << multiplayer;
    }
    // Below full priority the sounds stop.
    MultiplayerManager::Enable(false);
    log.clear();
    TestHover* p = Craft(cls);
    p->Record(HoverPhysics::kEngine, &log, "engine");
    p->UpdateSounds();
    PhysicsManager::sCurrentPrio = 1;
    p->UpdateSounds();
    // Lower priority ends the engine with Stop rather than Kill.
    const std::vector<std::string> expected = {"engine start", "engine stop"};
    EXPECT_EQ(log, expected);
}

TEST_F(HoverPhysicsTest, BoostSoundGoesStartLoopEnd) {
    TestHover* p = Craft(Class("velocBoost = 30\n"), 100.0f);
    RecordingSound* start = p->Record(HoverPhysics::kStart, &log, "start");
    p->Record(HoverPhysics::kBoost, &log, "boost");
    RecordingSound* end = p->Record(HoverPhysics::kEnd, &log, "end");
    // Sends the flag on every step, so a held button is a run of true values and a release is the
    // first false.
    auto step = [&](bool special) {
        Push(p, 7, special ? 1 : 0);
        p->ApplyDynamics(kStep);
    };
    step(true); // pressed: the start sound
    step(true); // start still playing: nothing new
    start->playing = false;
    step(true); // start done: the loop follows
    step(true);
    step(false); // released: the end sound
    end->playing = false;
    step(false);
    // The loop waits for the start sound to finish, and the release kills the loop before the end
    // sound plays. Once the end sound is over, a further step without the button adds nothing.
    const std::vector<std::string> expected = {"start once", "boost loop", "boost kill", "end once"};
    EXPECT_EQ(log, expected);
}

// The bare object has no effectors, so all channels stay null, and a step must still run without
// them.
TEST_F(HoverPhysicsTest, CraftWithoutEffectorsOpensNoChannels) {
    TestHover* p = Craft(Class(""));
    for (int i = 0; i < HoverPhysics::kAnimChannels; ++i) EXPECT_EQ(p->GetChannel(i), nullptr);
    p->Record(HoverPhysics::kEngine, &log, "engine");
    PushFloat(p, 0, 1.0f);
    p->ApplyDynamics(kStep);
    // ApplyDynamics updates the sounds itself; the test makes no call to UpdateSounds.
    EXPECT_EQ(log, std::vector<std::string>{"engine start"});
}

namespace {

// A channel with one pose for one effector.
struct UserChannel {
    // Declared before the channel so that it is destroyed after it, because the channel's pose
    // points at it.
    KedoSkeletonEndEffectorNode effector;
    KedoEffectorChannel channel{0};
    UserChannel() {
        effector.nameCRC = CalcLowerCRC("flap", 0);
        channel.GetPoses().SetCount(1);
        channel.GetPose(0).effector = &effector;
        channel.GetPose(0).enabled = 0;
        channel.GetPose(0).weight = 0.0f;
        // No plays left, weight 0 and a disabled pose together make an idle channel, ready to take
        // a request at once.
        channel.SetPlays(0);
    }
};

} // namespace

TEST_F(HoverPhysicsTest, UserAnimationWaitsForTheCurrentPlay) {
    KedoAnimationCache cache;
    KedoAnimation* wave = animtest::Make(30, 30.0f, {{"flap"}});
    KedoAnimation* nod = animtest::Make(10, 30.0f, {{"flap"}});
    cache.AddItem(int(CalcLowerCRC("wave", 0)), wave);
    cache.AddItem(int(CalcLowerCRC("nod", 0)), nod);
    // The cache keeps its own reference, so the test drops the one it got from Make.
    wave->Release();
    nod->Release();
    UserChannel user;
    HoverPhysics::UserRequest request{CalcLowerCRC("wave", 0), 1.0f, 3};
    HoverPhysics::StepUserChannel(user.channel, request, cache, 1.0f, kStep);
    EXPECT_EQ(user.channel.GetAnimation(), wave);
    EXPECT_EQ(user.channel.GetPlays(), 3u);
    // The weight fades in at 5 a second, so one step gives 5 / 60, about 0.083.
    EXPECT_NEAR(user.channel.GetPose(0).weight, 5.0f * kStep, 1e-6f);
    // A request that has started is cleared to the "none" value, or it would start again after its
    // plays.
    EXPECT_EQ(request.name, 0xFFFFFFFFu);

    // Another request while it plays: the current play becomes the last, the request waits.
    request = {CalcLowerCRC("nod", 0), 2.0f, 2};
    HoverPhysics::StepUserChannel(user.channel, request, cache, 1.0f, kStep);
    EXPECT_EQ(user.channel.GetAnimation(), wave);
    // The two remaining plays are dropped so that the waiting request gets its turn at the end of
    // the current one.
    EXPECT_EQ(user.channel.GetPlays(), 1u);
    EXPECT_EQ(request.name, CalcLowerCRC("nod", 0));
    // The play ends (the channel runs off its end), the weight fades out at 3 a second, then the
    // waiting animation starts with its own count and rate.
    for (int i = 0; i < 200 && user.channel.GetPose(0).enabled; ++i)
        HoverPhysics::StepUserChannel(user.channel, request, cache, 1.0f, kStep);
    EXPECT_EQ(user.channel.GetPose(0).weight, 0.0f);
    // A step of zero time starts the waiting animation without advancing it or its fade.
    HoverPhysics::StepUserChannel(user.channel, request, cache, 1.0f, 0.0f);
    EXPECT_EQ(user.channel.GetAnimation(), nod);
    EXPECT_EQ(user.channel.GetPlays(), 2u);
    // The requested rate multiplies the animation's own: 2 * 30 = 60.
    EXPECT_EQ(user.channel.GetRate(), 2.0f * 30.0f);
}

TEST_F(HoverPhysicsTest, NegativeUserRateStartsAtTheEnd) {
    KedoAnimationCache cache;
    KedoAnimation* wave = animtest::Make(30, 30.0f, {{"flap"}});
    cache.AddItem(int(CalcLowerCRC("wave", 0)), wave);
    wave->Release();
    UserChannel user;
    HoverPhysics::UserRequest request{CalcLowerCRC("wave", 0), -0.5f, 1};
    HoverPhysics::StepUserChannel(user.channel, request, cache, 1.0f, 0.0f);
    EXPECT_EQ(user.channel.GetRate(), -0.5f * 30.0f);
    // Playing backwards starts just short of 1, at about 1 - 1/65536, rather than at 0 where it
    // would be over at once. The zero step above keeps the phase at its starting value.
    EXPECT_NEAR(user.channel.GetPhase(), 0.999985f, 1.0f / 65536.0f);
    EXPECT_TRUE(user.channel.GetPose(0).enabled);
    // A name no animation has: nothing starts and the request is dropped.
    UserChannel other;
    request = {CalcLowerCRC("missing", 0), 1.0f, 1};
    HoverPhysics::StepUserChannel(other.channel, request, cache, 1.0f, kStep);
    EXPECT_EQ(other.channel.GetAnimation(), nullptr);
    EXPECT_FALSE(other.channel.GetPose(0).enabled);
    // The unknown name is cleared as well, so it is not looked up again on each step and does not
    // block the next request.
    EXPECT_EQ(request.name, 0xFFFFFFFFu);
}
