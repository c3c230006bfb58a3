// Walker physics on the demo figure (stand "idle", walk "walk" striding at 1.4 m/s): its controls,
// the ground under it, its channels and its feet.
#include "game/objects/units/walker/WalkerPhysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoRand.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "game/app/ControlChannels.h"
#include "game/app/GameWorlds.h"
#include "game/missions/ScriptFeature.h"
#include "game/objects/model/ObjectsFixture_test.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/units/walker/EffectorPosesTestSupport_test.h"
#include "game/objects/units/walker/WalkerClass.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundTestSupport_test.h"

namespace {

// Builds walkers from class text written inside each test, drives them by pushing values into
// their input port, and steps them 1/60 s at a time over slabs of ground made on the spot.
// Dynamics reads the port and empties it, so the loops push their controls again before each step,
// and a loop of 60 steps is one second. Results are read back through the walker's own getters and
// its effector channels. Several tests run the same walk twice and compare the two step by step.
constexpr float kStep = 1.0f / 60.0f;
// The stride of the demo walk in m/s. Tests choose velocForward against it: 0.7 is half a stride,
// 4 is well beyond it.
constexpr float kWalkStride = 1.4f;

// Owns what the tests build: Walker and Ground both add their object to one list, and TearDown
// releases that list. The sound engine and the classes are also set up and torn down here, in an
// order that keeps the users of a thing gone before the thing itself.
class WalkerPhysicsTest : public ObjectsTest {
protected:
    void SetUp() override {
        // Holds the address of the script's variable, not its value, so a test can assign
        // mStepTerrainSound later and the walkers see it without being hooked up again.
        WalkerPhysics::sScriptStepSound = &ScriptFeature::mStepTerrainSound;
        ObjectsTest::SetUp();
        Put("figure.anm", Demo("Meshes/figure.anm"));
        Start();
        PhysicsManager::sCurrentPrio = 2;
        // Handed over to SoundEngine::sInstance below. The fixture keeps a plain pointer and does
        // not delete it; TearDown goes through SoundEngine::Destroy.
        engine = new soundtest::TestEngine;
        // The two sounds the footfall tests ask for by name: "thud" as the class's own step sound,
        // "clank" as the script's terrain sound.
        engine->samples = {{"thud", 1.0f}, {"clank", 1.0f}};
        SoundEngine::sInstance = engine;
        SoundBufferManager::Create();
        engine->Finalize();
    }
    void TearDown() override {
        // The manager lets go of the bodies first, so it holds none of them when their objects are
        // released on the next line.
        PhysicsManager::Get()->RemoveAll();
        for (GameObject* o : objects) o->Release();
        objects.clear();
        // Ground may have left one of the slabs just released here; the world must not keep
        // pointing at it.
        if (gameSimWorld) gameSimWorld->terrain = nullptr;
        // Tests that set a terrain sound get it from SoundEngine::GetSound and leave it to be
        // released here, while the sound engine still exists. The null afterwards means "no script
        // sound" for the next test.
        if (ScriptFeature::mStepTerrainSound) ScriptFeature::mStepTerrainSound->Release();
        ScriptFeature::mStepTerrainSound = nullptr;
        // A class can hold a step sound, so the classes are flushed before the sound engine and
        // its buffers are destroyed.
        classtest::FlushClasses();
        SoundEngine::Destroy();
        SoundBufferManager::Destroy();
        SoundCategory::Destroy();
        ObjectsTest::TearDown();
    }
    // The caller's keys are appended right after the leg and foot keys, so they belong to
    // [Physics] until they open a section of their own. "velocForward = 3\n" is therefore a
    // physics key, while text starting with "[Animations]\n" begins a new section.
    static WalkerClass* Class(const std::string& keys, const char* name = "testwalker") {
        return KedoCast<WalkerClass>(
            classtest::MakeClass(name,
                                 "[GameObjectClass]\nclassLabel = \"walker\"\ngeometryName = \"figure.msh\"\n"
                                 "[Physics]\nlegEff1 = \"leg_l\"\nfootEff1 = \"foot_l\"\nlegEff2 = "
                                 "\"leg_r\"\nfootEff2 = \"foot_r\"\n" +
                                     keys,
                                 gWalkerClass));
    }
    // The physics keys must end in a newline, because the [Animations] header is joined straight
    // onto them; an empty string works too. Just a base pose, a stand and a walk are named, which
    // leaves the other gaits to the walker's fallbacks.
    static WalkerClass* Figure(const std::string& physics, const char* name = "figurewalker") {
        return Class(physics +
                         "[Animations]\nanimBasePose = \"idle\"\nanimStand = \"idle\"\nanimWalk = \"walk\"\n",
                     name);
    }
    // A walker of the class standing at its rest height over the ground at height 0.
    WalkerPhysics* Walker(WalkerClass* cls, const KedoVector3& at = {0.0f, 1.0f, 0.0f}) {
        GameObject* o = Build(cls, at);
        // The list takes over the reference from Build; tests use the returned physics without
        // releasing anything.
        objects.push_back(o);
        return KedoCast<WalkerPhysics>(o->GetTransform());
    }
    // A slab of ground whose top face passes through `top` with the given normal (tilted about x).
    GameObject* Ground(const KedoVector3& top, float normalY = 1.0f, bool terrain = true) {
        auto* o = new (true) GameObject(nullptr);
        // normalY is the cosine of the tilt and must lie within -1 and 1. A value of 1 gives a
        // level slab, 0.7 gives about 0.795 rad, or 45.6 degrees.
        const float angle = std::acos(normalY);
        // Tilted about x so that the normal leans back (-z): the ground rises ahead.
        const KedoQuaternion q(-std::sin(0.5f * angle), 0.0f, 0.0f, std::cos(0.5f * angle));
        // The rotation has to be set before the normal is taken, since GetWorldDirection turns the
        // local up axis by it.
        o->SetRotation(q);
        const KedoVector3 normal = o->GetWorldDirection(KedoVector3(0.0f, 1.0f, 0.0f));
        // The centre goes one half height (1.0) below the face along the normal, so that the face
        // and not the centre passes through `top`. A level slab with its top at 0 is centred at y
        // = -1; with normalY 0.7 the centre lies 0.7 below and about 0.71 ahead.
        o->SetPosition(top - normal * 1.0f);
        // Half extents, then a radius close to the half diagonal: the root of 100² + 1² + 100² is
        // about 141.4. The collision sphere below repeats the same numbers. A slab reaches 100 m
        // either way, so slabs placed 300 m apart leave a gap of 100 m between them.
        o->SetDimensions(KedoVector4(100.0f, 1.0f, 100.0f, 141.0f));
        auto* body = new (true) KedoRigidBody(o, KedoRigidBodyDesc{1.0f});
        body->SetFlags(KedoTransform::kActive | KedoTransform::kCollidable);
        o->AttachTransform(body);
        // Drops the reference from `new`, as the object has its own after AttachTransform. The
        // collision below follows the same pattern.
        body->Release();
        auto* collision = new (true) KedoSphereCollision(o);
        KedoSphere sphere;
        sphere.size = KedoVector3(100.0f, 1.0f, 100.0f);
        sphere.radius = 141.0f;
        collision->SetSphere(sphere);
        o->AttachCollision(collision);
        collision->Release();
        // An ASSERT would not compile here, because it returns void from the function and this one
        // returns the slab.
        EXPECT_TRUE(PhysicsManager::Get()->Add(o));
        objects.push_back(o);
        // The last slab made with `terrain` set becomes the world's terrain. A slab made without
        // it can still be stood on but counts as something else, such as a building.
        if (terrain && gameSimWorld) gameSimWorld->terrain = o;
        return o;
    }
    static void Push(WalkerPhysics* p, unsigned int channel, float value) {
        p->GetInputPort().Push(channel, value);
    }
    // For channels that carry an integer: the tests use it for the special-fire button and for
    // channel 5, which makes a walker alert.
    static void PushInt(WalkerPhysics* p, unsigned int channel, unsigned int value) {
        p->GetInputPort().Push(channel, MessagePort::Value(value), false);
    }
    // Dynamics comes first because it takes in the controls that the kinematics then carries out.
    // Tests that look at nothing but the controls call ApplyDynamics alone.
    static void Step(WalkerPhysics* p, float dt = kStep) {
        p->ApplyDynamics(dt);
        p->ApplyKinematics(dt);
    }
    // The length of the whole velocity, height included, so on a slope it measures the speed along
    // the ground rather than its level part.
    static float Speed(const WalkerPhysics* p) {
        const KedoVector3 v = p->GetVelocity();
        return std::sqrt(DotProduct(v, v));
    }
    // A channel that does not exist reads as weight 0, the same as a silent one. Active below
    // likewise answers false for it, so tests that need the channel to exist check that
    // separately.
    static float Weight(const KedoEffectorChannel* c) { return c ? c->GetPose(0).weight : 0.0f; }
    static bool Active(const KedoEffectorChannel* c) { return c && c->GetPose(0).enabled != 0; }

