// Cannons: when salvos start and shots leave under a held trigger, how cycles share a rhythm, what a
// salvo costs, and the aim, power-up and random draws of each shot.
#include "game/weapons/CannonPhysics.h"

#include "engine/core/KedoRand.h"
#include "engine/scene/animation/AnimationBuilder_test.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/PhysicsManagerObject.h"
#include "game/objects/sounds/SoundStarts_test.h"
#include "game/shell/ShellState.h"
#include "game/weapons/BulletPhysics.h"
#include "game/weapons/WeaponAnimation.h"
#include "game/weapons/WeaponsFixture_test.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Steps at which shots left, over `steps` steps of dt with the trigger held throughout.
std::vector<int> ShotSteps(CannonPhysics* cannon, int steps, float dt, bool held = true) {
    std::vector<int> at;
    for (int i = 1; i <= steps; ++i)
        for (int n = WeaponsTest::Step(cannon, held, dt); n > 0; --n) at.push_back(i);
    return at;
}

} // namespace

class CannonTest : public WeaponsTest {};

TEST_F(CannonTest, SalvosFollowTheFireDelayAndTheCycle) {
    // Steps of 0.125 s are exact in binary, so the timers meet their bounds exactly.
    struct Case {
        const char* keys;
        int cycleCount, cycleIndex, steps;
        std::vector<int> expected;
    } cases[] = {
        // From idle the first salvo leaves on the first step, the next 0.5 s later.
        {"fireDelay = 0.5\n", 1, 0, 9, {1, 5, 9}},
        // Second of a cycle of two: a quarter of a second after the first, then every 0.5 s.
        {"fireDelay = 0.5\n", 2, 1, 9, {3, 7}},
        {"fireDelay = 0.5\n", 2, 0, 9, {1, 5, 9}},
        // A salvo of three with 0.125 s between its shots: the salvo starts with the step's firing
        // credit of 0.125 s, which pays for a second shot at once.
        {"fireDelay = 1.0\nsalvoCount = 3\nsalvoDelay = 0.125\n", 1, 0, 10, {1, 1, 2, 9, 9, 10}},
        // One salvo per press without auto fire, however long the trigger is held.
        {"fireDelay = 0.25\nautoFire = 0\n", 1, 0, 16, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Bolt("velocForward = 10\n");
        ASSERT_NE(Gun(std::string("ordConfig = \"bolt\"\n") + c.keys), nullptr);
        CannonPhysics* cannon = Armed();
        ASSERT_NE(cannon, nullptr);
        cannon->SetCycle(c.cycleCount, c.cycleIndex);
        EXPECT_EQ(ShotSteps(cannon, c.steps, 0.125f), c.expected);
        mUnit->Release();
        mUnit = nullptr;
        classtest::FlushClasses();
    }
}

TEST_F(CannonTest, EachShotRumblesForTheFireForce) {
    struct Case {
        const char* keys;
        std::vector<float> pulses;
    } cases[] = {
        {"fireForce = 0.25\n", {0.25f}},
        // A salvo of two leaves two pulses.
        {"fireForce = 0.125\nsalvoCount = 2\nsalvoDelay = 0\n", {0.125f, 0.125f}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Bolt("velocForward = 10\n");
        ASSERT_NE(Gun(std::string("ordConfig = \"bolt\"\nfireDelay = 1\n") + c.keys), nullptr);
        CannonPhysics* cannon = Armed();
        ASSERT_NE(cannon, nullptr);
        const int shots = Step(cannon, true, 0.125f);
        EXPECT_EQ(size_t(shots), c.pulses.empty() ? 1u : c.pulses.size());
        const std::vector<float> pulses = RumblePulses(gShellSettings.mMainPad);
        ASSERT_EQ(pulses.size(), c.pulses.size());
        for (size_t i = 0; i < pulses.size(); ++i) EXPECT_NEAR(pulses[i], c.pulses[i], 0.0015f);
        mUnit->Release();
        mUnit = nullptr;
        classtest::FlushClasses();
    }
}

TEST_F(CannonTest, AStepLongerThanTheFireDelayTurnsTheCycleSeveralTimes) {
    Bolt("velocForward = 10\n");
    ASSERT_NE(Gun("ordConfig = \"bolt\"\nfireDelay = 0.5\n"), nullptr);
    CannonPhysics* cannon = Armed();
    ASSERT_NE(cannon, nullptr);
    // Three turns of 0.5 s are paid out of 1.25 s; each restarts the salvo of one shot.
    EXPECT_EQ(Step(cannon, true, 1.25f), 1);
    EXPECT_EQ(cannon->fireTimer, -0.25f);
    // An idle cannon keeps no credit, but owes what it paid.
    Step(cannon, false, 0.125f);
    EXPECT_EQ(cannon->fireTimer, -0.125f);
    Step(cannon, false, 0.25f);
    EXPECT_EQ(cannon->fireTimer, 0.0f);
}

TEST_F(CannonTest, ASalvoCostsTheAmmunitionCostSpreadOverItsShots) {
    Bolt("velocForward = 10\n");
    ASSERT_NE(Gun("ordConfig = \"bolt\"\nammoCost = 3\nsalvoCount = 3\nfireDelay = 1\n"), nullptr);
    struct Case {
        float ammo;
        float minimum;
        bool freshPress;
        int shots;
        float left;
    } cases[] = {
        {3.0f, 0.0f, true, 3, 0.0f},
        {2.5f, 0.0f, true, 0, 2.5f},
        // A fresh press asks for the minimum when it is more than the cost; a held trigger asks
        // for the cost alone.
        {3.5f, 4.0f, true, 0, 3.5f},
        {3.5f, 4.0f, false, 3, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ammo << " " << c.minimum << " " << c.freshPress);
        CannonPhysics* cannon = Armed(c.ammo);
        ASSERT_NE(cannon, nullptr);
        StatusData* status = StatusData::Get(mUnit);
        status->minAmmo[0] = c.minimum;
        status->ammoRate[0] = 0.0f;
        if (!c.freshPress) {
            // Held from a step of no length before, which earns no firing credit.
            Step(cannon, true, 0.0f);
        }
        int shots = 0;
        for (int i = 0; i < 3; ++i) shots += Step(cannon, true, 0.0625f);
        EXPECT_EQ(shots, c.shots);
        EXPECT_FLOAT_EQ(status->ammo[0], c.left);
        mUnit->Release();
        mUnit = nullptr;
    }
}

TEST_F(CannonTest, ACannonWithNothingToFireOrNowhereToFireFromStaysIdle) {
    ASSERT_NE(Gun("fireDelay = 0.5\n"), nullptr); // no ordnance
    CannonPhysics* cannon = Armed();
    ASSERT_NE(cannon, nullptr);
    EXPECT_EQ(ShotSteps(cannon, 8, 0.125f), std::vector<int>{});
    EXPECT_EQ(StatusData::Get(mUnit)->ammo[0], 10.0f);
    mUnit->Release();
    mUnit = nullptr;

    Bolt("velocForward = 10\n");
    ASSERT_NE(Gun("ordConfig = \"bolt\"\n", "gun2"), nullptr);
    cannon = Armed(10.0f, "weaponObj1 = \"hp_gun\" \"gun2\" 0 1 0 \"nosuchpoint\" \"\" \"\"\n");
    ASSERT_NE(cannon, nullptr);
    EXPECT_EQ(cannon->GetFirePointCount(), 0);
    EXPECT_EQ(ShotSteps(cannon, 8, 0.125f), std::vector<int>{});
}

TEST_F(CannonTest, AFirePointAnimationPausedForAmmunitionResumesOnceThereIsEnough) {
    Bolt("velocForward = 10\n");
    ASSERT_NE(Gun("ordConfig = \"bolt\"\nammoCost = 1\nfireDelay = 1\n"), nullptr);
    // Enough for one shot; the next of the two fire points costs one more.
    CannonPhysics* cannon = Armed(1.0f);
    ASSERT_NE(cannon, nullptr);
    ASSERT_EQ(cannon->GetFirePointCount(), 2);
    StatusData* status = StatusData::Get(mUnit);
    status->ammoRate[0] = 0.0f;
    KedoAnimation* recoil = animtest::Make(8, 30.0f, {});
    for (int i = 0; i < 2; ++i) cannon->SetAnimation(i, nullptr, nullptr, recoil, nullptr, 1.0f);
    const WeaponAnimation* played = cannon->GetAnimation(0);
    const WeaponAnimation* idle = cannon->GetAnimation(1);

    EXPECT_EQ(Step(cannon, true, 0.0625f), 1);
    EXPECT_EQ(played->GetPlaysLeft(), 1);
    EXPECT_EQ(played->GetCurrentRate(), 0.0f);
    // Steps without a shot leave it waiting while the ammunition is short, and let it play on once
    // there is enough; the idle fire point's animation is never touched.
    const struct {
        float ammo;
        float rate;
    } steps[] = {{0.0f, 0.0f}, {1.5f, 0.0f}, {2.0f, 30.0f}, {0.0f, 30.0f}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.ammo);
        status->ammo[0] = step.ammo;
        EXPECT_EQ(Step(cannon, false, 0.0625f), 0);
        EXPECT_EQ(played->GetCurrentRate(), step.rate);
        EXPECT_EQ(idle->GetCurrentRate(), 30.0f);
        EXPECT_EQ(idle->GetPlaysLeft(), 0);
    }
    mUnit->Release();
    mUnit = nullptr;
    recoil->Release();
}

TEST_F(CannonTest, FaultyCycleAndSalvoCountsAreTakenAsOne) {
    Bolt("velocForward = 10\n");
    CannonClass* gun = Gun("ordConfig = \"bolt\"\nsalvoCount = 0\nfireDelay = 0.5\n");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->tuning.salvoCount, 1);
    CannonPhysics* cannon = Armed(10.0f, "weaponObj1 = \"hp_gun\" \"gun\" 0 0 0 \"hp_gun\" \"\" \"\"\n");
    ASSERT_NE(cannon, nullptr);
    EXPECT_EQ(cannon->cycleCount, 1);
    EXPECT_EQ(cannon->cycleFireDelay, 0.5f);
    EXPECT_EQ(ShotSteps(cannon, 5, 0.125f), (std::vector<int>{1, 5}));
}

