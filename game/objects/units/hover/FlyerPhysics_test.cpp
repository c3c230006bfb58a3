// Flyer physics on flyers made from class-file text over a ground box in the physics world: the
// class keys and their hover side effects, where a flyer starts, landing and taking off, the
// sounds at both, the deploy animation's turns and the speed setters.
#include "game/objects/units/hover/FlyerPhysics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/animation/AnimationBuilder_test.h"
#include "engine/scene/skeleton/KedoEffectorChannel.h"
#include "game/objects/units/hover/FlyerFixture_test.h"

using namespace flyertest;

TEST_F(FlyerPhysicsTest, ClassKeysDeriveFromTheHoverAndWriteBack) {
    FlyerClass* cls = Class("[Physics]\nvelocForward = 60\nomegaSpin = 1\nomegaTurn = 3\nalphaTrack = 9\n"
                            "velocMinimumFly = -12\nomegaSteerMaximum = 4\nrelativePitch = 1\n");
    ASSERT_NE(cls, nullptr);
    const FlyerTuning& f = cls->flight;
    EXPECT_EQ(f.velocMaximum, 60.0f);     // from the hover's forward speed
    EXPECT_EQ(f.velocMinimum, -35.0f);    // minus the hover's reverse speed
    EXPECT_EQ(f.omegaSteerNeutral, 2.0f); // half of spin and turn, before the flyer keys
    EXPECT_EQ(f.omegaSteerMaximum, 4.0f);
    EXPECT_EQ(f.omegaPitchMaximum, 3.0f);
    EXPECT_EQ(f.alphaPitch, 9.0f);
    EXPECT_EQ(f.landAltitude, 2.0f);
    EXPECT_EQ(f.takeoffAltitude, 20.0f);
    EXPECT_TRUE(f.relativePitch);
    // Present keys write the hover values the AI reads.
    EXPECT_EQ(cls->tuning.velocReverseFly, 12.0f);
    EXPECT_EQ(cls->tuning.omegaTurn, 4.0f);
    EXPECT_EQ(cls->tuning.velocForward, 60.0f);
    EXPECT_EQ(cls->GetCategory(), 1);
    EXPECT_EQ(cls->GetObjectFlags() & OBJECT_FLAG_APPLYLEVELING, 0u);
}

TEST_F(FlyerPhysicsTest, TakeoffSoundKeyGivesBothSounds) {
    FlyerClass* none = Class("");
    FlyerClass* cls = Class("[Physics]\ntakeoffSound = \"whoosh\"\n");
    TestFlyer* p = Flyer(cls, {0.0f, 30.0f, 0.0f});
    (void)none;
    p->Record(&sounds);
    Land(p, true);
    // Each step updates the sounds after reading the flag.
    p->ApplyDynamics(kStep);
    p->ApplyDynamics(kStep); // still held: nothing new
    Land(p, false);
    p->ApplyDynamics(kStep);
    const std::vector<std::string> expected = {"landing play", "landing kill", "takeoff play"};
    EXPECT_EQ(sounds, expected);
}

TEST_F(FlyerPhysicsTest, FlyerPlacedLowStartsLanded) {
    FlyerClass* cls = Class("");
    // Dimensions y 0.5 and radius 2.2913: on an object the rest height is 0.5 × 1.005 × 2.2913.
    const float rest = 0.5f * 1.005f * 2.2913f;
    struct Case {
        float y;
        bool landed;
    } const cases[] = {
        {0.3f, true}, {1.0f, true}, {rest - 0.001f, true}, {rest + 0.01f, false}, {4.0f, false}};
    float x = 0.0f;
    for (const Case& c : cases) {
        TestFlyer* p = Flyer(cls, {x += 20.0f, c.y, 0.0f});
        EXPECT_EQ(p->GetDeployState(), c.landed ? FlyerDynamics::kLanded : FlyerDynamics::kFlying) << c.y;
        EXPECT_EQ(p->GetLandFlag(), c.landed) << c.y;
        EXPECT_EQ(p->GetFlyRatio(), c.landed ? 0.0f : 1.0f) << c.y;
        EXPECT_NEAR(p->GetOwner()->GetPosition().y, c.landed ? rest : c.y, 1e-4f) << c.y;
    }
}

TEST_F(FlyerPhysicsTest, LandsOnTheGroundAndTakesOff) {
    FlyerClass* cls = Class("[Physics]\nmaxAltitude = 40\n");
    TestFlyer* p = Flyer(cls, {0.0f, 1.1f, 0.0f}, false); // the template: never placed
    EXPECT_EQ(p->GetDeployState(), FlyerDynamics::kFlying);
    Land(p, true);
    p->ApplyDynamics(kStep);
    EXPECT_EQ(p->GetDeployState(), FlyerDynamics::kLanding);
    EXPECT_EQ(p->GetVerticalSign(), -1.0f);
    p->ApplyDynamics(kStep);
    EXPECT_EQ(p->GetDeployState(), FlyerDynamics::kLanded);
    EXPECT_EQ(p->GetFlyRatio(), 0.0f);
    Land(p, false);
    p->ApplyDynamics(kStep);
    EXPECT_EQ(p->GetDeployState(), FlyerDynamics::kTakingOff);
    EXPECT_EQ(p->GetVerticalSign(), 1.0f);
    EXPECT_GT(p->GetForce().y, 0.0f);
}

