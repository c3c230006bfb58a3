#include "game/objects/units/hover/HoverDynamics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/objects/units/hover/HoverTuning.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// A level craft resting at its hover height on flat ground.
HoverDynamics::Input AtRest(const HoverTuning& t) {
    HoverDynamics::Input in;
    in.height = t.setAltitude;
    in.dt = kStep;
    return in;
}

void ExpectNear(const KedoVector3& v, const KedoVector3& expected, float tolerance) {
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// Distinct ground and flight values, so that a result shows which one was used.
HoverTuning SplitTuning() {
    HoverTuning t;
    t.accelStrafe = t.accelThrust;
    t.accelStrafeFly = t.accelThrustFly;
    t.gravityScale = 1.0f;
    t.gravityScaleFly = 0.5f;
    t.accelDrag = 16.0f;
    t.accelDragFly = 4.0f;
    t.accelCurve = 0.0f;
    return t;
}

} // namespace

TEST(HoverDynamics, RestsAtHoverHeightWithoutAcceleration) {
    HoverTuning t;
    t.accelStrafe = t.accelThrust;
    HoverDynamics::Output out;
    HoverDynamics::Accelerate(t, AtRest(t), out);
    EXPECT_EQ(out.flyRatio, 0.0f);
    ExpectNear(out.accel, {0.0f, 0.0f, 0.0f}, 1e-5f);
    ExpectNear(out.alpha, {0.0f, 0.0f, 0.0f}, 1e-5f);
}