TEST_F(CannonTest, ShotsCarryTheUnitAndLeaveAlongTheFirePointTurnedByTheAimOffset) {
    Bolt("velocForward = 10\ndamageValue = 7\n");
    ASSERT_NE(Gun("ordConfig = \"bolt\"\nvarianceYaw = 0.5\nfireDelay = 0.5\n"), nullptr);
    CannonPhysics* cannon = Armed();
    ASSERT_NE(cannon, nullptr);
    auto lastShot = [] {
        PhysicsManagerObject* record = PhysicsManager::Get()->GetLastObj();
        return record ? KedoCast<GameObject>(record->GetObject()) : nullptr;
    };
    auto heading = [](const GameObject* shot) {
        const KedoVector3 v = shot->GetTransform()->GetVelocity();
        return std::atan2(v.x, v.z);
    };
    const KedoMatrix gun = Node(mUnit, "hp_gun")->GetWorldMatrix();
    const float straight = std::atan2(gun.front.x, gun.front.z);

    ASSERT_EQ(Step(cannon, true, 0.125f), 1);
    GameObject* shot = lastShot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetTeam(), 1);
    EXPECT_EQ(shot->GetSeqNo(), 0u); // shots never join the object list
    EXPECT_EQ(KedoCast<BulletPhysics>(shot->GetTransform())->GetOwnerSeq(), 7u);
    EXPECT_EQ(KedoCast<BulletPhysics>(shot->GetTransform())->damage, 7.0f);
    // Without an aim offset the variance turns nothing.
    EXPECT_NEAR(heading(shot), straight, 1e-4f);

    // Half the offset to the side turns the shot by half the variance; a power-up triples damage
    // even without an ordnance of its own.
    cannon->powerupTimer = 5.0f;
    for (int i = 0; i < 3; ++i) Step(cannon, false, 0.125f);
    cannon->GetInputPort().Push(WeaponPhysics::CHANNEL_AIM, MessagePort::Value(uint32_t(8192) << 16), false);
    ASSERT_EQ(Step(cannon, true, 0.125f), 1);
    shot = lastShot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(KedoCast<BulletPhysics>(shot->GetTransform())->damage, 21.0f);
    EXPECT_NEAR(std::fabs(heading(shot) - straight), 0.25f, 1e-3f);
}

