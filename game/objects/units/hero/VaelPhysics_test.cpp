// The hero's action state machine on the demo figure: combos while the primary is held, what the
// blade hears on each step of a swing, the throttle an animation forces, the block pose and which
// shots raise it, and the ends of the throw and power actions.
#include "game/objects/units/hero/VaelPhysics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/skeleton/KedoEffectorChannel.h"
#include "game/app/Controller.h"
#include "game/objects/model/ObjectsFixture_test.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/sounds/SoundStarts_test.h"
#include "game/objects/units/hero/VaelClass.h"
#include "game/weapons/WeaponClass.h"
#include "game/weapons/WeaponPhysics.h"
#include "platform/sound/SoundTestSupport_test.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// A weapon that only listens: its port keeps what the hero sent until the test reads it.
class ListeningWeapon : public WeaponPhysics {
public:
    ListeningWeapon(KedoObject* object, int group) : WeaponPhysics(object, KedoRigidBodyDesc{1.0f}, gWeapon) {
        triggerGroup = group;
    }
    bool IsReady() const override { return ready; }
    bool IsFiring() const override { return firing; }
    // The values of `channel` waiting in the port, oldest first; the port is emptied.
    std::vector<int> Take(unsigned int channel) {
        std::vector<int> out;
        unsigned int c;
        MessagePort::Value v;
        while (GetInputPort().Pop(c, v))
            if (c == channel) out.push_back(int(v));
        return out;
    }
    bool ready = true;
    bool firing = false;
};

class VaelPhysicsTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Put("figure.anm", Demo("Meshes/figure.anm"));
        Start();
        engine = soundtest::StartTestEngine({{"clank", 1.0f}});
    }
    void TearDown() override {
        for (ListeningWeapon* w : weapons) w->Release();
        weapons.clear();
        for (KedoObject* o : holders) o->Release();
        holders.clear();
        if (unit) unit->Release();
        unit = nullptr;
        classtest::FlushClasses();
        soundtest::StopTestEngine();
        ObjectsTest::TearDown();
    }
    // A hero of the keys on the figure, with a controller whose ports lead to listening weapons of
    // the given groups, and full ammunition.
    VaelPhysics* Hero(const std::string& animations, const std::string& physics = "",
                      std::vector<int> groups = {0}) {
        auto* cls = KedoCast<VaelClass>(
            classtest::MakeClass("hero",
                                 "[GameObjectClass]\nclassLabel = \"vael\"\ngeometryName = "
                                 "\"figure.msh\"\n[Physics]\nvelocForward = "
                                 "1.5\n" +
                                     physics + "[Animations]\nanimStand = \"idle\"\n" + animations +
                                     "[Status]\nmaxHull = 100\nmaxAmmoSecondary = 10\nmaxAmmoSpecial = 10\n",
                                 gVael));
        if (!cls) return nullptr;
        unit = Build(cls, {0.0f, 1.0f, 0.0f}, 1, 5);
        if (!unit) return nullptr;
        if (!unit->GetUserData(Controller::kUserDataId)) {
            auto* controller = new (true) Controller(unit);
            unit->AttachUserData(controller);
            controller->Release();
        }
        auto* controller = static_cast<Controller*>(unit->GetUserData(Controller::kUserDataId));
        for (int g : groups) {
            auto* holder = new (true) KedoObject("weapon");
            holders.push_back(holder);
            auto* weapon = new (true) ListeningWeapon(holder, g);
            weapons.push_back(weapon);
            controller->SetOutputPort(&weapon->GetInputPort(), unsigned(100 + weapons.size()));
        }
        return KedoCast<VaelPhysics>(unit->GetTransform());
    }
    static void Step(VaelPhysics* hero, int primary, int secondary = 0, int special = 0) {
        MessagePort& port = hero->GetInputPort();
        port.Push(5, MessagePort::Value(primary), false);
        port.Push(6, MessagePort::Value(secondary), false);
        port.Push(7, MessagePort::Value(special), false);
        hero->ApplyDynamics(kStep);
    }
    // The attack entries the hero plays while the primary is held for `held` steps and then
    // released, and the recover entry that follows, as "a0 a1 ... r1".
    static std::string Combo(VaelPhysics* hero, int held) {
        std::string out;
        int last = -1;
        VaelPhysics::State was = VaelPhysics::kReady;
        for (int i = 0; i < held + 400; ++i) {
            Step(hero, i < held ? 1 : 0);
            const VaelPhysics::State s = hero->GetState();
            if (s == VaelPhysics::kAttack && (was != VaelPhysics::kAttack || hero->GetAttackIndex() != last ||
                                              hero->GetActionChannel()->GetPhase() == 0.0f)) {
                if (was != VaelPhysics::kAttack || hero->GetAttackIndex() != last || i == 0)
                    out += "a" + std::to_string(hero->GetAttackIndex()) + " ";
                last = hero->GetAttackIndex();
            }
            if (s == VaelPhysics::kRecover && was != VaelPhysics::kRecover) {
                out += "r" + std::to_string(hero->GetAttackIndex());
                break;
            }
            was = s;
        }
        return out;
    }

    soundtest::TestEngine* engine = nullptr;
    GameObject* unit = nullptr;
    std::vector<ListeningWeapon*> weapons;
    std::vector<KedoObject*> holders;
};

} // namespace