    std::vector<GameObject*> objects;
    soundtest::TestEngine* engine = nullptr;
};

} // namespace

TEST_F(WalkerPhysicsTest, FixedRateSnapsThrottleAndStrafe) {
    WalkerPhysics* fixed = Walker(Figure("fixedRate = 1\n", "fixed"));
    WalkerPhysics* free = Walker(Figure("", "free"));
    struct Case {
        // With fixedRate the input snaps to -1, 0 or 1: 0.1 is too small and gives 0, 0.2 already
        // gives full throttle, and -0.3 gives full reverse. The walker without the key passes the
        // same values through unchanged.
        float in, fixedOut;
    } const cases[] = {{0.1f, 0.0f}, {0.2f, 1.0f}, {-0.3f, -1.0f}};
    for (const Case& c : cases) {
        for (WalkerPhysics* p : {fixed, free}) {
            Push(p, 0, c.in);
            Push(p, 1, c.in);
            p->ApplyDynamics(kStep);
        }
        EXPECT_EQ(fixed->GetThrot(), c.fixedOut) << c.in;
        EXPECT_EQ(fixed->GetStrafe(), c.fixedOut) << c.in;
        EXPECT_EQ(free->GetThrot(), c.in) << c.in;
    }
}

// A walker reads the drive channels as every craft kind does, but has no pitch control.
TEST_F(WalkerPhysicsTest, DriveChannelsAreTheCraftsLessPitch) {
    WalkerPhysics* p = Walker(Figure("", "drive"));
    // The pushed values are exact binary fractions, so the checks can compare floats for equality.
    Push(p, ControlChannel::kThrottle, 0.5f);
    Push(p, ControlChannel::kStrafe, -0.25f);
    // Pushed with a value other than zero, so that the 0 expected below shows the channel being
    // ignored rather than merely unset.
    Push(p, ControlChannel::kPitch, 0.75f);
    Push(p, ControlChannel::kSteer, 0.125f);
    PushInt(p, ControlChannel::kFireSpecial, 1);
    p->ApplyDynamics(kStep);
    const Physics::DriveControls drive = p->GetDriveControls();
    EXPECT_EQ(drive.throttle, 0.5f);
    EXPECT_EQ(drive.strafe, -0.25f);
    EXPECT_EQ(drive.pitch, 0.0f);
    EXPECT_EQ(drive.steer, 0.125f);
    EXPECT_TRUE(p->GetSpecial());
    PushInt(p, ControlChannel::kFireSpecial, 0);
    p->ApplyDynamics(kStep);
    EXPECT_FALSE(p->GetSpecial());
    // The port is empty even though the pitch message was of no use to the walker, so unread
    // channels do not pile up from step to step.
    EXPECT_EQ(p->GetInputPort().GetCount(), 0);
}

