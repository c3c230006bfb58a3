// The walker body's arithmetic: fixed-rate snapping, the square-to-circle input mapping, slopes
// slowing and steep ground sliding, braking and the AI's steering answers.
#include "game/objects/units/walker/WalkerDynamics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

WalkerDynamics::Tuning Tuning(float forward, float reverse, float strafe) {
    WalkerDynamics::Tuning t;
    t.velocForward = forward;
    t.velocReverse = reverse;
    t.velocStrafe = strafe;
    return t;
}

float Length(const KedoVector3& v) {
    return std::sqrt(DotProduct(v, v));
}

} // namespace

TEST(WalkerDynamics, FixedRateSnapsOutsideTheDeadZone) {
    struct Case {
        float in, out;
    } const cases[] = {{0.1f, 0.0f},   {0.2f, 1.0f}, {-0.1f, 0.0f},   {-0.2f, -1.0f},
                       {0.125f, 0.0f}, {1.0f, 1.0f}, {-0.126f, -1.0f}};
    for (const Case& c : cases) EXPECT_EQ(WalkerDynamics::SnapInput(c.in), c.out) << c.in;
}

TEST(WalkerDynamics, DiagonalIsNoFasterThanStraightAhead) {
    const WalkerDynamics::Tuning t = Tuning(10.0f, 4.0f, 10.0f);
    struct Case {
        float throttle, strafe, speed, magnitude;
    } const cases[] = {
        {1.0f, 0.0f, 10.0f, 1.0f},
        {1.0f, 1.0f, 10.0f, 0.7071f}, // not 14.1
        {0.0f, -1.0f, 10.0f, 1.0f},
        // Reverse: the input is scaled to the larger top speed (strafe 10), then by the reverse
        // speed: -4 / 10 * 4.
        {-1.0f, 0.0f, 1.6f, 0.4f},
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        float magnitude = -1.0f;
        const KedoVector3 v = WalkerDynamics::TargetVelocity(t, c.throttle, c.strafe, 1.0f, magnitude);
        EXPECT_NEAR(Length(v), c.speed, 1e-3f) << c.throttle << " " << c.strafe;
        EXPECT_NEAR(magnitude, c.magnitude, 1e-3f) << c.throttle << " " << c.strafe;
        EXPECT_EQ(v.y, 0.0f);
    }
    float magnitude = 0.0f;
    const KedoVector3 diagonal = WalkerDynamics::TargetVelocity(t, 1.0f, 1.0f, 1.0f, magnitude);
    EXPECT_NEAR(diagonal.x, diagonal.z, 1e-5f);
    EXPECT_GT(diagonal.x, 0.0f);
}

TEST(WalkerDynamics, SlopesSlowByTheSquareOfTheNormal) {
    const WalkerDynamics::Tuning t = Tuning(10.0f, 4.0f, 6.0f);
    for (float ny : {1.0f, 0.7f, 0.5f}) {
        float magnitude = 0.0f;
        const KedoVector3 v = WalkerDynamics::TargetVelocity(t, 1.0f, 0.0f, ny, magnitude);
        EXPECT_NEAR(v.z, 10.0f * ny * ny, 1e-4f) << ny;
        EXPECT_EQ(magnitude, 1.0f) << ny;
    }
}

TEST(WalkerDynamics, CommandMovesByTheAllowedStepOnly) {
    const KedoVector3 from(0.0f, 0.0f, 0.0f), to(3.0f, 0.0f, 4.0f);
    const KedoVector3 half = WalkerDynamics::MoveTowards(from, to, 2.5f);
    EXPECT_NEAR(half.x, 1.5f, 1e-5f);
    EXPECT_NEAR(half.z, 2.0f, 1e-5f);
    const KedoVector3 all = WalkerDynamics::MoveTowards(from, to, 6.0f);
    EXPECT_EQ(all.x, 3.0f);
    EXPECT_EQ(all.z, 4.0f);
}

TEST(WalkerDynamics, WalkableGroundHoldsTheCommandedSpeed) {
    const KedoVector3 right(1, 0, 0), front(0, 0, 1), level(0, 1, 0);
    const float dt = 1.0f / 60.0f;
    // Falling onto level ground: the fall is stopped and the forward speed moves at 50 m/s² to the
    // command; at rest height nothing lifts the body.
    KedoVector3 v = WalkerDynamics::GroundVelocity(KedoVector3(0, -3, 0), level, right, front,
                                                   KedoVector3(0, 0, 5), 1.0f, 1.0f, 5.0f, dt);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_NEAR(v.z, 50.0f * dt, 1e-5f);
    // Reached: it stays, and a side drift is taken away.
    v = WalkerDynamics::GroundVelocity(KedoVector3(0.2f, 0, 5), level, right, front, KedoVector3(0, 0, 5),
                                       1.0f, 1.0f, 5.0f, dt);
    EXPECT_NEAR(v.z, 5.0f, 1e-5f);
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    // Sunk below 0.95 of its rest height: lifted, by at most 0.4 of the top speed.
    v = WalkerDynamics::GroundVelocity(KedoVector3(0, 0, 0), level, right, front, KedoVector3(0, 0, 0), 0.9f,
                                       2.0f, 5.0f, dt);
    EXPECT_NEAR(v.y, 2.0f, 1e-4f);
}

