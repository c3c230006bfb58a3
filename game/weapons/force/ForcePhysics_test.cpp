// The force powers' shared cycle (on the confuse power, which is always idle), the warp's time
// scale, the shield's protection and the confuse power's scan.
#include "game/weapons/force/ForcePhysics.h"

#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/sounds/SoundStarts_test.h"
#include "game/weapons/force/ConfuseClass.h"
#include "game/weapons/force/ConfusePhysics.h"
#include "game/weapons/force/PowerFixture_test.h"
#include "game/weapons/force/PushClass.h"
#include "game/weapons/force/PushPhysics.h"
#include "game/weapons/force/ShieldClass.h"
#include "game/weapons/force/ShieldPhysics.h"
#include "game/weapons/force/WarpClass.h"
#include "game/weapons/force/WarpPhysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class ForceTest : public PowerTest {
protected:
    void SetUp() override {
        PowerTest::SetUp();
        sScale = 1.0f;
        WarpPhysics::sSetTimeScale = [](float s) { sScale = s; };
    }
    void TearDown() override {
        WarpPhysics::sSetTimeScale = nullptr;
        PowerTest::TearDown();
    }
    // The steps (1-based) on which a use started, over `steps` steps with the trigger on each.
    static std::vector<int> Uses(ForcePhysics* power, int steps) {
        std::vector<int> at;
        for (int i = 1; i <= steps; ++i) {
            const int before = power->GetUses();
            Pulse(power, {1});
            if (power->GetUses() != before) at.push_back(i);
        }
        return at;
    }
    static inline float sScale = 1.0f;
};

} // namespace

TEST_F(ForceTest, AHeldTriggerUsesThePowerEveryFireDelay) {
    ASSERT_NE(Power(gConfuse, "fireDelay = 2\nforceCost = 1\n"), nullptr);
    ConfusePhysics* power = Carrier<ConfusePhysics>();
    ASSERT_NE(power, nullptr);
    const std::vector<int> at = Uses(power, 300);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[0], 1);
    EXPECT_NEAR(at[1], 121, 1);
    EXPECT_NEAR(at[2], 241, 1);
    // Once per use from the special ammunition.
    EXPECT_FLOAT_EQ(StatusData::Get(mUnit)->ammo[2], 97.0f);
    TearDown();
    SetUp();

    // Without a fire delay every step of an idle, affordable power is a use.
    ASSERT_NE(Power(gConfuse, ""), nullptr);
    power = Carrier<ConfusePhysics>();
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(Uses(power, 5), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(ForceTest, TheLastTriggerMessageOfAStepWinsAndAPulseIsOneUse) {
    struct Case {
        std::vector<std::vector<int>> steps; // the trigger messages of each step
        int uses;
    } cases[] = {
        {{{0, 1}}, 1},
        {{{1, 0}}, 0},
        {{{}}, 0},
        // A pulse while cooling down is lost, and the power does not remember it.
        {{{1}, {}, {1}, {}, {}}, 1},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Power(gConfuse, "fireDelay = 1\n"), nullptr);
        ConfusePhysics* power = Carrier<ConfusePhysics>();
        ASSERT_NE(power, nullptr);
        for (const std::vector<int>& step : c.steps) {
            for (int v : step) power->GetInputPort().Push(7, MessagePort::Value(v), false);
            power->ApplyDynamics(kStep);
        }
        EXPECT_EQ(power->GetUses(), c.uses) << c.steps.size();
        TearDown();
        SetUp();
    }
}