TEST_F(WalkerPhysicsTest, SlopeSlowsTheWalkerAndTerrainShadowFollowsTheGround) {
    struct Case {
        float normalY;
        bool terrain;
        // The expected speed falls with the square of normalY: 0.7 * 0.7 = 0.49, which brings 3
        // m/s down to 1.47. The third case is level ground that is not terrain: full speed, but no
        // terrain shadow.
        float speed;
    } const cases[] = {{1.0f, true, 3.0f}, {0.7f, true, 0.49f * 3.0f}, {1.0f, false, 3.0f}};
    int n = 0;
    GameObject* terrain = nullptr;
    for (const Case& c : cases) {
        // Each on its own slab, far from the others.
        const float x = 300.0f * float(n);
        GameObject* slab = Ground(KedoVector3(x, 0.0f, 0.0f), c.normalY, c.terrain);
        if (c.terrain && !terrain) terrain = slab;
        // In the case without terrain the world still has one, the first slab. The walker has to
        // tell that what it stands on is a different object, not merely that the world has no
        // terrain.
        if (gameSimWorld) gameSimWorld->terrain = c.terrain ? slab : terrain;
        // n advances here, after x was computed from it, so the class slope1 stands on the slab at
        // 300 m. Each case gets a class name of its own.
        WalkerPhysics* p = Walker(Figure("velocForward = 3\n", ("slope" + std::to_string(n++)).c_str()),
                                  KedoVector3(x, 1.0f, 0.0f));
        // One second under full throttle, enough to get up to speed before measuring.
        for (int i = 0; i < 60; ++i) {
            Push(p, 0, 1.0f);
            Step(p);
        }
        // Commanded, and walked along the ground.
        EXPECT_NEAR(p->GetCommanded().z, c.speed, 0.01f) << c.normalY;
        EXPECT_NEAR(Speed(p), c.speed, 0.05f) << c.normalY;
        // The flag sits on the owning object, not on the physics. Masking leaves the flag's bit,
        // and the conversion to bool turns it into something that can be compared with c.terrain.
        const bool shadow = (p->GetOwnerObject() ? p->GetOwnerObject() : KedoCast<GameObject>(p->GetOwner()))
                                ->GetObjectFlags() &
                            OBJECT_FLAG_RCV_TERRAIN_SHADOW;
        EXPECT_EQ(shadow, c.terrain) << c.normalY << " " << c.terrain;
    }
}

TEST_F(WalkerPhysicsTest, WithoutGroundItFallsAndTheChannelsSeeNoVelocity) {
    WalkerPhysics* p = Walker(Figure("velocForward = 3\n"));
    for (int i = 0; i < 30; ++i) {
        Push(p, 0, 1.0f);
        Step(p);
    }
    // Thirty steps are half a second of free fall: 9.8 * 0.5 = 4.9 m/s downwards, unaffected by
    // the throttle that was held throughout.
    EXPECT_NEAR(p->GetVelocity().y, -9.8f * 30.0f * kStep, 0.01f);
    EXPECT_FALSE(Active(p->GetChannel(WalkerPhysics::kWalk)));
}

TEST_F(WalkerPhysicsTest, QueriesAnswerFromTheTuning) {
    WalkerPhysics* p = Walker(Figure("velocForward = 6\nvelocReverse = 2\n"));
    EXPECT_FLOAT_EQ(p->GetBrakingDist(10.0f), 5.0f);
    // The legs node lies 1 m below the pelvis; the loaded figure is centred on its box (head top 0.92
    // above the pelvis, soles 1.0 below), 0.04 m below the pelvis.
    EXPECT_FLOAT_EQ(p->GetCenterHeightAboveGround(), 0.96f);
    EXPECT_EQ(p->GetTopSpeed(), 6.0f);
    // Backing plays the stand, which does not travel: the walker cannot reverse, whatever its speed.
    EXPECT_FALSE(p->CanReverse());
    EXPECT_FALSE(p->CanStrafe());
    // Lowers the limit and then drops it again; restoring goes back to the class's velocForward of
    // 6, not to the last value set.
    p->SetTopSpeed(2.0f);
    p->RestoreTopSpeed();
    EXPECT_EQ(p->GetTopSpeed(), 6.0f);
}

TEST_F(WalkerPhysicsTest, StandAndWalkStandInForTheMissingGaits) {
    WalkerClass* cls = Figure("");
    WalkerPhysics* p = Walker(cls);
    KedoAnimation* stand = cls->anims[WalkerClass::kStand];
    KedoAnimation* walk = cls->anims[WalkerClass::kWalk];
    // Both must exist, or the comparisons below would pass on two null pointers.
    ASSERT_NE(stand, nullptr);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(p->GetAnim(WalkerClass::kJog), walk);
    EXPECT_EQ(p->GetAnim(WalkerClass::kRun), walk);
    EXPECT_EQ(p->GetAnim(WalkerClass::kBack), stand);
    // Turning, side steps and idling have no animation in this class and nothing to stand in for
    // them, so their channels are not there at all.
    EXPECT_EQ(p->GetChannel(WalkerPhysics::kTurn), nullptr);
    EXPECT_EQ(p->GetChannel(WalkerPhysics::kSide), nullptr);
    EXPECT_EQ(p->GetChannel(WalkerPhysics::kIdle), nullptr);
    EXPECT_NE(p->GetChannel(WalkerPhysics::kWalk), nullptr);
    EXPECT_NEAR(p->GetStrideSpeed(WalkerPhysics::kGaitWalk), kWalkStride, 1e-3f);
    // The run is the walk animation here, so it strides no faster. The stand that serves for
    // backing does not travel, hence the exact 0 below.
    EXPECT_NEAR(p->GetStrideSpeed(WalkerPhysics::kGaitRun), kWalkStride, 1e-3f);
    EXPECT_EQ(p->GetStrideSpeed(WalkerPhysics::kGaitBack), 0.0f);
}