TEST(WalkerDynamics, SlopesAreWalkedAtTheCommandedSpeedAlongThem) {
    const KedoVector3 right(1, 0, 0), front(0, 0, 1);
    const float dt = 1.0f / 60.0f;
    for (float ny : {1.0f, 0.7f, 0.5f}) {
        // Rising ahead: the normal leans back.
        const KedoVector3 n(0.0f, ny, -std::sqrt(1.0f - ny * ny));
        const KedoVector3 commanded(0.0f, 0.0f, 6.0f * ny * ny);
        KedoVector3 v(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < 120; ++i)
            v = WalkerDynamics::GroundVelocity(v + KedoVector3(0.0f, -9.8f * dt, 0.0f), n, right, front,
                                               commanded, 1.0f, 1.0f, 6.0f, dt);
        EXPECT_NEAR(Length(v), commanded.z, 1e-3f) << ny;
        EXPECT_NEAR(DotProduct(v, n), 0.0f, 1e-4f) << ny; // along the ground, not into it
        EXPECT_GT(v.y, -1e-5f) << ny;
    }
}

TEST(WalkerDynamics, SteepGroundSlidesLosingMoreThanItsSpeedIntoTheSlope) {
    const KedoVector3 right(1, 0, 0), front(0, 0, 1);
    const KedoVector3 n = Normalize(KedoVector3(0.0f, 0.45f, -0.893f)); // steeper than 60 degrees
    const KedoVector3 into = n * -4.0f;
    const KedoVector3 v = WalkerDynamics::GroundVelocity(into, n, right, front, KedoVector3(0, 0, 5), 1.0f,
                                                         1.0f, 5.0f, 1.0f / 60.0f);
    // 105 % of the speed into the slope is taken away: it leaves at 5 % of it.
    EXPECT_NEAR(DotProduct(v, n), 0.05f * 4.0f, 1e-4f);
    // Moving away from the slope, nothing changes.
    const KedoVector3 away = n * 2.0f;
    const KedoVector3 w = WalkerDynamics::GroundVelocity(away, n, right, front, KedoVector3(0, 0, 5), 1.0f,
                                                         1.0f, 5.0f, 1.0f / 60.0f);
    EXPECT_NEAR(w.x, away.x, 1e-6f);
    EXPECT_NEAR(w.z, away.z, 1e-6f);
}

TEST(WalkerDynamics, BrakingDistanceFromTheDrag) {
    EXPECT_FLOAT_EQ(WalkerDynamics::BrakingDist(10.0f, 10.0f), 5.0f);
    EXPECT_FLOAT_EQ(WalkerDynamics::BrakingDist(1.0f, 0.0f), 1.0f / 0.002f);
}

TEST(WalkerDynamics, SteersAndDrivesTowardsTheWantedVelocity) {
    const float d = 3.14159265f / 180.0f;
    WalkerDynamics::Body fast;
    fast.velocForward = 20.0f;
    fast.velocReverse = 5.0f;
    WalkerDynamics::Body slow = fast;
    slow.velocForward = 8.0f;
    auto aside = [&](float degrees) {
        return KedoVector3(10.0f * std::sin(degrees * d), 0.0f, 10.0f * std::cos(degrees * d));
    };
    const KedoVector3 far(0.0f, 0.0f, 100.0f);
    struct Case {
        const WalkerDynamics::Body* body;
        KedoVector3 velocity, face, dest;
        float throttle, steer;
    } const cases[] = {
        {&fast, aside(20.0f), aside(20.0f), far, 0.0f, 20.0f * d}, // too far off for a fast walker
        {&fast, aside(10.0f), aside(10.0f), far, 0.5f, 10.0f * d},
        {&slow, aside(20.0f), aside(20.0f), far, 1.0f, 20.0f * d}, // a slow one walks while it turns
        {&slow, aside(-80.0f), aside(-80.0f), far, 1.0f, -1.0f},   // the steer is clamped
        {&fast, aside(0.0f), aside(0.0f), KedoVector3(0, 0, 2), 0.2f, 0.0f},       // arriving
        {&fast, KedoVector3(0, 0, 0), aside(90.0f), far, 0.0f, 1.0f},              // turning on the spot
        {&fast, KedoVector3(0, 0, -4.0f), KedoVector3(0, 0, 1), far, -0.8f, 0.0f}, // backing up
    };
    for (const Case& c : cases) {
        const WalkerDynamics::Controls out =
            WalkerDynamics::CalcControls(*c.body, c.velocity, c.face, c.dest);
        EXPECT_NEAR(out.throttle, c.throttle, 1e-4f) << c.velocity.x << " " << c.velocity.z;
        EXPECT_NEAR(out.steer, c.steer, 1e-4f) << c.velocity.x << " " << c.velocity.z;
        EXPECT_EQ(out.strafe, 0.0f);
        EXPECT_EQ(out.pitch, 0.0f);
    }
}

TEST(WalkerDynamics, VelocityToDestStopsWithinArrival) {
    const KedoVector3 at(0, 0, 0);
    const KedoVector3 v = WalkerDynamics::VelocityToDest(at, KedoVector3(0, 5, 10), 3.0f, 4.0f);
    EXPECT_NEAR(v.z, 3.0f, 1e-5f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(Length(WalkerDynamics::VelocityToDest(at, KedoVector3(3, 0, 0), 3.0f, 4.0f)), 0.0f);
    EXPECT_NEAR(WalkerDynamics::VelocityToDest(at, KedoVector3(3, 0, 0), 3.0f, 1.0f).x, 3.0f, 1e-5f);
}