TEST_F(CannonTest, RandomDrawsComeInTheOrderOfTheStep) {
    Bolt("velocForward = 10\n");
    ASSERT_NE(Gun("ordConfig = \"bolt\"\nfireDelay = 0.5\nfireDelayVar = 0.2\nsalvoCount = 2\n"
                  "salvoInit = 0.45\nsalvoInitVar = 0.05\nsalvoDelay = 0.3\nsalvoDelayVar = 0.1\n"),
              nullptr);
    CannonPhysics* cannon = Armed();
    ASSERT_NE(cannon, nullptr);
    KedoSeed(1234);
    auto spread = [] {
        const float a = KedoRandFloat();
        return KedoRandFloat() - a;
    };
    const float dt = 0.5f;
    // The salvo's start, then the fire delay, then one shot's salvo delay.
    const float start = spread();
    const float delay = spread();
    const float between = spread();
    // The start leaves 0.05 ± 0.05 s of credit: one shot, whose salvo delay then runs past it.
    const float salvoTimer = (dt - 0.45f) - 0.05f * start;
    const float fireTimer = dt - (0.5f - 0.2f * delay);
    KedoSeed(1234);
    ASSERT_EQ(Step(cannon, true, dt), 1);
    EXPECT_FLOAT_EQ(cannon->fireTimer, fireTimer);
    EXPECT_FLOAT_EQ(cannon->salvoTimer, salvoTimer - (0.3f - 0.1f * between));
    EXPECT_EQ(cannon->shotsLeft, 1);
}