TEST_F(WalkerPhysicsTest, HalfTheWalkSpeedPlaysTheWalkAtHalfPower) {
    Ground(KedoVector3(0.0f, 0.0f, 0.0f));
    WalkerPhysics* p = Walker(Figure("velocForward = 0.7\n"));
    for (int i = 0; i < 120; ++i) {
        Push(p, 0, 1.0f);
        Step(p);
    }
    const KedoEffectorChannel* walk = p->GetChannel(WalkerPhysics::kWalk);
    ASSERT_TRUE(Active(walk));
    // The speed is 0.7 / 1.4 = 0.5 of the stride, and the shortfall is shared evenly between
    // weight and rate. Both come to the root of 0.5, about 0.707, whose product is 0.5 again; the
    // rate is then about 22.6 instead of 32.
    EXPECT_NEAR(Weight(walk), std::sqrt(0.5f), 0.01f);
    EXPECT_NEAR(walk->GetRate(), std::sqrt(0.5f) * 32.0f, 0.3f);
}

TEST_F(WalkerPhysicsTest, WeightsNeverJumpWhileSpeedingUpAndStopping) {
    Ground(KedoVector3(0.0f, 0.0f, 0.0f));
    // At 60 m/s² the speed could reach 4 m/s in about four steps, much faster than a weight may
    // fade, so the fade limit is what gets tested.
    WalkerPhysics* p = Walker(Figure("velocForward = 4\naccelThrust = 60\naccelDrag = 60\n"));
    float last = 0.0f;
    float most = 0.0f;
    for (int i = 0; i < 240; ++i) {
        Push(p, 0, i < 120 ? 1.0f : 0.0f);
        Step(p);
        const float w = Weight(p->GetChannel(WalkerPhysics::kWalk));
        // A weight may change by at most 5 per second, which is 0.083 per step, so a full fade
        // takes at least 12 steps. The small addition allows for rounding.
        EXPECT_LE(std::fabs(w - last), 5.0f * kStep + 1e-5f) << "step " << i;
        most = std::max(most, w);
        last = w;
    }
    EXPECT_EQ(most, 1.0f); // faster than the run: full weight, played faster
    // Two seconds after the throttle is let go the walk is switched off, not left running at a
    // tiny weight.
    EXPECT_FALSE(Active(p->GetChannel(WalkerPhysics::kWalk)));
}

TEST_F(WalkerPhysicsTest, IdleOnlyAtEaseAndTheReadyPoseHeldWhenAlert) {
    WalkerClass* cls =
        Class("[Animations]\nanimStand = \"idle\"\nanimIdle1 = \"idle\"\nanimReady = \"walk\"\n");
    KedoAnimation* ready = cls->anims[WalkerClass::kReady];
    KedoAnimation* idle = cls->anims[WalkerClass::kIdle1];
    WalkerPhysics* alert = Walker(cls);
    WalkerPhysics* easy = Walker(cls);
    // A nonzero value on channel 5 makes the walker alert. It has no effect until ApplyDynamics
    // reads the port, so that call has to come before the idle updates.
    PushInt(alert, 5, 1);
    alert->ApplyDynamics(kStep);
    // Idles start by chance; a fixed seed makes the run repeat exactly. With a chance of 1/8 in
    // each of 200 seconds, a run without a single idle would have odds of about (7/8)^200, some 3
    // in 10^12.
    KedoSeed(1);
    for (int i = 0; i < 200; ++i) {
        alert->UpdateIdleChannel(kStep);
        easy->UpdateIdleChannel(1.0f); // an eighth of a chance each second
    }
    const KedoEffectorChannel* a = alert->GetChannel(WalkerPhysics::kIdle);
    ASSERT_TRUE(Active(a));
    EXPECT_EQ(a->GetAnimation(), ready);
    // More than three seconds have passed for this walker, yet the phase is still near the start:
    // the ready animation is held as a pose and not played through.
    EXPECT_LT(a->GetPhase(), 0.05f);
    // At ease it started an idle at some point, never the ready animation.
    const KedoEffectorChannel* e = easy->GetChannel(WalkerPhysics::kIdle);
    // Just the animation is checked, not whether it is running, since an idle may have ended by
    // the last update.
    EXPECT_EQ(e->GetAnimation(), idle);
}

TEST_F(WalkerPhysicsTest, FootfallRules) {
    struct Planted {
        float h;
        bool was, now;
    } const planted[] = {
        {0.015f, true, true},  // lifted by less than 0.02 of the half height (1.0): stays down
        {0.025f, true, false}, // more: lifted
        {0.015f, false, true}, // comes down within 0.02
        {0.025f, false, false},
    };
    for (const Planted& c : planted) EXPECT_EQ(WalkerPhysics::FootPlanted(c.h, c.was, 1.0f), c.now) << c.h;
    // The limit scales with the half height: 0.02 * 0.5 = 0.01, which 0.015 exceeds, while the
    // same lift stays planted at a half height of 1.0.
    EXPECT_FALSE(WalkerPhysics::FootPlanted(0.015f, true, 0.5f)); // a smaller body lifts sooner

    // Made-up addresses that serve as distinct values. StepSoundFor must do no more than compare
    // and return them, as there is no sound behind either.
    Sound* own = reinterpret_cast<Sound*>(0x10);
    Sound* script = reinterpret_cast<Sound*>(0x20);
    // On terrain the script's sound wins if there is one, otherwise the class's own is played. Off
    // terrain the script's sound is not used even when the class has none, and the result is then
    // null: silence.
    struct Choice {
        Sound *own, *script;
        bool terrain;
        Sound* played;
    } const choices[] = {
        {own, script, true, script},     {own, script, false, own}, {own, nullptr, true, own},
        {nullptr, script, true, script}, {own, own, true, own},     {nullptr, script, false, nullptr},
    };
    for (const Choice& c : choices)
        EXPECT_EQ(WalkerPhysics::StepSoundFor(c.own, c.script, c.terrain), c.played) << c.terrain;
}

