#include "game/objects/units/hover/HoverSteering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A craft at the origin facing +z with the prototype's speeds.
HoverSteering::Craft Craft(bool canStrafe) {
    HoverSteering::Craft c;
    c.velocForward = 50.0f;
    c.velocReverse = 35.0f;
    c.velocStrafe = 40.0f;
    c.accelDrag = 16.0f;
    c.canStrafe = canStrafe;
    return c;
}

KedoVector3 Heading(float degrees) {
    const float r = degrees * 3.14159265f / 180.0f;
    return {std::sin(r), 0.0f, std::cos(r)};
}

} // namespace

TEST(HoverSteering, BrakingDistanceHasHalfAgainAsMargin) {
    EXPECT_NEAR(HoverSteering::BrakingDist(50.0f, 16.0f), 1.5f * 2500.0f / 32.0f, 1e-3f);
    // A craft without drag still answers a finite distance.
    EXPECT_NEAR(HoverSteering::BrakingDist(1.0f, 0.0f), 1.5f / 0.002f, 1e-2f);
}

TEST(HoverSteering, GoalWithinFiveMetresStopsAndTurnsToFacing) {
    for (bool strafe : {true, false}) {
        HoverSteering::Craft c = Craft(strafe);
        const KedoVector3 dest(0.0f, 0.0f, 4.9f);
        const KedoVector3 w = HoverSteering::VelocityToDest(c, dest, 30.0f);
        EXPECT_EQ(w.x, 0.0f);
        EXPECT_EQ(w.z, 0.0f);
        struct Case {
            float face;
            bool steers;
        } const cases[] = {{4.0f, false}, {-4.0f, false}, {10.0f, true}, {-90.0f, true}};
        for (const Case& k : cases) {
            const HoverSteering::Controls out = HoverSteering::CalcControls(c, w, Heading(k.face), dest);
            EXPECT_EQ(out.throttle, 0.0f);
            EXPECT_EQ(out.strafe, 0.0f);
            EXPECT_EQ(out.pitch, 0.0f);
            if (k.steers)
                EXPECT_NEAR(out.steer, std::fmax(-1.0f, std::fmin(1.0f, k.face * 3.14159265f / 180.0f)),
                            1e-4f);
            else
                EXPECT_EQ(out.steer, 0.0f) << k.face;
        }
    }
}

TEST(HoverSteering, SpeedFallsWithDistanceInsideBrakingDistance) {
    const HoverSteering::Craft c = Craft(true);
    const float braking = HoverSteering::BrakingDist(50.0f, 16.0f); // 117.2 m
    struct Case {
        float dist, asked, speed;
    } const cases[] = {
        {200.0f, 30.0f, 30.0f},                // outside: the asked speed stands
        {braking * 0.8f, 50.0f, 0.8f * 50.0f}, // proportional to the distance
        {braking * 0.8f, 20.0f, 20.0f},        // never above the asked speed
        {10.0f, 50.0f, 0.3f * 50.0f},          // not below 0.3 of the top speed ...
        {5.0f, 50.0f, 0.3f * 50.0f},           // ... until 5 m
        {4.99f, 50.0f, 0.0f},
    };
    for (const Case& k : cases) {
        const KedoVector3 w = HoverSteering::VelocityToDest(c, KedoVector3(k.dist, 3.0f, 0.0f), k.asked);
        EXPECT_NEAR(w.x, k.speed, 1e-3f) << k.dist;
        EXPECT_EQ(w.y, 0.0f);
        EXPECT_NEAR(w.z, 0.0f, 1e-6f);
    }
}

TEST(HoverSteering, StrafingCraftSentSidewaysFromRestStrafes) {
    const HoverSteering::Craft c = Craft(true);
    const KedoVector3 dest(500.0f, 0.0f, 0.0f);
    const HoverSteering::Controls out =
        HoverSteering::CalcControls(c, KedoVector3(40.0f, 0.0f, 0.0f), Heading(30.0f), dest);
    EXPECT_NEAR(out.strafe, 1.0f, 1e-5f);
    EXPECT_NEAR(out.throttle, 0.0f, 1e-5f);
    // It keeps turning towards the facing it was given.
    EXPECT_NEAR(out.steer, 30.0f * 3.14159265f / 180.0f, 1e-4f);

    // Faster than it can go sideways: both controls shrink together.
    const HoverSteering::Controls diagonal =
        HoverSteering::CalcControls(c, KedoVector3(80.0f, 0.0f, 50.0f), Heading(0.0f), dest);
    EXPECT_NEAR(diagonal.strafe, 1.0f, 1e-5f);
    EXPECT_NEAR(diagonal.throttle, 0.5f, 1e-4f);
}

TEST(HoverSteering, NonStrafingCraftReversesOrTurnsFirst) {
    const HoverSteering::Craft c = Craft(false);
    const KedoVector3 dest(0.0f, 0.0f, -500.0f);
    // Straight behind, facing forwards: back up at the reverse speed.
    HoverSteering::Controls out =
        HoverSteering::CalcControls(c, KedoVector3(0.0f, 0.0f, -10.0f), Heading(0.0f), dest);
    EXPECT_NEAR(out.throttle, -10.0f / 35.0f, 1e-5f);
    EXPECT_NEAR(out.steer, 0.0f, 1e-5f);
    EXPECT_EQ(out.strafe, 0.0f);
    // Behind but 20 degrees off the reversing line: turn on the spot first.
    out = HoverSteering::CalcControls(c, Heading(160.0f) * 10.0f, Heading(0.0f), dest);
    EXPECT_EQ(out.throttle, 0.0f);
    EXPECT_NEAR(std::fabs(out.steer), 20.0f * 3.14159265f / 180.0f, 1e-3f);
    // Ahead and 10 degrees off: drive on while turning.
    out = HoverSteering::CalcControls(c, Heading(10.0f) * 20.0f, Heading(10.0f),
                                      KedoVector3(0.0f, 0.0f, 500.0f));
    EXPECT_NEAR(out.throttle, 20.0f / 50.0f, 1e-5f);
    EXPECT_NEAR(out.steer, 10.0f * 3.14159265f / 180.0f, 1e-4f);
    // Ahead but 30 degrees off: turn first.
    out = HoverSteering::CalcControls(c, Heading(30.0f) * 20.0f, Heading(30.0f),
                                      KedoVector3(0.0f, 0.0f, 500.0f));
    EXPECT_EQ(out.throttle, 0.0f);
}

TEST(HoverSteering, NoWantedVelocityOnlyTurns) {
    for (bool strafe : {true, false}) {
        const HoverSteering::Controls out = HoverSteering::CalcControls(
            Craft(strafe), KedoVector3(0.0f, 0.0f, 0.0f), Heading(-120.0f), KedoVector3(0.0f, 0.0f, 100.0f));
        EXPECT_EQ(out.throttle, 0.0f);
        EXPECT_EQ(out.strafe, 0.0f);
        EXPECT_EQ(out.steer, -1.0f);
    }
}
