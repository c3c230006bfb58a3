#include "game/objects/units/hover/FlyerSteering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kDeg = 3.14159265f / 180.0f;

// A level craft at the origin facing +z, top speed 40, braking from 100 away.
FlyerSteering::Craft Level() {
    FlyerSteering::Craft craft;
    craft.topSpeed = 40.0f;
    craft.brakingDist = 100.0f;
    craft.neutral = 0.0f;
    craft.minimum = -20.0f;
    return craft;
}

KedoVector3 Bearing(float degrees, float distance) {
    return {distance * std::sin(degrees * kDeg), 0.0f, distance * std::cos(degrees * kDeg)};
}

} // namespace

TEST(FlyerSteering, ThrottleShareFollowsTheAngleOffTheNose) {
    struct Case {
        float bearing, distance, speed, forwardSpeed, fraction;
    } const cases[] = {
        // Within 30 degrees and 5 units: a wanted speed of 0; backing up still wants half speed.
        {10.0f, 4.0f, 40.0f, 0.0f, 0.0f},
        {10.0f, 4.0f, 40.0f, -1.0f, 0.5f},
        // Beyond the braking distance straight ahead: the whole speed asked for.
        {0.0f, 500.0f, 40.0f, 0.0f, 1.0f},
        {0.0f, 500.0f, 20.0f, 0.0f, 0.5f},
        // 15 degrees off: half aligned.
        {15.0f, 500.0f, 40.0f, 0.0f, 0.5f},
        // Past 30 degrees the share goes negative, down to full reverse at 60.
        {45.0f, 500.0f, 40.0f, 0.0f, -0.5f},
        {60.0f, 500.0f, 40.0f, 0.0f, -1.0f},
        {120.0f, 500.0f, 40.0f, 0.0f, -1.0f},
        {-90.0f, 500.0f, 40.0f, 0.0f, -1.0f},
        // Backwards motion lifts a reversing share to half.
        {90.0f, 500.0f, 40.0f, -3.0f, 0.5f},
        // Inside the braking distance: no faster than the distance's share (at least 0.3).
        {0.0f, 50.0f, 40.0f, 0.0f, 0.5f},
        {0.0f, 10.0f, 40.0f, 0.0f, 0.3f},
    };
    for (const Case& c : cases) {
        FlyerSteering::Craft craft = Level();
        craft.velocity = KedoVector3(0.0f, 0.0f, c.forwardSpeed);
        const FlyerSteering::Controls out =
            FlyerSteering::FromDest(craft, Bearing(c.bearing, c.distance), c.speed, {0.0f, 0.0f, 1.0f});
        EXPECT_NEAR(out.fraction, c.fraction, 1e-4f) << c.bearing << " deg, " << c.distance << " away";
        EXPECT_EQ(out.strafe, 0.0f);
    }
}

TEST(FlyerSteering, FractionMapsOntoTheSpeedBands) {
    // Neutral 10, top 40, minimum -20: a wanted speed above neutral spans up to the top, below it
    // down to the minimum.
    struct Case {
        float bearing, speed, throttle;
    } const cases[] = {
        {0.0f, 40.0f, 1.0f},   // 40: all of the span above neutral
        {0.0f, 25.0f, 0.5f},   // 25 of 10..40
        {0.0f, 10.0f, 0.0f},   // at neutral
        {45.0f, 40.0f, -1.0f}, // -20: (−20 − 10) / (−30) → −1
        {0.0f, 0.0f, -1.0f / 3.0f},
    };
    for (const Case& c : cases) {
        FlyerSteering::Craft craft = Level();
        craft.neutral = 10.0f;
        const FlyerSteering::Controls out =
            FlyerSteering::FromDest(craft, Bearing(c.bearing, 500.0f), c.speed, {0.0f, 0.0f, 1.0f});
        EXPECT_NEAR(out.throttle, c.throttle, 1e-4f) << c.bearing << " " << c.speed;
    }
}

TEST(FlyerSteering, GoalOnTopOfTheCraftSteersToTheFacing) {
    FlyerSteering::Craft craft = Level();
    const KedoVector3 facing = Normalize(KedoVector3(1.0f, 0.0f, 1.0f)); // 45 degrees right
    const FlyerSteering::Controls out = FlyerSteering::FromDest(craft, {0.00005f, 3.0f, 0.0f}, 40.0f, facing);
    EXPECT_EQ(out.fraction, 0.0f);
    EXPECT_NEAR(out.steer, 45.0f * kDeg, 1e-4f);
    EXPECT_EQ(out.throttle, 0.0f);
}

TEST(FlyerSteering, SteerAndPitchComeFromTheBearing) {
    FlyerSteering::Craft craft = Level();
    // 20 degrees right and 10 degrees up.
    const float y = 20.0f * kDeg, p = 10.0f * kDeg;
    const KedoVector3 dir(std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p));
    FlyerSteering::Controls out = FlyerSteering::FromDest(craft, dir * 400.0f, 40.0f, {0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(out.steer, y, 1e-4f);
    // No pitch response in flight: no pitch command.
    EXPECT_EQ(out.pitch, 0.0f);
    craft.pitchPitchFly = 0.5f;
    out = FlyerSteering::FromDest(craft, dir * 400.0f, 40.0f, {0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(out.pitch, -p / 0.5f, 1e-4f);
    craft.relativePitch = true;
    out = FlyerSteering::FromDest(craft, dir * 400.0f, 40.0f, {0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(out.pitch, -p, 1e-4f);
    // A goal far to the side saturates the steer.
    out = FlyerSteering::FromDest(craft, Bearing(-150.0f, 400.0f), 40.0f, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(out.steer, -1.0f);
}