TEST_F(VaelPhysicsTest, CombosPlayTheListThenRepeatTheCycleWhileHeld) {
    // Each attack lasts 8 frames at 20 a second: 24 steps, or 25 where the phase falls just short.
    struct Case {
        const char* keys;
        int held;
        const char* expected;
    } cases[] = {
        // Held throughout: the list once, then the last attack's recover though still held.
        {"animAttack = \"attack_a attack_c attack_d\"\nanimRecover = \"recover recover recover\"\n", 400,
         "a0 a1 a2 r2"},
        // The cycle repeats while held; the recover of the attack playing at the release follows.
        {"animAttack = \"attack_a attack_c\"\nanimAttackCycle = \"attack_d attack_e\"\nanimRecover = "
         "\"recover "
         "recover\"\nanimRecoverCycle = \"recover recover\"\n",
         160, "a0 a1 a2 a3 a2 a3 a2 r2"},
        // Released during the second attack: it plays out, then its recover.
        {"animAttack = \"attack_a attack_c attack_d\"\nanimRecover = \"recover recover recover\"\n", 30,
         "a0 a1 r1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        VaelPhysics* hero = Hero(c.keys);
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(Combo(hero, c.held), c.expected);
        TearDown();
        SetUp();
    }
}

TEST_F(VaelPhysicsTest, TheFirstAttackStartsOnTheStepTheButtonIsSeenUnlessThereIsAWindup) {
    for (bool windup : {false, true}) {
        SCOPED_TRACE(windup);
        VaelPhysics* hero =
            Hero(std::string(windup ? "animWindup = \"windup\"\n" : "") + "animAttack = \"attack_a\"\n");
        ASSERT_NE(hero, nullptr);
        Step(hero, 1);
        EXPECT_EQ(hero->GetState(), windup ? VaelPhysics::kWindup : VaelPhysics::kAttack);
        // The windup's 6 frames take 18 steps (19 where the phase falls just short); then attack 0.
        int steps = 0;
        while (hero->GetState() == VaelPhysics::kWindup && steps < 30) {
            Step(hero, 1);
            ++steps;
        }
        if (windup) {
            EXPECT_TRUE(steps == 18 || steps == 19) << steps;
        }
        EXPECT_EQ(hero->GetState(), VaelPhysics::kAttack);
        EXPECT_EQ(hero->GetAttackIndex(), 0);
        TearDown();
        SetUp();
    }
}

TEST_F(VaelPhysicsTest, TheBladeIsHeldOnEveryAttackStepAndReleasedOnTheStepAnAttackEnds) {
    VaelPhysics* hero = Hero("animAttack = \"attack_a attack_c\"\nanimRecover = \"recover recover\"\n");
    ASSERT_NE(hero, nullptr);
    ListeningWeapon* blade = weapons[0];
    std::vector<int> sent;
    std::vector<int> index;
    for (int i = 0; i < 60; ++i) {
        const bool attacking = hero->GetState() == VaelPhysics::kAttack || i == 0;
        Step(hero, 1);
        const std::vector<int> got = blade->Take(5);
        if (!attacking) {
            EXPECT_TRUE(got.empty()) << i;
            continue;
        }
        if (i == 0) continue; // the step that starts attack 0 only starts it
        ASSERT_EQ(got.size(), 1u) << i;
        sent.push_back(got[0]);
        index.push_back(hero->GetAttackIndex());
    }
    // Each attack is held on every step but its last; the next attack starts on that last step.
    std::vector<std::size_t> zeros;
    for (std::size_t i = 0; i < sent.size(); ++i)
        if (sent[i] == 0) zeros.push_back(i);
    ASSERT_GE(zeros.size(), 2u);
    EXPECT_TRUE(zeros[0] == 23 || zeros[0] == 24) << zeros[0];
    EXPECT_EQ(zeros[1] - zeros[0], zeros[0] + 1);
    EXPECT_EQ(index[zeros[0] - 1], 0);
    EXPECT_EQ(index[zeros[0]], 1);
}

TEST_F(VaelPhysicsTest, RootMotionForcesTheThrottleUntilTheComboEnds) {
    // attack_b's pelvis travels 0.6 over 8 frames at 20 a second: 1.5 m/s, the walker's top speed.
    VaelPhysics* hero = Hero("animAttack = \"attack_b attack_a\"\nanimRecover = \"recover recover\"\n");
    ASSERT_NE(hero, nullptr);
    EXPECT_NEAR(hero->GetAttackThrottle(0), 1.0f, 1e-4f);
    EXPECT_EQ(hero->GetAttackThrottle(1), VaelPhysics::kNoOverride);
    hero->GetInputPort().Push(0, 0.25f);
    Step(hero, 1);
    EXPECT_NEAR(hero->GetThrot(), 1.0f, 1e-4f);
    for (int i = 0; i < 20; ++i) {
        hero->GetInputPort().Push(0, 0.25f);
        Step(hero, 1);
    }
    EXPECT_NEAR(hero->GetThrot(), 1.0f, 1e-4f);
    // Each start sets its own: the second attack carries no root motion and gives the throttle back.
    for (int i = 0; i < 10; ++i) {
        hero->GetInputPort().Push(0, 0.25f);
        Step(hero, 1);
    }
    EXPECT_EQ(hero->GetAttackIndex(), 1);
    EXPECT_EQ(hero->GetThrot(), 0.25f);
    // The recover stands still (its root travels nowhere), and holds the unit until it ends.
    for (int i = 0; i < 60 && hero->GetState() != VaelPhysics::kRecover; ++i) {
        hero->GetInputPort().Push(0, 0.25f);
        Step(hero, 0);
    }
    hero->GetInputPort().Push(0, 0.25f);
    Step(hero, 0);
    EXPECT_EQ(hero->GetThrot(), 0.0f);
    for (int i = 0; i < 120 && hero->GetState() != VaelPhysics::kReady; ++i) {
        hero->GetInputPort().Push(0, 0.25f);
        Step(hero, 0);
    }
    EXPECT_EQ(hero->GetState(), VaelPhysics::kReady);
    EXPECT_EQ(hero->GetThrottleOverride(), VaelPhysics::kNoOverride);
    hero->GetInputPort().Push(0, 0.25f);
    Step(hero, 0);
    EXPECT_EQ(hero->GetThrot(), 0.25f);

    // Without root motion the controller keeps its throttle during the attack.
    TearDown();
    SetUp();
    hero = Hero("animAttack = \"attack_a\"\n");
    ASSERT_NE(hero, nullptr);
    hero->GetInputPort().Push(0, 0.25f);
    Step(hero, 1);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kAttack);
    EXPECT_EQ(hero->GetThrot(), 0.25f);
}