TEST(HoverDynamics, FlyRatioRunsFromHoverHeightToProbeLength) {
    struct Case {
        float height, set, max, ratio;
    } const cases[] = {
        {0.5f, 1.7f, 5.0f, 0.0f},
        {1.7f, 1.7f, 5.0f, 0.0f},
        {3.35f, 1.7f, 5.0f, 0.5f},
        {5.0f, 1.7f, 5.0f, 1.0f},
        {80.0f, 1.7f, 5.0f, 1.0f},
        // No band between the two heights: a step at the probe length, never a division by 0.
        {1.0f, 2.0f, 2.0f, 0.0f},
        {2.0f, 2.0f, 2.0f, 1.0f},
        {2.0f, 3.0f, 2.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(HoverDynamics::FlyRatio(c.height, c.set, c.max), c.ratio, 1e-6f)
            << c.height << " between " << c.set << " and " << c.max;
}

TEST(HoverDynamics, HighAboveEverythingUsesFlightValues) {
    HoverTuning t = SplitTuning();
    HoverDynamics::Input in = AtRest(t);
    in.height = t.maxAltitude; // what the probe reports when it finds nothing
    // Tilted and moving: in flight the levelling target is world up and no spring acts.
    in.up = Normalize(KedoVector3(0.3f, 1.0f, 0.0f));
    in.right = Normalize(CrossProduct(in.up, in.front));
    in.velocity = KedoVector3(0.0f, -3.0f, 0.0f);
    HoverDynamics::Output out;
    HoverDynamics::Accelerate(t, in, out);
    EXPECT_EQ(out.flyRatio, 1.0f);
    // Gravity at the flight scale; no spring; the drag (flight value) brakes the fall only along the
    // craft's own horizontal axes.
    const float g = 9.8f * t.gravityScaleFly;
    EXPECT_LT(out.accel.y, -g + 0.5f * t.accelDragFly + 1e-3f);
    EXPECT_GT(out.accel.y, -g - 1e-3f);
    // Levelling towards world up at the flight stiffness, which is 0 here, so only the damping
    // (also 0 in flight) could turn it: no angular acceleration.
    ExpectNear(out.alpha, {0.0f, 0.0f, 0.0f}, 1e-5f);
}

TEST(HoverDynamics, NoControlBrakesAtDrag) {
    const HoverTuning t = SplitTuning();
    for (float speed : {0.1f, 2.0f, 10.0f, 40.0f}) {
        HoverDynamics::Input in = AtRest(t);
        in.velocity = KedoVector3(0.0f, 0.0f, speed);
        HoverDynamics::Output out;
        HoverDynamics::Accelerate(t, in, out);
        // The whole error closes at the drag acceleration unless one step would overshoot it.
        const float expected = std::fmin(t.accelDrag, speed / kStep);
        EXPECT_NEAR(out.accel.z, -expected, 1e-3f) << speed;
        EXPECT_NEAR(out.accel.x, 0.0f, 1e-5f);
    }
}

TEST(HoverDynamics, DiagonalCommandsTopSpeedNotMore) {
    float forward, side, m;
    HoverDynamics::MapControls(1.0f, 1.0f, 50.0f, 50.0f, forward, side, m);
    const float r = 1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(forward, r, 1e-4f);
    EXPECT_NEAR(side, r, 1e-4f);
    EXPECT_NEAR(m, r, 1e-4f);
    EXPECT_NEAR(std::hypot(forward * 50.0f, side * 50.0f), 50.0f, 0.01f);

    struct Case {
        float throttle, strafe, forward, side;
    } const cases[] = {
        {1.0f, 0.0f, 1.0f, 0.0f},
        {0.0f, -1.0f, 0.0f, -1.0f},
        {-0.5f, 0.0f, -0.5f, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        HoverDynamics::MapControls(c.throttle, c.strafe, 50.0f, 50.0f, forward, side, m);
        EXPECT_NEAR(forward, c.forward, 1e-4f);
        EXPECT_NEAR(side, c.side, 1e-4f);
    }
}

TEST(HoverDynamics, StepOfLengthZeroStaysFinite) {
    HoverTuning t = SplitTuning();
    HoverDynamics::Input in = AtRest(t);
    in.dt = 0.0f;
    in.throttle = 1.0f;
    in.velocity = KedoVector3(0.0f, 0.0f, 49.99f); // an error a step of 1/60 s would close at once
    HoverDynamics::Output out;
    HoverDynamics::Accelerate(t, in, out);
    EXPECT_TRUE(std::isfinite(out.accel.x) && std::isfinite(out.accel.y) && std::isfinite(out.accel.z));
    EXPECT_TRUE(std::isfinite(out.alpha.x) && std::isfinite(out.alpha.y) && std::isfinite(out.alpha.z));
    // The gain is the softened one, A / sqrt(0.0001 + e²), not limited by any step.
    const float e = 50.0f - 49.99f;
    EXPECT_NEAR(out.accel.z, t.accelThrust * e / std::sqrt(0.0001f + e * e), 1e-2f);
    in.dt = kStep;
    HoverDynamics::Accelerate(t, in, out);
    EXPECT_NEAR(out.accel.z, e / kStep, 1e-2f);
}

TEST(HoverDynamics, WallNormalRemovesAllThrust) {
    HoverTuning t = SplitTuning();
    HoverDynamics::Input in = AtRest(t);
    in.normal = KedoVector3(1.0f, 0.0f, 0.0f);
    HoverDynamics::Output idle, full;
    HoverDynamics::Accelerate(t, in, idle);
    in.throttle = 1.0f;
    in.strafe = -1.0f;
    HoverDynamics::Accelerate(t, in, full);
    ExpectNear(full.accel, idle.accel, 1e-6f);
}

TEST(HoverDynamics, BoostAddsSpeedAndAcceleration) {
    HoverTuning t = SplitTuning();
    t.velocBoost = 30.0f;
    t.accelBoost = 20.0f;
    HoverDynamics::Input in = AtRest(t);
    in.velocity = KedoVector3(0.0f, 0.0f, 10.0f);
    HoverDynamics::Output plain, boosted;
    HoverDynamics::Accelerate(t, in, plain);
    in.special = true;
    HoverDynamics::Accelerate(t, in, boosted);
    // Without control the craft brakes towards rest; boosting it drives towards the boost speed at
    // drag plus boost acceleration.
    EXPECT_NEAR(plain.accel.z, -t.accelDrag, 1e-3f);
    EXPECT_NEAR(boosted.accel.z, t.accelDrag + t.accelBoost, 1e-3f);
}

TEST(HoverDynamics, ThrustNeverPushesIntoTheGroundNearIt) {
    HoverTuning t = SplitTuning();
    HoverDynamics::Input in = AtRest(t);
    // Nose down into a slope: the forward axis points into the ground.
    in.front = Normalize(KedoVector3(0.0f, -0.5f, 1.0f));
    in.up = Normalize(CrossProduct(in.front, in.right));
    in.throttle = 1.0f;
    in.velocity = KedoVector3(0.0f, 0.0f, 0.0f);
    HoverDynamics::Output out;
    HoverDynamics::Accelerate(t, in, out);
    // Gravity and the spring cancel at the hover height; what is left is the thrust, flattened.
    EXPECT_GE(out.accel.y, -1e-4f);
    EXPECT_GT(out.accel.z, 0.0f);
}

TEST(HoverTuning, TiltFactorsOfACraftWithoutThrustAreZero) {
    EXPECT_NEAR(HoverTuning::PerAcceleration(0.5f, 25.0f), 0.5f / 25.0001f, 1e-7f);
    EXPECT_EQ(HoverTuning::PerAcceleration(0.5f, 0.0f), 0.0f);
    EXPECT_EQ(HoverTuning::PerAcceleration(0.5f, -0.0001f), 0.0f);
    EXPECT_EQ(HoverTuning::PerAcceleration(0.5f, -3.4028235e38f), 0.0f);
}
