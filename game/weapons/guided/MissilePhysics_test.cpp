// Missiles: steering towards the target, the speed towards cruising, the launch velocity and the
// heading kept when the target is lost.
#include "game/weapons/guided/MissilePhysics.h"

#include "engine/core/KedoRand.h"
#include "game/objects/model/ClassFiles_test.h"
#include "game/weapons/WeaponsFixture_test.h"
#include "game/weapons/guided/MissileClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kStep = 1.0f / 60.0f;

// Launch and Mark both put what they create into mHeld, and TearDown releases it, so a test can
// use the raw pointers for its whole body without giving them back.
class MissileTest : public WeaponsTest {
protected:
    void TearDown() override {
        // The held objects are released while the base fixture is still set up, so this loop has
        // to stay ahead of WeaponsTest::TearDown.
        for (GameObject* o : mHeld) o->Release();
        mHeld.clear();
        WeaponsTest::TearDown();
    }
    // Builds a class from text in which the given keys land in the [Physics] section, so each key
    // string needs its own line ends. The default name is the same for every call that passes
    // none.
    static MissileClass* Missile(const std::string& keys, const char* name = "missile_a") {
        return KedoCast<MissileClass>(classtest::MakeClass(
            name, "[GameObjectClass]\nclassLabel = \"missile\"\n[Physics]\n" + keys, gMissile));
    }
    // A missile at the origin flying along +z, launched from something moving at `velocity`.
    MissilePhysics* Launch(MissileClass* cls, const KedoVector3& velocity = {0.0f, 0.0f, 0.0f}) {
        GameObjectDescriptor desc;
        desc.cls = cls;
        desc.team = 1;
        desc.velocity = velocity;
        GameObject* shot = cls->Build(desc);
        // A failed build comes back as null, which the tests assert on before they touch the
        // missile.
        if (!shot) return nullptr;
        mHeld.push_back(shot);
        // The result is the shot's own transform rather than a separate object, so it is usable
        // only while mHeld keeps the shot.
        return KedoCast<MissilePhysics>(shot->GetTransform());
    }
    // A plain object standing at a point: its collision centre is its position.
    GameObject* Mark(const KedoVector3& at) {
        auto* o = new (true) GameObject(nullptr);
        o->SetPosition(at);
        mHeld.push_back(o);
        return o;
    }
    std::vector<GameObject*> mHeld;
};