TEST_F(WalkerPhysicsTest, StandingFeetStayPlantedAndWalkingFeetFall) {
    Ground(KedoVector3(0.0f, 0.0f, 0.0f));
    WalkerPhysics* p = Walker(Figure("velocForward = 1.4\n"));
    ASSERT_NE(p->GetFootPose(0), nullptr);
    ASSERT_NE(p->GetLegPose(1), nullptr);
    // 0.05 m for the figure as drawn, less the 0.04 m by which it is centred on its box.
    EXPECT_NEAR(p->GetRestFootHeight(0), 0.01f, 1e-3f);
    // One second of standing without any control. The feet must still be down afterwards, which
    // also justifies starting the count below with `was` true.
    for (int i = 0; i < 60; ++i) Step(p);
    EXPECT_TRUE(p->IsPlanted(0));
    EXPECT_TRUE(p->IsPlanted(1));
    int lifts = 0;
    bool was = true;
    for (int i = 0; i < 240; ++i) {
        Push(p, 0, 1.0f);
        Step(p);
        // Adds one at the moment the foot goes from planted to lifted, not for each step it spends
        // in the air. Two lifts therefore prove that it came down in between.
        lifts += was && !p->IsPlanted(0);
        was = p->IsPlanted(0);
    }
    EXPECT_GE(lifts, 2);
}

TEST_F(WalkerPhysicsTest, SpawnStartsOnTheUserChannelAndCopiesFindTheirOwnChannels) {
    WalkerClass* cls = Figure("", "spawner");
    // Looks the animation up by the checksum of its name. The check further down that it was found
    // shows that "walk" exists, so the spawn key of the second class names something real.
    KedoAnimation* spawn = cls->GetAnimations().FindItem(int(CalcLowerCRC("walk", 0)));
    // The class reads the spawn key like every other.
    cls = Class("[Animations]\nanimStand = \"idle\"\nanimSpawn = \"walk\"\n", "spawner2");
    WalkerPhysics* p = Walker(cls);
    const KedoEffectorChannel* user = p->GetChannel(WalkerPhysics::kUser);
    ASSERT_TRUE(Active(user));
    // No step has been taken yet: the spawn animation is already on the user channel when the
    // walker is built.
    EXPECT_EQ(user->GetAnimation(), cls->anims[WalkerClass::kSpawn]);
    EXPECT_NE(spawn, nullptr);
    // The physics of the class's own mesh, the template for the walkers. A built walker must find
    // its channels by name in its own skeleton; one kept from the template would pose the wrong
    // figure.
    auto* templ = KedoCast<WalkerPhysics>(cls->GetMesh()->GetTransform());
    for (int i = 0; i < WalkerPhysics::kChannels; ++i) {
        const KedoEffectorChannel* mine = p->GetChannel(i);
        if (!mine) continue;
        EXPECT_EQ(mine, p->GetSkeleton()->FindChannel(CalcStrID(WalkerPhysics::kChannelNames[i], 0))) << i;
        EXPECT_NE(mine, templ->GetChannel(i)) << i;
    }
    EXPECT_NE(p->GetChannel(WalkerPhysics::kWeapon), nullptr);
}

TEST_F(WalkerPhysicsTest, TerrainShadowFollowsTheWalkerFromBuildingToTerrain) {
    GameObject* terrain = Ground(KedoVector3(0.0f, 0.0f, 0.0f), 1.0f, true);
    Ground(KedoVector3(300.0f, 0.0f, 0.0f), 1.0f, false);
    gameSimWorld->terrain = terrain;
    WalkerPhysics* p = Walker(Figure(""));
    auto* owner = KedoCast<GameObject>(p->GetOwner());
    struct Case {
        float x;
        bool shadow;
    } const cases[] = {{0.0f, true}, {300.0f, false}, {0.0f, true}};
    for (const Case& c : cases) {
        // The walker is moved directly rather than walked over, and a single step must be enough
        // for the flag to change. The third case returns to terrain, so that setting the flag is
        // tested as well as clearing it.
        owner->SetPosition(KedoVector3(c.x, 1.0f, 0.0f));
        Step(p);
        EXPECT_EQ((owner->GetObjectFlags() & OBJECT_FLAG_RCV_TERRAIN_SHADOW) != 0, c.shadow) << c.x;
    }
}