TEST_F(FlyerPhysicsTest, ChannelFourAndHighChannelsDoNothing) {
    FlyerClass* cls = Class("");
    TestFlyer* a = Flyer(cls, {0.0f, 20.0f, 0.0f});
    TestFlyer* b = Flyer(cls, {10.0f, 20.0f, 0.0f});
    for (unsigned int channel : {4u, 9u, 10u, 13u}) b->GetInputPort().Push(channel, 1.0f);
    a->ApplyDynamics(kStep);
    b->ApplyDynamics(kStep);
    EXPECT_EQ(a->GetForce().x, b->GetForce().x);
    EXPECT_EQ(a->GetForce().y, b->GetForce().y);
    EXPECT_EQ(a->GetForce().z, b->GetForce().z);
    EXPECT_EQ(b->GetDeployState(), FlyerDynamics::kFlying);
    EXPECT_EQ(b->GetInputPort().GetCount(), 0);
}

TEST_F(FlyerPhysicsTest, TopSpeedNeverBelowTheNeutralFlightSpeed) {
    FlyerClass* cls = Class("[Physics]\nvelocNeutralFly = 15\nvelocMaximumFly = 60\n");
    TestFlyer* p = Flyer(cls, {0.0f, 30.0f, 0.0f});
    struct Case {
        float set, stored;
    } const cases[] = {{40.0f, 40.0f}, {15.0f, 15.0f}, {5.0f, 15.0f}, {-10.0f, 15.0f}};
    for (const Case& c : cases) {
        p->SetTopSpeed(c.set);
        EXPECT_EQ(p->GetFlight().velocMaximumFly, c.stored) << c.set;
        EXPECT_EQ(p->GetSavedTopSpeed(), c.stored) << c.set;
        EXPECT_EQ(p->GetTopSpeed(), c.stored) << c.set; // flying: the flight value
    }
    p->SetVelocForward(99.0f); // the hover's speeds are the flyer's bands
    EXPECT_EQ(p->GetTopSpeed(), 15.0f);
}

TEST_F(FlyerPhysicsTest, ReleasingMidLandingTurnsTheGearBackWithoutAJump) {
    KedoAnimation* deploy = animtest::Make(30, 30.0f, {{"gear"}});
    KedoAnimation* undeploy = animtest::Make(30, 30.0f, {{"gear"}});
    struct Case {
        bool withUndeploy;
    } const cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        KedoEffectorChannel base(0);
        FlyerPhysics::PlayDeploy(base, deploy, c.withUndeploy ? undeploy : nullptr, 1.0f);
        EXPECT_EQ(base.GetPlays(), 1u);
        base.AdvanceTime(0.3f); // 9 of 30 frames: phase 0.3
        const float phase = base.GetPhase();
        FlyerPhysics::PlayUndeploy(base, deploy, c.withUndeploy ? undeploy : nullptr, 1.0f);
        EXPECT_EQ(base.GetPlays(), 1u);
        if (c.withUndeploy) {
            EXPECT_EQ(base.GetAnimation(), undeploy);
            EXPECT_NEAR(base.GetPhase(), KedoEffectorChannel::kLastPhase - phase, 1.0f / 65536.0f);
        } else {
            // The deploy animation runs back from where it stands.
            EXPECT_EQ(base.GetAnimation(), deploy);
            EXPECT_EQ(base.GetPhase(), phase);
            EXPECT_EQ(base.GetRate(), -30.0f);
        }
        // Landing again mirrors back onto the deploy animation.
        const float before = base.GetPhase();
        FlyerPhysics::PlayDeploy(base, deploy, c.withUndeploy ? undeploy : nullptr, 1.0f);
        EXPECT_NEAR(base.GetPhase(), c.withUndeploy ? KedoEffectorChannel::kLastPhase - before : before,
                    1.0f / 65536.0f);
    }
    deploy->Release();
    undeploy->Release();
}

TEST_F(FlyerPhysicsTest, BadClassesStillFly) {
    // A probe no longer than the hover height, a take-off height beyond the probe, and deploy
    // animations the class does not have.
    float x = 0.0f;
    for (const char* text : {"[Physics]\nsetAltitude = 5\nmaxAltitude = 5\n",
                             "[Physics]\nsetAltitude = 8\nmaxAltitude = 3\ntakeoffAltitude = 30\n",
                             "[Animations]\nanimDeploy = \"nothere\"\nanimUndeploy = \"nor\"\n"}) {
        x += 20.0f;
        FlyerClass* cls = Class(text);
        ASSERT_NE(cls, nullptr) << text;
        EXPECT_EQ(cls->animDeploy, nullptr);
        TestFlyer* p = Flyer(cls, {x, 200.0f, 0.0f});
        Land(p, true);
        p->ApplyDynamics(kStep);
        Land(p, false);
        p->ApplyDynamics(kStep);
        EXPECT_EQ(p->GetDeployState(), FlyerDynamics::kTakingOff) << text;
        // Nothing below within the probe: the take-off is over.
        p->ApplyDynamics(kStep);
        EXPECT_EQ(p->GetDeployState(), FlyerDynamics::kFlying) << text;
        EXPECT_TRUE(std::isfinite(p->GetForce().y) && std::isfinite(p->GetTorque().x)) << text;
    }
}
