/*
 * Turns a destination or a wanted velocity into throttle, strafe and steer, working in the
 * horizontal plane and keeping no state between calls. The velocity from VelocityToDest can be
 * passed on to CalcControls, which handles strafing craft and others in separate branches and then
 * applies one arrival test to both.
 */
#include "game/objects/units/hover/HoverSteering.h"

#include "engine/core/KedoScalar.h"

#include <cmath>

namespace {

constexpr float kArrivalDistance = 5.0f;
constexpr float kMinSpeedFraction = 0.3f;
constexpr float kCos5Degrees = 0.9961947f;
constexpr float k15Degrees = 0.261799f;
constexpr float k5Degrees = 0.0872665f;

float Flat(const KedoVector3& a, const KedoVector3& b) {
    return a.x * b.x + a.z * b.z;
}

} // namespace

float HoverSteering::BrakingDist(float speed, float accelDrag) {
    // From 50 with a drag of 16 this is 1.5 × 2500 / 32, about 117.2. The floor on the drag avoids
    // a division by zero.
    return 1.5f * speed * speed / (2.0f * max(accelDrag, 0.001f));
}

KedoVector3 HoverSteering::VelocityToDest(const Craft& craft, const KedoVector3& dest, float speed) {
    const KedoVector3 d(dest.x - craft.position.x, 0.0f, dest.z - craft.position.z);
    const float distSq = Flat(d, d);
    const float dist = std::sqrt(distSq);
    // Based on the top forward speed, not the current one, so slowing starts at the same distance
    // however fast the craft moves.
    const float braking = BrakingDist(craft.velocForward, craft.accelDrag);
    if (dist < kArrivalDistance)
        speed = 0.0f;
    else if (dist < braking)
        speed = min(speed, max(dist / braking, kMinSpeedFraction) * craft.velocForward);
    // On top of the goal the division below would be 0 / 0.
    if (distSq <= 0.0001f) return {0.0f, 0.0f, 0.0f};
    return d * (speed / dist);
}

HoverSteering::Controls HoverSteering::CalcControls(const Craft& craft, const KedoVector3& w,
                                                    const KedoVector3& face, const KedoVector3& dest) {
    const KedoVector3& R = craft.right;
    const KedoVector3& F = craft.front;
    const float vF = max(craft.velocForward, 0.001f);
    const float vR = max(craft.velocReverse, 0.001f);
    const float speedSq = w.x * w.x + w.z * w.z;
    const float s = std::sqrt(speedSq);
    const KedoVector3 D = s < 0.01f ? KedoVector3(1.0f, 0.0f, 0.0f) : KedoVector3(w.x / s, 0.0f, w.z / s);

    Controls out;
    float theta;
    if (craft.canStrafe) {
        KedoVector3 c = Flattened(craft.velocity);
        // A craft at rest counts as moving the wanted way.
        if (Flat(c, c) < 0.001f) c = D * 0.001f;
        const float vS = max(craft.velocStrafe, 0.001f);
        // Half the sideways drift is steered out.
        const KedoVector3 L = c - D * Flat(D, c);
        // Wanting (0, 0, 20) while moving at (4, 0, 20) leaves a drift of (4, 0, 0), so the craft
        // aims for (-2, 0, 20).
        const KedoVector3 W(w.x - L.x * 0.5f, 0.0f, w.z - L.z * 0.5f);
        const float along = Flat(W, F);
        out.throttle = along >= 0.0f ? along / vF : along / vR;
        out.strafe = Flat(W, R) / vS;
        // Both controls shrink by the same factor to keep their ratio: 2 and 3 become 1 and 1.5,
        // then 0.67 and 1.
        if (std::fabs(out.throttle) > 1.0f) {
            const float k = 1.0f / std::fabs(out.throttle);
            out.throttle *= k;
            out.strafe *= k;
        }
        if (std::fabs(out.strafe) > 1.0f) {
            const float k = 1.0f / std::fabs(out.strafe);
            out.throttle *= k;
            out.strafe *= k;
        }
        theta = std::atan2(Flat(face, R), Flat(face, F));
    } else if (speedSq > 0.001f) {
        const float faceLength = std::sqrt(face.x * face.x + face.z * face.z);
        const KedoVector3 Fd = faceLength > 0.0f ? KedoVector3(face.x / faceLength, 0.0f, face.z / faceLength)
                                                 : KedoVector3(0.0f, 0.0f, 0.0f);
        float divisor;
        // The sum runs from 0, directly behind the facing, to 2, directly ahead. A zero facing
        // gives 1 and so drives forwards.
        if (std::fabs(1.0f + Flat(D, Fd)) > kCos5Degrees) {
            theta = std::atan2(Flat(w, R), Flat(w, F));
            divisor = vF;
        } else {
            // The goal lies behind the facing: back towards it.
            theta = std::atan2(-Flat(w, R), -Flat(w, F));
            // The negative divisor makes the throttle negative: speed 10 with a reverse speed of
            // 35 gives about -0.29.
            divisor = -vR;
        }
        // Turn on the spot first when far off the heading.
        out.throttle = std::fabs(theta) < k15Degrees ? clamp(s / divisor, -1.0f, 1.0f) : 0.0f;
    } else {
        theta = std::atan2(Flat(face, R), Flat(face, F));
    }
    out.pitch = 0.0f;
    // Steer is the angle in radians, so it saturates from about 57 degrees.
    out.steer = clamp(theta, -1.0f, 1.0f);

    const float dx = dest.x - craft.position.x, dz = dest.z - craft.position.z;
    // The wanted speed must be low too, so a craft told to pass through the goal keeps its
    // controls.
    if (dx * dx + dz * dz < kArrivalDistance * kArrivalDistance && speedSq < 1.0f) {
        out.throttle = out.strafe = 0.0f;
        if (std::fabs(theta) < k5Degrees) out.steer = 0.0f;
    }
    return out;
}