TEST_F(ForceTest, ACostFailureLeavesThePowerReadyAndOtherMessagesAreConsumed) {
    ASSERT_NE(Power(gConfuse, "fireDelay = 5\nforceCost = 10\n"), nullptr);
    ConfusePhysics* power = Carrier<ConfusePhysics>();
    ASSERT_NE(power, nullptr);
    StatusData::Get(mUnit)->ammo[2] = 5.0f;
    power->GetInputPort().PushObj(13, mUnit);
    power->GetInputPort().Push(14, MessagePort::Value(0x40004000u), false);
    Pulse(power, {1});
    EXPECT_EQ(power->GetUses(), 0);
    EXPECT_EQ(power->GetCooldown(), 0.0f);
    EXPECT_TRUE(power->IsReady());
    EXPECT_EQ(power->GetTarget(), nullptr);
    EXPECT_EQ(power->GetAimYawFactor(), 0);
    unsigned int channel;
    MessagePort::Value value;
    EXPECT_FALSE(power->GetInputPort().Pop(channel, value));
    // Affordable again: used at once.
    StatusData::Get(mUnit)->ammo[2] = 50.0f;
    Pulse(power, {1});
    EXPECT_EQ(power->GetUses(), 1);
    EXPECT_FALSE(power->IsReady());
    // A unit without status data cannot use a power.
    TearDown();
    SetUp();
    ASSERT_NE(Power(gConfuse, ""), nullptr);
    power = Carrier<ConfusePhysics>("");
    ASSERT_NE(power, nullptr);
    mUnit->RemoveUserData(StatusData::kUserDataId);
    Pulse(power, {1});
    EXPECT_EQ(power->GetUses(), 0);
    EXPECT_TRUE(power->IsReady());
}