namespace {

// Cannons over an engine that records every start, with the five class sounds named after their
// slots.
class CannonSoundTest : public CannonTest {
protected:
    void SetUp() override {
        CannonTest::SetUp();
        soundstarts::Start();
    }
    void TearDown() override {
        CannonTest::TearDown();
        classtest::FlushClasses();
        soundstarts::Stop();
    }
    static constexpr const char* kSounds = "startSound = \"start\"\nloopSound = \"loop\"\nfinishSound = "
                                           "\"finish\"\nfireSound = \"fire\"\nemptySound = \"empty\"\n";
    // A salvo of three, 0.125 s apart, costing 3, once a second.
    CannonPhysics* Salvoing(float ammo, const std::string& extra = "") {
        Bolt("velocForward = 10\n");
        if (!Gun(std::string("ordConfig = \"bolt\"\nfireDelay = 1\nsalvoCount = 3\nsalvoDelay = 0.125\n"
                             "ammoCost = 3\n") +
                 kSounds + extra))
            return nullptr;
        CannonPhysics* cannon = Armed(ammo);
        if (StatusData* status = mUnit ? StatusData::Get(mUnit) : nullptr) status->ammoRate[0] = 0.0f;
        return cannon;
    }
    static size_t Starts(const char* sample) { return soundstarts::Of(sample).size(); }
};

} // namespace

