#include "game/objects/units/hover/FlyerDynamics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/objects/units/hover/FlyerTuning.h"
#include "game/objects/units/hover/HoverTuning.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
using FD = FlyerDynamics;

// A tuning with every response switched off, so that each case turns on only what it looks at.
struct Quiet {
    HoverTuning h;
    FlyerTuning f;
    Quiet() {
        h.accelSpring = h.accelSpringFly = h.accelDamp = h.accelDampFly = 0.0f;
        h.alphaTrack = h.alphaTrackFly = h.alphaDamp = h.alphaDampFly = 0.0f;
        h.accelCurve = h.accelCurveFly = 0.0f;
        h.accelThrust = h.accelThrustFly = h.accelDrag = h.accelDragFly = 0.0f;
        h.alphaSteer = h.alphaSteerFly = 0.0f;
        h.flattenTrack = 0.0f;
        f.alphaPitch = f.alphaPitchFly = 0.0f;
    }
};

FD::Output Step(const Quiet& q, int state, const FD::Input& in) {
    float ratio = 0.0f, sign = 0.0f;
    FD::FlyRatio(state, in.height, in.rest, q.f, ratio, sign);
    FD::Output out;
    FD::Accelerate(q.h, q.f, state, ratio, sign, in, out);
    return out;
}

} // namespace

TEST(FlyerDynamics, StateMachineFollowsTheLandFlagAndTheGround) {
    struct Case {
        int state;
        bool land;
        float height;
        bool aboveAll;
        int next;
    } const cases[] = {
        {FD::kFlying, false, 50.0f, true, FD::kFlying},
        {FD::kFlying, true, 50.0f, true, FD::kLanding},
        // Landing until the probe sees the ground within the rest height (1 here).
        {FD::kLanding, true, 1.5f, false, FD::kLanding},
        {FD::kLanding, true, 1.0f, false, FD::kLanded},
        {FD::kLanding, true, 100.0f, true, FD::kLanding},
        {FD::kLanding, false, 1.5f, false, FD::kTakingOff},
        {FD::kLanded, true, 1.0f, false, FD::kLanded},
        {FD::kLanded, false, 1.0f, false, FD::kTakingOff},
        // Taking off until the take-off height (20), or at once when nothing is below.
        {FD::kTakingOff, false, 19.0f, false, FD::kTakingOff},
        {FD::kTakingOff, false, 20.0f, false, FD::kFlying},
        {FD::kTakingOff, false, 8.0f, true, FD::kFlying},
        {FD::kTakingOff, true, 19.0f, false, FD::kLanding},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FD::NextState(c.state, c.land, c.height, 1.0f, 20.0f, c.aboveAll), c.next)
            << c.state << " land " << c.land << " at " << c.height;
}