TEST_F(VaelPhysicsTest, OnlyShotsFromTheFrontWithinTheLeadAreDeflected) {
    // The hero stands at (0, 1, 0) facing +z.
    struct Case {
        const char* what;
        KedoVector3 position, velocity;
        bool deflected;
    } cases[] = {
        {"ahead, arriving in 0.2 s", {0.0f, 1.0f, 10.0f}, {0.0f, 0.0f, -50.0f}, true},
        {"ahead, arriving in 1 s", {0.0f, 1.0f, 50.0f}, {0.0f, 0.0f, -50.0f}, false},
        {"from behind", {0.0f, 1.0f, -10.0f}, {0.0f, 0.0f, 50.0f}, false},
        {"ahead but flying away", {0.0f, 1.0f, 10.0f}, {0.0f, 0.0f, 50.0f}, false},
        {"from the side", {10.0f, 1.0f, 5.0f}, {-50.0f, 0.0f, -25.0f}, false},
        {"ahead and wide", {0.0f, 1.0f, 10.0f}, {30.0f, 0.0f, -50.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VaelPhysics* hero = Hero("animDeflect = \"deflect\"\n");
        ASSERT_NE(hero, nullptr);
        hero->CheckBulletDeflect(c.position, c.velocity);
        EXPECT_EQ(hero->GetDeflectRequest(), c.deflected);
        EXPECT_EQ(StatusData::Get(unit)->deflecting, c.deflected);
        EXPECT_EQ(hero->GetDeflectHoldLeft(), c.deflected ? 2.0f : 0.0f);
        TearDown();
        SetUp();
    }
    // Without a block pose, or busy with an action, nothing is deflected.
    for (bool pose : {false, true}) {
        VaelPhysics* hero =
            Hero(std::string(pose ? "animDeflect = \"deflect\"\n" : "") + "animAttack = \"attack_a\"\n");
        ASSERT_NE(hero, nullptr);
        if (pose) Step(hero, 1);
        hero->CheckBulletDeflect({0.0f, 1.0f, 10.0f}, {0.0f, 0.0f, -50.0f});
        EXPECT_FALSE(hero->GetDeflectRequest());
        TearDown();
        SetUp();
    }
}

TEST_F(VaelPhysicsTest, TheBlockPoseHoldsAndAlternatesItsFrame) {
    VaelPhysics* hero =
        Hero("animDeflect = \"deflect\"\nanimAttack = \"attack_a\"\n", "deflectSound = \"clank\"\n");
    ASSERT_NE(hero, nullptr);
    KedoEffectorChannel* pose = hero->GetDeflectChannel();
    ASSERT_NE(pose, nullptr);
    auto request = [&] { hero->GetInputPort().Push(9, 0.1f); };
    // The first deflection shows the last frame.
    request();
    Step(hero, 0);
    EXPECT_FLOAT_EQ(hero->GetDeflectFrame(), 0.9999f);
    EXPECT_TRUE(StatusData::Get(unit)->deflecting);
    EXPECT_EQ(hero->GetDeflectHoldLeft(), 2.0f);
    // A request beyond the lead is none; the flag lasts one step.
    hero->GetInputPort().Push(9, 0.5f);
    Step(hero, 0);
    EXPECT_FALSE(StatusData::Get(unit)->deflecting);
    // Deflections while the pose is up keep the frame.
    request();
    Step(hero, 0);
    EXPECT_FLOAT_EQ(hero->GetDeflectFrame(), 0.9999f);
    // An action while the pose is up leaves its weights and hold time alone.
    Step(hero, 1);
    const float weight = pose->GetPose(0).weight;
    const float hold = hero->GetDeflectHoldLeft();
    for (int i = 0; i < 10; ++i) Step(hero, 1);
    EXPECT_EQ(pose->GetPose(0).weight, weight);
    EXPECT_EQ(hero->GetDeflectHoldLeft(), hold);
    // Back to ready, the hold of 2 s runs out and the pose goes down...
    for (int i = 0; i < 400; ++i) Step(hero, 0);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kReady);
    EXPECT_EQ(pose->GetPose(0).enabled, 0);
    // ...so the next deflection shows the first frame.
    request();
    Step(hero, 0);
    EXPECT_NEAR(hero->GetDeflectFrame(), 0.0f, 1e-6f);
}

TEST_F(VaelPhysicsTest, ThrowAndPowerEndsWaitForTheirWeapons) {
    VaelPhysics* hero =
        Hero("animThrow = \"throw\"\nanimControl = \"control\"\nanimCatch = \"catch\"\nanimForce = "
             "\"force\"\n",
             "", {1, 2});
    ASSERT_NE(hero, nullptr);
    ListeningWeapon* thrower = weapons[0];
    ListeningWeapon* power = weapons[1];
    Step(hero, 0, 1);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kThrow);
    // The throw's 8 frames: then the trigger goes out and the control loops.
    thrower->ready = false;
    int steps = 0;
    while (hero->GetState() == VaelPhysics::kThrow && steps++ < 100) Step(hero, 0);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kControl);
    EXPECT_EQ(thrower->Take(6), (std::vector<int>{1}));
    for (int i = 0; i < 50; ++i) Step(hero, 0);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kControl);
    thrower->ready = true;
    Step(hero, 0);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kCatch);
    for (int i = 0; i < 200; ++i) Step(hero, 0);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kReady);

    // The power fires when its animation ends and the hero holds until it stops firing.
    power->firing = true;
    Step(hero, 0, 0, 1);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kForce);
    steps = 0;
    while (hero->GetState() == VaelPhysics::kForce && steps++ < 100) Step(hero, 0);
    EXPECT_EQ(power->Take(7), (std::vector<int>{1}));
    for (int i = 0; i < 20; ++i) Step(hero, 0);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kHold);
    power->firing = false;
    Step(hero, 0);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kBlend);
}