TEST_F(CannonSoundTest, EachSoundSlotPlaysAtItsMomentOfTheSalvo) {
    CannonPhysics* cannon = Salvoing(4.0f);
    ASSERT_NE(cannon, nullptr);
    const float dt = 0.125f;

    // The salvo starts: its start sound, then two shots, each with its fire sound where it leaves,
    // and the loop under them.
    ASSERT_EQ(Step(cannon, true, dt), 2);
    ASSERT_EQ(Starts("start"), 1u);
    EXPECT_FALSE(soundstarts::Of("start")[0].looping);
    EXPECT_NE(soundstarts::Of("start")[0].playback, nullptr);
    const std::vector<soundstarts::SoundStart> fired = soundstarts::Of("fire");
    ASSERT_EQ(fired.size(), 2u);
    const char* points[] = {"hp_gun", "hp_gun2"};
    for (int i = 0; i < 2; ++i) {
        // A one-shot where the shot left.
        EXPECT_EQ(fired[i].playback, nullptr);
        const KedoVector3 at = Node(mUnit, points[i])->GetWorldPosition();
        EXPECT_NEAR(fired[i].position.x, at.x, 1e-4f) << points[i];
        EXPECT_NEAR(fired[i].position.y, at.y, 1e-4f) << points[i];
        EXPECT_NEAR(fired[i].position.z, at.z, 1e-4f) << points[i];
    }
    ASSERT_EQ(Starts("loop"), 1u);
    EXPECT_TRUE(soundstarts::Of("loop")[0].looping);
    EXPECT_TRUE(soundstarts::Playing("loop"));
    EXPECT_EQ(Starts("finish"), 0u);

    // The last shot of the salvo stops the loop and plays the finish once.
    ASSERT_EQ(Step(cannon, true, dt), 1);
    EXPECT_EQ(Starts("fire"), 3u);
    EXPECT_EQ(Starts("loop"), 1u);
    EXPECT_FALSE(soundstarts::Playing("loop"));
    ASSERT_EQ(Starts("finish"), 1u);
    EXPECT_FALSE(soundstarts::Of("finish")[0].looping);
    EXPECT_TRUE(soundstarts::Playing("finish"));

    // A sound that has ended is let go of by the next step.
    soundstarts::Of("finish")[0].playback->playing = false;
    Step(cannon, true, dt);
    EXPECT_FALSE(soundstarts::Playback::Live(soundstarts::Of("finish")[0].playback));

    // The next turn finds 1 of the 3 it costs: the empty sound, nothing else.
    int shots = 0;
    for (int i = 4; i <= 9; ++i) shots += Step(cannon, true, dt);
    EXPECT_EQ(shots, 0);
    ASSERT_EQ(Starts("empty"), 1u);
    EXPECT_FALSE(soundstarts::Of("empty")[0].looping);
    EXPECT_EQ(Starts("start"), 1u);
    EXPECT_EQ(Starts("fire"), 3u);
    EXPECT_EQ(Starts("loop"), 1u);
    EXPECT_EQ(Starts("finish"), 1u);
}

TEST_F(CannonSoundTest, TheOverridesApplyOnlyToAUnitThatCarriesTheOverrideFlag) {
    struct Case {
        bool flagged;
        float range, volume; // asked of every sound
    } cases[] = {{false, 0.0f, -1.0f}, {true, 50.0f, 0.25f}};
    std::string keys;
    for (const char* slot : {"start", "loop", "finish", "fire", "empty"})
        keys += std::string(slot) + "SoundRangeOverride = 50\n" + slot + "SoundVolumeOverride = 0.25\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flagged);
        soundstarts::gStarts.clear();
        CannonPhysics* cannon = Salvoing(4.0f, keys);
        ASSERT_NE(cannon, nullptr);
        if (c.flagged) mUnit->SetObjectFlags(mUnit->GetObjectFlags() | OBJECT_FLAG_SOUND_OVERRIDE);
        for (int i = 1; i <= 9; ++i) Step(cannon, true, 0.125f);
        for (const char* slot : {"start", "loop", "finish", "fire", "empty"}) {
            ASSERT_FALSE(soundstarts::Of(slot).empty()) << slot;
            for (const soundstarts::SoundStart& s : soundstarts::Of(slot)) {
                EXPECT_EQ(s.range, c.range) << slot;
                EXPECT_EQ(s.volume, c.volume) << slot;
            }
        }
        mUnit->Release();
        mUnit = nullptr;
        classtest::FlushClasses();
    }
}