TEST_F(WalkerPhysicsTest, EachTouchdownSoundsOnceWithTheSoundOfTheGround) {
    GameObject* terrain = Ground(KedoVector3(0.0f, 0.0f, 0.0f), 1.0f, true);
    Ground(KedoVector3(300.0f, 0.0f, 0.0f), 1.0f, false);
    gameSimWorld->terrain = terrain;
    // Differs from the class's "thud", so the last sound played tells which of the two was chosen.
    ScriptFeature::mStepTerrainSound = SoundEngine::GetSound("clank", false, true);
    ASSERT_NE(ScriptFeature::mStepTerrainSound, nullptr);
    WalkerClass* cls = Figure("velocForward = 1.4\nstepSound = \"thud\"\n");
    ASSERT_NE(cls->stepSound, nullptr);
    for (float x : {0.0f, 300.0f}) {
        WalkerPhysics* p = Walker(cls, KedoVector3(x, 1.0f, 0.0f));
        int touchdowns = 0;
        // Both feet start on the ground, so standing there at the beginning does not count as a
        // touchdown.
        bool was[2] = {true, true};
        for (int i = 0; i < 240; ++i) {
            Push(p, 0, 1.0f);
            Step(p);
            for (int leg = 0; leg < 2; ++leg) {
                // Counts the change from lifted to planted for each leg; `was` is updated
                // afterwards so that one landing counts once.
                touchdowns += !was[leg] && p->IsPlanted(leg);
                was[leg] = p->IsPlanted(leg);
            }
        }
        EXPECT_GE(touchdowns, 2) << x;
        // The walker's own count must match exactly: a landing that sounded twice, or not at all,
        // would show here.
        EXPECT_EQ(p->GetFootfalls(), touchdowns) << x;
        const Sound* expected = x == 0.0f ? ScriptFeature::mStepTerrainSound : cls->stepSound;
        EXPECT_EQ(p->GetLastFootfallSound(), expected) << x;
    }
}

TEST_F(WalkerPhysicsTest, WalkerWithoutSkeletonOrAnimationsStillWalks) {
    // The buggy has no legs, and none of the named effectors or animations exist.
    auto* cls = KedoCast<WalkerClass>(classtest::MakeClass(
        "legless",
        "[GameObjectClass]\nclassLabel = \"walker\"\ngeometryName = \"buggy.msh\"\n[Physics]\n"
        "velocForward = 2\nlegEff1 = \"nosuchleg\"\nfootEff1 = \"nosuchfoot\"\n"
        "[Animations]\nanimStand = \"nosuch\"\nanimWalk = \"nosuch\"\n",
        gWalkerClass));
    ASSERT_NE(cls, nullptr);
    Ground(KedoVector3(0.0f, 0.0f, 0.0f));
    WalkerPhysics* p = Walker(cls);
    EXPECT_EQ(p->GetLegPose(0), nullptr);
    EXPECT_EQ(p->GetChannel(WalkerPhysics::kWalk), nullptr);
    for (int i = 0; i < 60; ++i) {
        Push(p, 0, 1.0f);
        Step(p);
    }
    // With no walk animation there is no stride to measure the speed against. A division by zero
    // along the way would show up here as NaN or infinity.
    EXPECT_TRUE(std::isfinite(p->GetVelocity().z));
    EXPECT_EQ(p->GetFootfalls(), 0);
}

TEST_F(WalkerPhysicsTest, HitsPlayTheAnimationOfTheirSide) {
    // Front and left share one animation, back and right the other. That is what lets the diagonal
    // case tell front from right.
    WalkerClass* cls = Class("[Animations]\nanimStand = \"idle\"\nanimHitF = \"walk\"\nanimHitL = \"walk\"\n"
                             "animHitB = \"idle\"\nanimHitR = \"idle\"\n[Status]\nmaxHull = 100\n",
                             "hurting");
    KedoAnimation* walk = cls->anims[WalkerClass::kHitF];
    KedoAnimation* idle = cls->anims[WalkerClass::kHitB];
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(idle, nullptr);
    struct Case {
        KedoVector3 point;
        float damage;
        KedoAnimation* anim;
        // With maxHull 100 the expected weight is a fifth of the damage, at most 1: 2 gives 0.4,
        // 0.5 gives 0.1, and 10 would give 2 but is held to 1. The side is the one on which the
        // point lies further out, as with x = -5 against z = 1 for the left.
        float weight;
    } const cases[] = {
        {{0.0f, 1.0f, 5.0f}, 2.0f, walk, 0.4f},   // in front
        {{1.0f, 1.0f, -5.0f}, 2.0f, idle, 0.4f},  // behind
        {{-5.0f, 1.0f, 1.0f}, 10.0f, walk, 1.0f}, // left, the weight no more than 1
        {{5.0f, 1.0f, 5.0f}, 0.5f, walk, 0.1f},   // a tie counts as front or back
    };
    for (const Case& c : cases) {
        // A fresh walker for each case, because a hit that is still playing shuts out the next
        // one.
        WalkerPhysics* p = Walker(cls, KedoVector3(0.0f, 1.0f, 0.0f));
        p->ApplyHit(c.point, KedoVector3(0.0f, 0.0f, 0.0f), c.damage);
        const KedoEffectorChannel* hit = p->GetChannel(WalkerPhysics::kHit);
        ASSERT_TRUE(Active(hit));
        EXPECT_EQ(hit->GetAnimation(), c.anim) << c.point.x << " " << c.point.z;
        EXPECT_NEAR(Weight(hit), c.weight, 1e-5f) << c.point.x << " " << c.point.z;
        EXPECT_EQ(hit->GetPlays(), 1u);
        // A second hit while it plays starts nothing new.
        p->ApplyHit(c.point, KedoVector3(0.0f, 0.0f, 0.0f), 100.0f);
        // Had the hit of 100 been taken, the weights of 0.4 and 0.1 would now read 1.
        EXPECT_NEAR(Weight(hit), c.weight, 1e-5f);
    }
}