TEST_F(ForceTest, TheWarpRampsTheTimeScaleDownHoldsItAndRampsItBack) {
    struct Case {
        const char* keys;
        // Scale expected after the given simulated seconds of the warp.
        std::vector<std::pair<float, float>> at;
    } cases[] = {
        {"timeScale = 2\nstartTime = 1\nloopTime = 3\nfinishTime = 1\n",
         {{0.5f, 1.0f / 1.5f}, {1.5f, 0.5f}, {3.9f, 0.5f}, {4.5f, 1.0f / 1.5f}, {5.2f, 1.0f}}},
        {"timeScale = 1\nstartTime = 1\nloopTime = 1\nfinishTime = 1\n",
         {{0.5f, 1.0f}, {1.5f, 1.0f}, {3.5f, 1.0f}}},
        // Below 1 the world speeds up.
        {"timeScale = 0.5\nstartTime = 0\nloopTime = 1\nfinishTime = 0\n", {{0.5f, 2.0f}, {1.5f, 1.0f}}},
        // All three times 0: the warp ends on the step it starts.
        {"timeScale = 4\n", {{0.1f, 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_NE(Power(gWarp, c.keys), nullptr);
        WarpPhysics* warp = Carrier<WarpPhysics>();
        ASSERT_NE(warp, nullptr);
        // Steps of 1/64 s are exact in binary.
        const float dt = 1.0f / 64.0f;
        Pulse(warp, {1}, dt);
        float t = dt;
        for (const auto& [when, scale] : c.at) {
            while (t + dt <= when + 1e-6f) {
                Pulse(warp, {}, dt);
                t += dt;
            }
            EXPECT_NEAR(sScale, scale, 0.02f) << when;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(ForceTest, AWarpRemovedMidWayGivesTheWorldItsSpeedBack) {
    ASSERT_NE(Power(gWarp, "timeScale = 2\nstartTime = 1\nloopTime = 3\nfinishTime = 1\n"), nullptr);
    WarpPhysics* warp = Carrier<WarpPhysics>();
    ASSERT_NE(warp, nullptr);
    for (int i = 0; i < 120; ++i) Pulse(warp, {i == 0 ? 1 : 0});
    EXPECT_TRUE(warp->IsWarping());
    EXPECT_NEAR(sScale, 0.5f, 1e-4f);
    warp->Kill();
    EXPECT_EQ(sScale, 1.0f);
}

TEST_F(ForceTest, TheShieldBlocksAllDamageForItsTimeAndNoLonger) {
    ASSERT_NE(Power(gShield, "shieldTime = 5\nfireDelay = 20\nforceCost = 2\n"), nullptr);
    ShieldPhysics* shield = Carrier<ShieldPhysics>();
    ASSERT_NE(shield, nullptr);
    StatusData* status = StatusData::Get(mUnit);
    status->invincibleTime = 100.0f;
    Pulse(shield, {1});
    EXPECT_TRUE(status->isProtected);
    status->invincibleTime = 0.0f;
    int protectedSteps = 1;
    for (int i = 0; i < 400; ++i) {
        Pulse(shield, {});
        if (status->isProtected) ++protectedSteps;
    }
    // From the step of the use to the step 5 s later, give or take the rounding of the last step.
    EXPECT_NEAR(protectedSteps, 300, 1);
    status->ApplyDamage(10.0f);
    EXPECT_LT(status->GetHull(), 100.0f);
    EXPECT_FLOAT_EQ(status->ammo[2], 98.0f);
    TearDown();
    SetUp();

    // Shield time 0: the use costs and the flag stays down; the invincibility timer is its own.
    ASSERT_NE(Power(gShield, "forceCost = 2\n"), nullptr);
    shield = Carrier<ShieldPhysics>();
    ASSERT_NE(shield, nullptr);
    status = StatusData::Get(mUnit);
    status->invincibleTime = 3.0f;
    Pulse(shield, {1});
    EXPECT_FALSE(status->isProtected);
    EXPECT_FLOAT_EQ(status->ammo[2], 98.0f);
    EXPECT_EQ(status->invincibleTime, 3.0f);
    // Removed while up, the shield lowers its flag.
    TearDown();
    SetUp();
    ASSERT_NE(Power(gShield, "shieldTime = 5\n"), nullptr);
    shield = Carrier<ShieldPhysics>();
    ASSERT_NE(shield, nullptr);
    Pulse(shield, {1});
    EXPECT_TRUE(StatusData::Get(mUnit)->isProtected);
    shield->Kill();
    EXPECT_FALSE(StatusData::Get(mUnit)->isProtected);
}

TEST_F(ForceTest, AConfuseUseCostsOnceEveryFireDelayAndSelectsWhatItSees) {
    ASSERT_NE(Power(gConfuse, "fireDelay = 3\nforceCost = 4\neffectRadius = 50\neffectAngle = 0.5\n"),
              nullptr);
    CraftClass* target = Craft("[Status]\nmaxHull = 100\n", "target");
    ASSERT_NE(target, nullptr);
    ConfusePhysics* power = Carrier<ConfusePhysics>();
    ASSERT_NE(power, nullptr);
    GameObject* ahead = Build(target, {0.0f, 0.0f, 20.0f}, 2, 8);
    GameObject* aside = Build(target, {20.0f, 0.0f, 0.0f}, 2, 9);
    for (int i = 0; i < 60 * 7; ++i) Pulse(power, {1});
    // Uses at 0, 3 and 6 s.
    EXPECT_EQ(power->GetUses(), 3);
    EXPECT_FLOAT_EQ(StatusData::Get(mUnit)->ammo[2], 88.0f);
    EXPECT_EQ(power->GetSelected(), 1);
    // Selection does nothing to them.
    EXPECT_EQ(StatusData::Get(ahead)->GetHull(), 100.0f);
    ahead->Release();
    aside->Release();
}

namespace {

// The warp over an engine that records every start: "wstart", "wloop" and "wfinish".
class WarpSoundTest : public ForceTest {
protected:
    void SetUp() override {
        ForceTest::SetUp();
        soundstarts::Start();
    }
    void TearDown() override {
        ForceTest::TearDown();
        classtest::FlushClasses();
        soundstarts::Stop();
    }
};

} // namespace

TEST_F(WarpSoundTest, TheLoopSoundsOnlyWhileTheWarpHoldsAndTheFinishWhenItRampsBack) {
    struct Case {
        const char* times;
        bool loops;    // the loop sound starts during the hold
        bool finishes; // the finish sound plays as the ramp back starts
        float holdEnd; // seconds after which the hold is over
        float end;     // and the warp
    } cases[] = {
        {"startTime = 0.5\nloopTime = 0.5\nfinishTime = 0.5\n", true, true, 1.0f, 1.5f},
        // No ramp back: the loop still ends with the warp, and there is nothing to finish.
        {"startTime = 0.5\nloopTime = 0.5\nfinishTime = 0\n", true, false, 1.0f, 1.0f},
        // No hold: no loop sound.
        {"startTime = 0.5\nloopTime = 0\nfinishTime = 0.5\n", false, true, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.times);
        ASSERT_NE(
            Power(gWarp, std::string("timeScale = 2\n") + c.times +
                             "startSound = \"wstart\"\nloopSound = \"wloop\"\nfinishSound = \"wfinish\"\n"),
            nullptr);
        WarpPhysics* warp = Carrier<WarpPhysics>();
        ASSERT_NE(warp, nullptr);
        const float dt = 1.0f / 64.0f;
        Pulse(warp, {1}, dt);
        EXPECT_EQ(soundstarts::Of("wstart").size(), 1u);
        bool loopHeard = false;
        for (float t = dt; t < c.end + 0.25f; t += dt) {
            // Let go at once: one use.
            Pulse(warp, {0}, dt);
            loopHeard = loopHeard || soundstarts::Playing("wloop");
            // The loop never outlives the hold.
            if (t > c.holdEnd + dt) {
                EXPECT_FALSE(soundstarts::Playing("wloop")) << t;
            }
        }
        EXPECT_FALSE(warp->IsWarping());
        EXPECT_EQ(loopHeard, c.loops);
        EXPECT_EQ(soundstarts::Of("wloop").size(), c.loops ? 1u : 0u);
        EXPECT_EQ(soundstarts::Of("wfinish").size(), c.finishes ? 1u : 0u);
        EXPECT_EQ(sScale, 1.0f);
        TearDown();
        SetUp();
    }
}

namespace {

// The powers over an engine that records every start, with their class sounds named after their
// slots and a force effect "glow" that lasts until it is let go of.
class PowerSoundTest : public ForceTest {
protected:
    void PutFiles() override { Put("glow.pse", "ParticleEmitter(\"glow\")\n{\n}\n"); }
    void SetUp() override {
        ForceTest::SetUp();
        soundstarts::Start();
    }
    void TearDown() override {
        if (mUnit) mUnit->Release();
        mUnit = nullptr;
        ParticleManager::Destroy();
        ForceTest::TearDown();
        classtest::FlushClasses();
        soundstarts::Stop();
    }
    // The particle effects attached right under the node.
    static std::vector<ParticleEmitterObject*> EffectsOn(KedoObject* node) {
        std::vector<ParticleEmitterObject*> found;
        for (KedoObject* child = node ? node->GetChild() : nullptr; child; child = child->GetSibling())
            if (auto* effect = KedoCast<ParticleEmitterObject>(child)) found.push_back(effect);
        return found;
    }
};

} // namespace

TEST_F(PowerSoundTest, EachPowerSoundsAndShowsItsEffectForItsActivePhase) {
    enum class On { Weapon, Unit };
    struct Case {
        const char* name;
        const GameObjectClass& prototype;
        const char* keys;
        float active;        // seconds from a use to the end of its active phase (0: none)
        bool loops;          // the loop sound plays through the active phase
        bool finishes;       // the finish sound plays as it ends
        On effectOn;         // where the force effect is attached
        bool effectOutlives; // the effect stays after the active phase
    } cases[] = {
        {"push", gPush, "lifeSpan = 0.5\neffectRadius = 1 1\neffectAngle = 0.1 0.1\n", 0.5f, true, true,
         On::Weapon, false},
        // Used in one instant; its effect is made once and shown until the power goes.
        {"confuse", gConfuse, "lifeSpan = 0.5\neffectRadius = 1\neffectAngle = 0.1\n", 0.0f, false, false,
         On::Weapon, true},
        // The loop starts with the start; the effect is left to the particles on the unit.
        {"shield", gShield, "shieldTime = 0.5\n", 0.5f, true, true, On::Unit, true},
        // Held from the start and never ramped back: the loop still ends with the warp.
        {"warp", gWarp, "timeScale = 2\nstartTime = 0\nloopTime = 0.5\nfinishTime = 0\n", 0.5f, true, false,
         On::Weapon, false},
    };
    std::string keys = "fireDelay = 0.25\neffectEmitterFile = \"glow\"\n";
    for (const char* slot : {"start", "loop", "finish", "empty"}) {
        keys += std::string(slot) + "Sound = \"" + slot + "\"\n";
        // Powers never take the overrides, even on a unit that carries the override flag.
        keys += std::string(slot) + "SoundRangeOverride = 50\n" + slot + "SoundVolumeOverride = 0.25\n";
    }
    const float dt = 1.0f / 64.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soundstarts::gStarts.clear();
        ASSERT_NE(Power(c.prototype, c.keys + keys), nullptr);
        ForcePhysics* power = Carrier<ForcePhysics>();
        ASSERT_NE(power, nullptr);
        mUnit->SetObjectFlags(mUnit->GetObjectFlags() | OBJECT_FLAG_SOUND_OVERRIDE);
        KedoObject* effectNode =
            c.effectOn == On::Weapon ? power->GetOwner() : static_cast<KedoObject*>(mUnit);
        KedoObject* otherNode =
            c.effectOn == On::Weapon ? static_cast<KedoObject*>(mUnit) : power->GetOwner();

        // Two uses, a second apart, each let go of at once.
        ParticleEmitterObject* firstEffect = nullptr;
        for (int use = 0; use < 2; ++use) {
            SCOPED_TRACE(use);
            Pulse(power, {1}, dt);
            ASSERT_EQ(power->GetUses(), use + 1);
            EXPECT_EQ(soundstarts::Of("start").size(), size_t(use + 1));
            const std::vector<ParticleEmitterObject*> shown = EffectsOn(effectNode);
            if (c.effectOn == On::Unit) {
                // A new one each use.
                EXPECT_EQ(shown.size(), size_t(use + 1));
            } else {
                ASSERT_EQ(shown.size(), 1u);
                if (use == 0) firstEffect = shown[0];
                // Made once and kept, or made again for the new use.
                if (c.effectOutlives) {
                    EXPECT_EQ(shown[0], firstEffect);
                }
            }
            EXPECT_TRUE(EffectsOn(otherNode).empty());
            int finishStep = -1;
            for (int step = 1; step < 64; ++step) {
                const float t = float(step) * dt;
                const size_t finishes = soundstarts::Of("finish").size();
                Pulse(power, {0}, dt);
                if (finishStep < 0 && soundstarts::Of("finish").size() > finishes) finishStep = step;
                if (c.loops && t < c.active - dt) {
                    EXPECT_TRUE(soundstarts::Playing("loop")) << t;
                }
                if (t > c.active + dt) {
                    EXPECT_FALSE(soundstarts::Playing("loop")) << t;
                    EXPECT_EQ(EffectsOn(effectNode).empty(), !c.effectOutlives) << t;
                }
            }
            EXPECT_EQ(soundstarts::Of("loop").size(), c.loops ? size_t(use + 1) : 0u);
            EXPECT_EQ(soundstarts::Of("finish").size(), c.finishes ? size_t(use + 1) : 0u);
            if (c.finishes) {
                EXPECT_NEAR(float(finishStep) * dt, c.active, 1.5f * dt);
            }
        }
        EXPECT_TRUE(soundstarts::Of("empty").empty());
        for (const soundstarts::SoundStart& s : soundstarts::gStarts) {
            EXPECT_EQ(s.range, 0.0f) << s.sample;
            EXPECT_EQ(s.volume, -1.0f) << s.sample;
            EXPECT_EQ(s.looping, s.sample == "loop") << s.sample;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(PowerSoundTest, APushThatCannotBePaidForSoundsEmptyOnceWhileThatSoundLasts) {
    ASSERT_NE(Power(gPush, "lifeSpan = 0.5\nforceCost = 200\nemptySound = \"empty\"\nstartSound = \"start\"\n"
                           "loopSound = \"loop\"\n"),
              nullptr);
    PushPhysics* push = Carrier<PushPhysics>();
    ASSERT_NE(push, nullptr);
    // Held: every step fails the cost; the empty sound plays once, at the unit, until it is over.
    for (int i = 0; i < 10; ++i) Pulse(push, {1});
    ASSERT_EQ(soundstarts::Of("empty").size(), 1u);
    EXPECT_FALSE(soundstarts::Of("empty")[0].looping);
    EXPECT_TRUE(soundstarts::Of("start").empty());
    EXPECT_TRUE(soundstarts::Of("loop").empty());
    EXPECT_EQ(push->GetUses(), 0);
    soundstarts::Of("empty")[0].playback->playing = false;
    Pulse(push, {1});
    // The ended one is let go of in that step; the next failure sounds again.
    EXPECT_FALSE(soundstarts::Playback::Live(soundstarts::Of("empty")[0].playback));
    Pulse(push, {1});
    EXPECT_EQ(soundstarts::Of("empty").size(), 2u);
}