// The throw sound loops from the moment the blade leaves until it is caught; the catch then sounds
// once where the hero stands.
TEST_F(VaelPhysicsTest, TheThrowSoundLoopsWhileTheBladeFliesAndTheCatchSoundsOnce) {
    soundtest::StopTestEngine();
    soundstarts::Start();
    VaelPhysics* hero = Hero("animThrow = \"throw\"\nanimControl = \"control\"\nanimCatch = \"catch\"\n",
                             "throwSound = \"whirr\"\ncatchSound = \"snap\"\n", {1});
    ASSERT_NE(hero, nullptr);
    ListeningWeapon* thrower = weapons[0];
    Step(hero, 0, 1);
    thrower->ready = false;
    int steps = 0;
    while (hero->GetState() == VaelPhysics::kThrow && steps++ < 100) {
        EXPECT_TRUE(soundstarts::Of("whirr").empty());
        Step(hero, 0);
    }
    ASSERT_EQ(hero->GetState(), VaelPhysics::kControl);
    ASSERT_EQ(soundstarts::Of("whirr").size(), 1u);
    EXPECT_TRUE(soundstarts::Of("whirr")[0].looping);
    for (int i = 0; i < 30; ++i) Step(hero, 0);
    EXPECT_TRUE(soundstarts::Playing("whirr"));
    EXPECT_TRUE(soundstarts::Of("snap").empty());

    thrower->ready = true;
    Step(hero, 0);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kCatch);
    EXPECT_FALSE(soundstarts::Playing("whirr"));
    const std::vector<soundstarts::SoundStart> snaps = soundstarts::Of("snap");
    ASSERT_EQ(snaps.size(), 1u);
    const KedoVector3 at = unit->GetWorldPosition();
    EXPECT_FLOAT_EQ(snaps[0].position.x, at.x);
    EXPECT_FLOAT_EQ(snaps[0].position.y, at.y);
    EXPECT_FLOAT_EQ(snaps[0].position.z, at.z);
    for (int i = 0; i < 200; ++i) Step(hero, 0);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kReady);
    EXPECT_EQ(soundstarts::Of("snap").size(), 1u);
    EXPECT_EQ(soundstarts::Of("whirr").size(), 1u);
}

TEST_F(VaelPhysicsTest, MissingAnimationsAndWeaponsNeverStallTheMachine) {
    // No animation at all: every state passes as if its animation had ended.
    VaelPhysics* hero = Hero("animAttack = \"nosuch\"\n", "", {1});
    ASSERT_NE(hero, nullptr);
    Step(hero, 1);
    for (int i = 0; i < 5; ++i) Step(hero, 0);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kReady);
    // A thrower whose throw goes out while its port is gone: the hero stands down.
    Step(hero, 0, 1);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kThrow);
    auto* controller = static_cast<Controller*>(unit->GetUserData(Controller::kUserDataId));
    auto* holder = new (true) KedoObject("blade");
    holders.push_back(holder);
    auto* blade = new (true) ListeningWeapon(holder, 0);
    weapons.push_back(blade);
    controller->SetOutputPort(&blade->GetInputPort(), 101);
    for (int i = 0; i < 5; ++i) Step(hero, 0);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kReady);
    EXPECT_EQ(hero->GetThrowSoundController(), nullptr);
    // Without a secondary weapon the button starts nothing.
    Step(hero, 0, 1);
    EXPECT_EQ(hero->GetState(), VaelPhysics::kReady);
}