TEST_F(WalkerPhysicsTest, WithoutSideStepsTheLegsTurnTowardsTheTravel) {
    Ground(KedoVector3(0.0f, 0.0f, 0.0f));
    WalkerPhysics* p =
        Walker(Figure("velocForward = 2\nvelocReverse = 2\nvelocStrafe = 2\nomegaSpin = 1.2\n"));
    ASSERT_EQ(p->GetChannel(WalkerPhysics::kSide), nullptr);
    // The legs hang as the first child of the walker's owner and turn separately from the body.
    auto* legs = KedoCast<KedoObject>(p->GetOwner()->GetChildNode());
    ASSERT_NE(legs, nullptr);
    // The heading of the legs: 0 faces ahead along z, and a quarter turn of about 1.571 faces
    // right along x. In the strafing loop it stays far from the jump at half a turn, so plain
    // differences are enough.
    auto yaw = [legs] {
        const KedoMatrix m = legs->GetObjectMatrix();
        return std::atan2(m.front.x, m.front.z);
    };
    float last = yaw();
    for (int i = 0; i < 120; ++i) {
        Push(p, 1, 1.0f); // full strafe right
        Step(p);
        const float now = yaw();
        // The legs may turn at 1.5 times omegaSpin, 1.8 rad/s or 0.03 rad per step. At that rate
        // the quarter turn takes about 53 steps, well inside the 120 given.
        EXPECT_LE(std::fabs(now - last), 1.5f * 1.2f * kStep + 1e-4f) << "step " << i;
        last = now;
    }
    EXPECT_NEAR(last, 1.5707963f, 0.01f); // facing the way it goes
    // Backing up, the legs face ahead again rather than turning round.
    for (int i = 0; i < 240; ++i) {
        Push(p, 1, 0.0f);
        Push(p, 0, -1.0f);
        Step(p);
    }
    EXPECT_NEAR(yaw(), 0.0f, 0.01f);
}