TEST(FlyerDynamics, FlyRatioAndClimbDirectionByState) {
    FlyerTuning f; // land altitude 2, take-off 20
    struct Case {
        int state;
        float height, rest, ratio, sign;
    } const cases[] = {
        {FD::kFlying, 3.0f, 1.0f, 1.0f, 0.0f},
        {FD::kLanded, 3.0f, 1.0f, 0.0f, 0.0f},
        {FD::kLanding, 1.5f, 1.0f, 0.5f, -1.0f},
        {FD::kLanding, 900.0f, 1.0f, 1.0f, -1.0f},
        {FD::kLanding, 0.5f, 1.0f, 0.0f, -1.0f},
        {FD::kTakingOff, 10.5f, 1.0f, 0.5f, 1.0f},
        // A rest height at or above the band's top: a step there, never a division by 0.
        {FD::kLanding, 2.5f, 2.0f, 1.0f, -1.0f},
        {FD::kLanding, 2.0f, 2.0f, 0.0f, -1.0f},
        {FD::kLanding, 2.5f, 3.0f, 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        float ratio = -1.0f, sign = -9.0f;
        FD::FlyRatio(c.state, c.height, c.rest, f, ratio, sign);
        EXPECT_NEAR(ratio, c.ratio, 1e-6f) << c.state << " at " << c.height;
        EXPECT_EQ(sign, c.sign) << c.state;
    }
}

TEST(FlyerDynamics, LandingOverDeepGroundSinksAtTheFlightClimbSpeed) {
    Quiet q;
    q.h.accelSpringFly = 4.0f; // the flight set holds the sink speed while the ratio is 1
    q.h.accelSpring = 9.0f;
    q.f.velocVertical = 2.0f;
    q.f.velocVerticalFly = 5.0f;
    FD::Input in;
    in.height = q.h.maxAltitude; // the probe found nothing
    in.rest = 1.0f;
    in.dt = kStep;
    EXPECT_EQ(FD::NextState(FD::kLanding, true, in.height, in.rest, q.f.takeoffAltitude, true), FD::kLanding);
    const FD::Output out = Step(q, FD::kLanding, in);
    // Error −5 (target −5, still): gain min(60, 9 / √5.0001) on the ground set outside flight.
    const float gain = std::min(60.0f, 9.0f / std::sqrt(5.0001f));
    EXPECT_NEAR(out.accel.y, -5.0f * gain, 1e-3f);
    // Already sinking at 5: nothing more.
    in.velocity = KedoVector3(0.0f, -5.0f, 0.0f);
    EXPECT_NEAR(Step(q, FD::kLanding, in).accel.y, 0.0f, 1e-4f);
}

TEST(FlyerDynamics, NoStepTimeLimitsGainsByAHugeNumber) {
    Quiet q;
    q.h.accelDampFly = 40.0f;
    q.h.accelThrustFly = 10.0f;
    q.h.accelDragFly = 10.0f;
    q.f.velocNeutralFly = 0.0f;
    FD::Input in;
    in.height = 50.0f;
    in.velocity = KedoVector3(0.0f, -0.01f, 0.0f);
    in.dt = 0.0f;
    const FD::Output out = Step(q, FD::kFlying, in);
    // Small errors give gains above any 1/dt of a real step, and they are not cut to 60.
    const float vertical = 40.0f / std::sqrt(0.01f + 0.0001f);
    EXPECT_NEAR(out.accel.y, 0.01f * vertical, 1e-4f);
    EXPECT_GT(vertical, 1.0f / kStep);
    EXPECT_TRUE(std::isfinite(out.accel.x) && std::isfinite(out.accel.z));
}

TEST(FlyerDynamics, ThrustFallsWithTheSquareOfTheGroundNormal) {
    Quiet q;
    q.h.accelThrustFly = 20.0f;
    q.h.accelDragFly = 20.0f;
    q.f.velocMaximumFly = 40.0f;
    struct Case {
        float ny;
    } const cases[] = {{1.0f}, {0.8f}, {0.5f}, {0.0f}};
    FD::Input in;
    in.height = 50.0f;
    in.throttle = 1.0f;
    in.dt = kStep;
    // Full throttle from rest: error 40, gain min(60, 20·n.y² / √(1600.0001)).
    for (const Case& c : cases) {
        in.normal = Normalize(KedoVector3(std::sqrt(1.0f - c.ny * c.ny), c.ny, 0.0f));
        const float gain = std::min(60.0f, 20.0f * c.ny * c.ny / std::sqrt(1600.0001f));
        EXPECT_NEAR(Step(q, FD::kFlying, in).accel.z, 40.0f * gain, 1e-3f) << c.ny;
    }
}

TEST(FlyerDynamics, SpeedBandsNearTheGroundScaleWithTheFlyRatio) {
    Quiet q;
    q.h.accelThrust = 20.0f;
    q.h.accelDrag = 20.0f;
    q.f.velocMaximum = 30.0f;
    q.f.velocMaximumFly = 80.0f;
    FD::Input in;
    in.throttle = 1.0f;
    in.rest = 1.0f;
    in.height = 1.5f; // half-way up the landing band: ratio 0.5
    in.dt = kStep;
    const float gain = 20.0f / std::sqrt(15.0f * 15.0f + 0.0001f);
    EXPECT_NEAR(Step(q, FD::kLanding, in).accel.z, 15.0f * gain, 1e-3f);
    // Landed, the ratio is 0: no forward speed is commanded at all.
    EXPECT_NEAR(Step(q, FD::kLanded, in).accel.z, 0.0f, 1e-4f);
}

TEST(FlyerDynamics, AngularAccelerationIsLimited) {
    Quiet q;
    q.h.alphaTrack = q.h.alphaTrackFly = 500.0f;
    q.h.alphaSteer = q.h.alphaSteerFly = 400.0f;
    q.h.rollSteerFly = 1.0f;
    q.f.omegaSteerNeutralFly = 3.0f;
    FD::Input in;
    in.height = 50.0f;
    in.dt = kStep;
    in.steer = 1.0f;
    // Rolled 60 degrees: levelling, steering and the roll from the steer all pull hard.
    in.up = KedoVector3(std::sin(1.047f), std::cos(1.047f), 0.0f);
    in.right = CrossProduct(in.up, in.front);
    const FD::Output out = Step(q, FD::kFlying, in);
    const float size = std::sqrt(DotProduct(out.alpha, out.alpha));
    EXPECT_NEAR(size, FD::kMaxAlpha, 1e-3f);
    // Modest demands pass unchanged.
    q.h.alphaSteerFly = 1.0f;
    q.h.alphaTrackFly = 0.0f;
    const FD::Output small = Step(q, FD::kFlying, FD::Input{});
    EXPECT_LT(std::sqrt(DotProduct(small.alpha, small.alpha)), FD::kMaxAlpha);
}

TEST(FlyerDynamics, YawRateFollowsTheThrottleBand) {
    Quiet q;
    q.h.alphaSteerFly = 2.0f;
    q.f.omegaSteerMaximumFly = 1.0f;
    q.f.omegaSteerNeutralFly = 2.0f;
    q.f.omegaSteerMinimumFly = 3.0f;
    struct Case {
        float throttle, steer, omega, alphaY;
    } const cases[] = {
        {0.0f, 1.0f, 0.0f, 2.0f * 2.0f},   // neutral rate
        {1.0f, 1.0f, 0.0f, 2.0f * 1.0f},   // maximum rate at full throttle
        {-1.0f, 1.0f, 0.0f, 2.0f * 3.0f},  // minimum rate at full reverse
        {0.5f, -1.0f, 0.0f, 2.0f * -1.5f}, // half-way to the maximum
        {0.0f, 0.0f, 0.5f, 2.0f * -0.5f},  // no steer: the spin is damped
    };
    for (const Case& c : cases) {
        FD::Input in;
        in.height = 50.0f;
        in.dt = kStep;
        in.throttle = c.throttle;
        in.steer = c.steer;
        in.omega = KedoVector3(0.0f, c.omega, 0.0f);
        EXPECT_NEAR(Step(q, FD::kFlying, in).alpha.y, c.alphaY, 1e-4f) << c.throttle << " " << c.steer;
    }
}