// The expected spin is the cross product of the nose (0, 0, 1) and the unit direction to the
// target, divided by the step and capped at the turn rate. A target to the right gives 1 about
// yaw, times 60 is 60, capped to 2. A target straight behind gives a zero product, so no turn is
// expected there either.
TEST_F(MissileTest, TurnsTowardsItsTargetWithinItsTurnRate) {
    struct Case {
        const char* what;
        float turnRate;
        bool hasTarget;
        KedoVector3 target;
        // The spin expected after one step. Positive y turns the nose towards +x, and negative x
        // raises it towards +y.
        KedoVector3 omega;
    } cases[] = {
        {"turn rate 0 never turns", 0.0f, true, {50.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}},
        {"straight ahead", 2.0f, true, {0.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 0.0f}},
        {"straight behind", 2.0f, true, {0.0f, 0.0f, -50.0f}, {0.0f, 0.0f, 0.0f}},
        {"to the right, capped", 2.0f, true, {50.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}},
        {"to the left, capped", 2.0f, true, {-50.0f, 0.0f, 0.0f}, {0.0f, -2.0f, 0.0f}},
        {"above, capped", 2.0f, true, {0.0f, 50.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}},
        // n = (1, 0, 100) / |.|, turned within one step: n.x / dt about yaw.
        {"slightly right, within the rate",
         100.0f,
         true,
         {1.0f, 0.0f, 100.0f},
         {0.0f, 60.0f / std::sqrt(10001.0f), 0.0f}},
        {"no target keeps the launch heading", 2.0f, false, {}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MissileClass* cls = Missile("velocForward = 40\nomegaTurn = " + std::to_string(c.turnRate) + "\n");
        ASSERT_NE(cls, nullptr);
        MissilePhysics* missile = Launch(cls);
        ASSERT_NE(missile, nullptr);
        // Without this push the missile has no target at all, so the target column of that case is
        // not read.
        if (c.hasTarget) missile->GetInputPort().PushObj(OrdnancePhysics::kTargetChannel, Mark(c.target));
        // The starting spin differs from zero on each axis, so the cases that expect zero fail if
        // the step merely leaves the old value in place.
        missile->SetOmega({0.3f, 0.3f, 0.3f}); // cleared by the step
        missile->ApplyDynamics(kStep);
        const KedoVector3 w = missile->GetOmega();
        EXPECT_NEAR(w.x, c.omega.x, 1e-3f);
        EXPECT_NEAR(w.y, c.omega.y, 1e-3f);
        EXPECT_NEAR(w.z, c.omega.z, 1e-3f);
        // The next case makes a class of the same name with other keys, so the classes are flushed
        // between cases.
        classtest::FlushClasses();
    }
}

// One step moves the speed by thrust times dt and stops at the cruising speed, from either side.
// With thrust 60 and dt 0.1 the change is 6: 10 becomes 16, 80 falls to 74, and 49 stops at 50
// instead of reaching 55.
TEST_F(MissileTest, SpeedGoesTowardsCruisingAtTheThrustAlongTheNose) {
    struct Case {
        const char* keys;
        float dt;
        float speed; // along the nose after one step
    } cases[] = {
        {"velocStart = 10\nvelocForward = 50\n", kStep, 50.0f}, // the default thrust snaps
        {"velocStart = 10\nvelocForward = 50\naccelThrust = 60\n", 0.1f, 16.0f},
        {"velocStart = 80\nvelocForward = 50\naccelThrust = 60\n", 0.1f, 74.0f},
        {"velocStart = 49\nvelocForward = 50\naccelThrust = 60\n", 0.1f, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        MissilePhysics* missile = Launch(Missile(c.keys));
        ASSERT_NE(missile, nullptr);
        missile->ApplyDynamics(c.dt);
        const KedoVector3 v = missile->GetVelocity();
        EXPECT_NEAR(v.z, c.speed, 1e-3f);
        // The sideways parts are compared exactly, because the velocity is expected to lie wholly
        // along the nose, which is still +z.
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        classtest::FlushClasses();
    }
}

// The launcher moves at 2 along the nose, so the missile starts at 12 + 2 = 14. If the ratio of
// 0.25 from the file counted, it would be 12.5. Half a second at thrust 6 then adds 3, giving 17.
TEST_F(MissileTest, LaunchCarriesTheWholeLauncherVelocityWhateverTheFileSays) {
    for (const char* ratio : {"", "inheritRatio = 0.25\n", "inheritRatio = 0\n"}) {
        SCOPED_TRACE(ratio);
        MissileClass* cls =
            Missile(std::string("velocStart = 12\nvelocForward = 60\naccelThrust = 6\n") + ratio);
        ASSERT_NE(cls, nullptr);
        // The class must report 1 whether the key is absent, 0.25 or 0.
        EXPECT_EQ(cls->inheritRatio, 1.0f);
        EXPECT_EQ(cls->GetPreSimulationTime(), 0.0f);
        MissilePhysics* missile = Launch(cls, {5.0f, 1.0f, 2.0f});
        ASSERT_NE(missile, nullptr);
        const KedoVector3 v = missile->GetVelocity();
        EXPECT_NEAR(v.x, 5.0f, 1e-4f);
        EXPECT_NEAR(v.y, 1.0f, 1e-4f);
        EXPECT_NEAR(v.z, 14.0f, 1e-4f); // start speed plus the launcher's forward share
        // The sideways part is lost on the first step; the nose speed moves by the thrust.
        missile->ApplyDynamics(0.5f);
        EXPECT_EQ(missile->GetVelocity().x, 0.0f);
        EXPECT_NEAR(missile->GetVelocity().z, 17.0f, 1e-4f);
        classtest::FlushClasses();
    }
}

TEST_F(MissileTest, ALostTargetLeavesTheLastHeadingItHadWithOne) {
    MissilePhysics* missile = Launch(Missile("velocForward = 40\nomegaTurn = 3\n"));
    ASSERT_NE(missile, nullptr);
    KedoObject* body = missile->GetOwner();
    // The target stands 45 degrees to the right. At rate 3 a step of 1/60 turns at most 0.05
    // radians, so ten steps come to about 0.5 and the missile is still turning when the target
    // dies.
    GameObject* target = Mark({40.0f, 0.0f, 40.0f});
    missile->GetInputPort().PushObj(OrdnancePhysics::kTargetChannel, target);
    for (int i = 0; i < 10; ++i) {
        missile->ApplyDynamics(kStep);
        missile->ApplyKinematics(kStep);
    }
    // The front at the start of the last step with the target.
    const KedoMatrix before = body->GetObjectMatrix();
    missile->ApplyDynamics(kStep);
    missile->ApplyKinematics(kStep);
    EXPECT_GT(before.front.x, 0.0f);
    target->Kill();
    // Turned away by hand: it steers back towards the kept heading, to its right (+x).
    body->SetRotation(KedoQuaternion(0.0f, 0.0f, 0.0f, 1.0f));
    missile->ApplyDynamics(kStep);
    EXPECT_EQ(missile->GetTarget(), nullptr);
    EXPECT_NEAR(missile->GetHeading().x, before.front.x, 1e-5f);
    EXPECT_NEAR(missile->GetHeading().z, before.front.z, 1e-5f);
    // The kept heading is far enough to the side that the turn needed in one step exceeds the
    // rate, so the spin sits at the cap of 3.
    EXPECT_NEAR(missile->GetOmega().y, 3.0f, 1e-3f);
    // A second step without a target must not replace the kept heading with the current nose.
    missile->ApplyDynamics(kStep);
    EXPECT_NEAR(missile->GetHeading().x, before.front.x, 1e-5f);
}

TEST_F(MissileTest, WaverDrawsFourTimesAStepAndOnlyWhenItWavers) {
    struct Case {
        const char* keys;
        int draws;
    } cases[] = {
        {"omegaWaver = 0\nwaverRate = 2\nwaverRateVar = 1\n", 0},
        {"omegaWaver = 0.5\nwaverRate = 2\nwaverRateVar = 1\n", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        MissilePhysics* missile = Launch(Missile(std::string("velocForward = 40\nomegaTurn = 0\n") + c.keys));
        ASSERT_NE(missile, nullptr);
        // The seed serves as a draw counter. Replaying the expected number of KedoRand calls from
        // a known seed gives the value that the step has to leave behind, so one draw more or less
        // shows up as a different seed.
        randSeed = 12345u;
        unsigned int expected = randSeed;
        for (int i = 0; i < c.draws; ++i) {
            randSeed = expected;
            KedoRand();
            expected = randSeed;
        }
        // The step has to start from the same seed as the replay above.
        randSeed = 12345u;
        missile->ApplyDynamics(kStep);
        EXPECT_EQ(randSeed, expected);
        // The waver alone turns it, by at most its size about each axis.
        EXPECT_LE(std::fabs(missile->GetOmega().x), 0.5f);
        EXPECT_LE(std::fabs(missile->GetOmega().y), 0.5f);
        // The waver works on pitch and yaw alone; there is no roll.
        EXPECT_EQ(missile->GetOmega().z, 0.0f);
        classtest::FlushClasses();
    }
}

// The turn rate comes from a division by the step length, so a target off to the side would give
// an infinite spin at dt 0. The test wants zero spin there, not the capped rate of 3.
TEST_F(MissileTest, AStepOfNoLengthLeavesItFinite) {
    MissilePhysics* missile = Launch(Missile("velocForward = 40\nomegaTurn = 3\naccelThrust = 10\n"));
    ASSERT_NE(missile, nullptr);
    missile->GetInputPort().PushObj(OrdnancePhysics::kTargetChannel, Mark({30.0f, 5.0f, 0.0f}));
    missile->ApplyDynamics(0.0f);
    const KedoVector3 w = missile->GetOmega(), v = missile->GetVelocity();
    for (float f : {w.x, w.y, w.z, v.x, v.y, v.z}) EXPECT_TRUE(std::isfinite(f));
    EXPECT_EQ(w.x, 0.0f);
    EXPECT_EQ(w.y, 0.0f);
}

} // namespace