// Without drawing, a foot's node is left as the pose put it: the ground ray that would move it is
// cast only for a touchdown, whose sound still hears the ground. The walk itself (the body, the
// planted feet, the footfalls and their sounds) is the same as with drawing, step for step. A foot
// whose node more than draws (something hangs below it, the class names it, it bears a hard
// point's name) is placed as always.
TEST_F(WalkerPhysicsTest, WithoutDrawingOnlyTouchdownsCastTheFootRay) {
    Ground(KedoVector3(0.0f, 0.0f, 0.0f), 1.0f, true);
    ScriptFeature::mStepTerrainSound = SoundEngine::GetSound("clank", false, true);
    // The %s marks where a case's extra keys go, inside [GameObjectClass] and before [Physics]
    // opens, whereas Class() would append them to the physics keys.
    const std::string figure =
        "[GameObjectClass]\nclassLabel = \"walker\"\ngeometryName = \"figure.msh\"\n%s"
        "[Physics]\nvelocForward = 1.4\nstepSound = \"thud\"\nlegEff1 = \"leg_l\"\nfootEff1 = \"foot_l\"\n"
        "legEff2 = \"leg_r\"\nfootEff2 = \"foot_r\"\n"
        "[Animations]\nanimBasePose = \"idle\"\nanimStand = \"idle\"\nanimWalk = \"walk\"\n";
    auto make = [&](const char* name, const std::string& extra) {
        std::string text = figure;
        text.replace(text.find("%s"), 2, extra);
        return KedoCast<WalkerClass>(classtest::MakeClass(name, text, gWalkerClass));
    };
    auto foot = [](WalkerPhysics* p) { return p->GetFootPose(0)->effector->object; };
    const struct {
        const char* what;
        // True where the foot's node may be left as posed when nothing is drawn. The other cases
        // each give the node one more use, and it must then be placed exactly as in the drawn
        // walk.
        bool elided;
        std::string extra;
        std::function<void(WalkerPhysics*)> change;
    } cases[] = {
        {"a plain foot", true, "", [](WalkerPhysics*) {}},
        {"something below the foot", false, "",
         [&](WalkerPhysics* p) {
             auto* below = new (true) KedoObject("toe");
             below->Attach(foot(p));
             below->Release();
         }},
        {"the class's eye point", false, "eyePoint = \"foot_l\"\n", [](WalkerPhysics*) {}},
        {"a hard point's name", false, "", [&](WalkerPhysics* p) { foot(p)->SetName("hp_target_1"); }},
    };
    struct State {
        KedoVector3 body, foot;
        bool planted[2];
        int footfalls;
        const Sound* sound;
    };
    auto state = [&](WalkerPhysics* p) {
        return State{p->GetOwner()->GetPosition(),
                     foot(p)->GetPosition(),
                     {p->IsPlanted(0), p->IsPlanted(1)},
                     p->GetFootfalls(),
                     p->GetLastFootfallSound()};
    };
    // Compares the bits rather than the values, so even 0.0 against -0.0 counts as a difference.
    // The two walks have to be identical, not just close.
    auto same = [](const KedoVector3& a, const KedoVector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    constexpr int kSteps = 240;
    for (const auto& c : cases) {
        // The same walk twice from the same start, with drawing and then without; the first walker
        // is then put far away.
        WalkerClass* cls = make(c.what, c.extra);
        std::vector<State> drawn;
        // The order matters: the drawn walk fills `drawn`, and the second walk is checked against
        // it step by step.
        for (const bool drawing : {true, false}) {
            WalkerPhysics* p = Walker(cls);
            // Applied before the first step and in both walks, so that the drawing switch is the
            // one difference between them.
            c.change(p);
            KedoVideo::SetDrawing(drawing);
            int moved = 0;
            for (int i = 0; i < kSteps; ++i) {
                Push(p, 0, 1.0f);
                Step(p);
                const State now = state(p);
                if (drawing) {
                    drawn.push_back(now);
                    continue;
                }
                const State& then = drawn[size_t(i)];
                // Stops at the first step that differs, since the steps after it would differ as a
                // consequence and bury the cause.
                ASSERT_TRUE(same(now.body, then.body)) << c.what << " step " << i;
                ASSERT_EQ(now.planted[0], then.planted[0]) << c.what << " step " << i;
                ASSERT_EQ(now.planted[1], then.planted[1]) << c.what << " step " << i;
                ASSERT_EQ(now.footfalls, then.footfalls) << c.what << " step " << i;
                ASSERT_EQ(now.sound, then.sound) << c.what << " step " << i;
                // The foot is counted instead of asserted, because whether it may differ depends
                // on the case; the total is judged after the walk.
                moved += !same(now.foot, then.foot);
            }
            KedoVideo::SetDrawing(true);
            // Clears the start for the next walker. The drawn one goes to z = 80 and the undrawn
            // one to -80, both still on the slab, which reaches 100 m.
            p->GetOwner()->SetPosition(KedoVector3(0.0f, 1.0f, drawing ? 80.0f : -80.0f));
            if (drawing) continue;
            // Makes sure the comparison covered real touchdowns; two walks without a footfall
            // would agree as well.
            EXPECT_GE(drawn.back().footfalls, 2) << c.what;
            EXPECT_EQ(drawn.back().sound, ScriptFeature::mStepTerrainSound) << c.what;
            // Where the foot was not left as posed, the drawn walk put it on the ground.
            if (c.elided)
                EXPECT_GT(moved, 0) << c.what;
            else
                EXPECT_EQ(moved, 0) << c.what;
        }
    }
}

// Without drawing, the demo figure's head and arms (free effectors on plain leaves that only draw,
// which no foot placement moves and the class names for nothing) are neither sampled, blended nor
// solved: their nodes stay as they were while the body, legs and spine are posed as with drawing,
// bit for bit (the feet between touchdowns have a test of their own). A leaf that comes to be
// read again (something hung below it), and every node once drawing returns, are posed at the
// next step exactly as on a walker that always drew.
TEST_F(WalkerPhysicsTest, WithoutDrawingTheArmsAreLeftUntilRead) {
    Ground(KedoVector3(0.0f, 0.0f, 0.0f));
    using Pose = EffectorNodePose;
    auto poses = EffectorNodePoses;
    auto same = SameBits;
    auto index = EffectorIndex;
    constexpr int kSteps = 90, kHang = 40;
    const struct {
        const char* what;
        const char* name;
        std::string physics;
        bool hang; // something is hung below arm_r after kHang steps
    } cases[] = {
        {"plain arms", "plainarms", "velocForward = 2\n", false},
        {"an arm the class names", "namedarm", "velocForward = 2\neyePoint = \"arm_l\"\n", false},
        {"something hung below an arm", "hungarm", "velocForward = 2\n", true},
    };
    for (const auto& c : cases) {
        WalkerClass* cls = Figure(c.physics, c.name);
        std::vector<std::vector<Pose>> drawn;
        for (const bool drawing : {true, false}) {
            WalkerPhysics* p = Walker(cls);
            const int head = index(p, "head"), armL = index(p, "arm_l"), armR = index(p, "arm_r");
            const int footL = index(p, "foot_l"), footR = index(p, "foot_r");
            // The indices are used to pick poses and effectors below, so the test stops here if
            // the figure lacks one of the nodes.
            ASSERT_TRUE(head >= 0 && armL >= 0 && armR >= 0 && footL >= 0 && footR >= 0);
            const bool leftNamed = c.physics.find("arm_l") != std::string::npos;
            // Taken before the first step: a leaf that is left alone must still have these exact
            // poses many steps later.
            std::vector<Pose> start = poses(p);
            for (int i = 0; i <= kSteps; ++i) {
                // Done in both walks at the same step and before stepping, so the arm has to be
                // posed again from step 40 itself, not from the one after.
                if (c.hang && i == kHang) {
                    auto* below = new (true) KedoObject("hand");
                    below->Attach(p->GetSkeleton()->GetEffector(armR).object);
                    below->Release();
                }
                // The last step is drawn either way.
                KedoVideo::SetDrawing(drawing || i == kSteps);
                Push(p, 0, 1.0f);
                Push(p, 3, 0.3f);
                Step(p);
                // Drawing is off just for the step itself and is back on before the poses are
                // read.
                KedoVideo::SetDrawing(true);
                const std::vector<Pose> now = poses(p);
                if (drawing) {
                    drawn.push_back(now);
                    continue;
                }
                const std::vector<Pose>& then = drawn[size_t(i)];
                for (int e = 0; e < int(now.size()); ++e) {
                    if (i < kSteps && (e == footL || e == footR)) continue;
                    // The nodes expected to stay untouched: the head, the left arm unless the
                    // class names it, and the right arm until something hangs from it. In the
                    // hanging case the right arm equals its start at step 39 and the drawn walk at
                    // step 40. At the last step, number 90, nothing is exempt.
                    const bool left = i < kSteps && (e == head || (e == armL && !leftNamed) ||
                                                     (e == armR && !(c.hang && i >= kHang)));
                    if (left) {
                        EXPECT_TRUE(same(now[size_t(e)], start[size_t(e)]))
                            << c.what << " step " << i << " node " << e;
                    } else {
                        EXPECT_TRUE(same(now[size_t(e)], then[size_t(e)]))
                            << c.what << " step " << i << " node " << e;
                    }
                }
            }
            // The leaves did move in the drawn walk.
            if (drawing) {
                // Checked halfway, at step 45 of the drawn walk. If these leaves did not move
                // there, staying at the start and matching the drawn walk would be the same thing
                // and the comparison above would prove nothing.
                for (int e : {head, armL, armR})
                    EXPECT_FALSE(same(drawn[kSteps / 2][size_t(e)], start[size_t(e)]))
                        << c.what << " node " << e;
            }
            p->GetOwner()->SetPosition(KedoVector3(0.0f, 1.0f, drawing ? 80.0f : -80.0f));
        }
    }
}
