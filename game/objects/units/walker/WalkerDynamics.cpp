#include "game/objects/units/walker/WalkerDynamics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;
// Above this top speed a walker turns before it walks; below it, it walks while it turns.
constexpr float kFastWalker = 13.0f;

} // namespace

float WalkerDynamics::SnapInput(float value) {
    if (value < -0.125f) return -1.0f;
    if (value > 0.125f) return 1.0f;
    return 0.0f;
}

KedoVector3 WalkerDynamics::TargetVelocity(const Tuning& tuning, float throttle, float strafe, float normalY,
                                           float& magnitude) {
    const float top = throttle > 0.0f ? tuning.velocForward : tuning.velocReverse;
    const float f = throttle * top;
    const float s = strafe * tuning.velocStrafe;
    const float m = std::max(tuning.velocStrafe, top);
    const float k = std::max(std::fabs(f), std::fabs(s)) / std::sqrt(m * m * (f * f + s * s) + 0.0001f);
    const float fc = f * k;
    const float sc = s * k;
    magnitude = std::max(std::fabs(fc), std::fabs(sc));
    // Slopes slow the walker by the square of their normal's y.
    const float slope = normalY * normalY;
    return KedoVector3(sc * tuning.velocStrafe * slope, 0.0f, fc * top * slope);
}

KedoVector3 WalkerDynamics::MoveTowards(const KedoVector3& current, const KedoVector3& target,
                                        float maxStep) {
    const KedoVector3 d = target - current;
    const float length = std::sqrt(DotProduct(d, d));
    if (length <= maxStep || length <= 0.0f) return target;
    return current + d * (maxStep / length);
}

namespace {

// The speed moved towards the goal by at most step, never past it.
float Approach(float speed, float goal, float step) {
    if (speed < goal) return std::min(speed + step, goal);
    return std::max(speed - step, goal);
}

// v less its share along the tangent, then the tangent at the new speed added.
void Steer(KedoVector3& v, const KedoVector3& axis, float goal, float dt) {
    const float lengthSq = DotProduct(axis, axis);
    if (!(lengthSq > 0.0f)) return;
    const KedoVector3 tangent = axis * (1.0f / std::sqrt(lengthSq));
    const float d = DotProduct(tangent, v);
    v = v - tangent * d + tangent * Approach(d, goal, 50.0f * dt);
}

} // namespace

KedoVector3 WalkerDynamics::GroundVelocity(KedoVector3 v, const KedoVector3& n, const KedoVector3& right,
                                           const KedoVector3& front, const KedoVector3& commanded, float h,
                                           float restHeight, float velocForward, float dt) {
    if (n.y < kSteepNormalY) {
        // Too steep to stand on: the walker slides, and what it had into the slope is taken away
        // with a little more.
        const float d = DotProduct(v, n);
        if (d < 0.0f) v = v - n * (1.05f * d);
        if (h < 0.95f) v.y += 10.0f * (0.95f - h) * dt;
        return v;
    }
    // Nothing into or off the ground: on level ground this is dropping the vertical speed. On a
    // slope the speed along it is kept whole, so the walker strides up and down slopes at its
    // commanded speed, with unit tangents; dropping the vertical speed there, and steering along
    // tangents shortened by the slope, would lose part of the speed every step and let the body
    // sink into the slope.
    v = v - n * DotProduct(v, n);
    Steer(v, CrossProduct(right, n), commanded.z, dt);
    Steer(v, CrossProduct(n, front), commanded.x, dt);
    if (h < 0.95f && dt > 0.0f) v.y += std::min((0.95f - h) * restHeight / dt, 0.4f * velocForward);
    return v;
}

KedoVector3 WalkerDynamics::AngularAcceleration(const Tuning& tuning, const KedoVector3& up,
                                                const KedoVector3& omega, const KedoVector3& normal,
                                                float steer, float magnitude) {
    const float r = tuning.omegaSpin + magnitude * (tuning.omegaTurn - tuning.omegaSpin);
    const float e = std::clamp(steer * r - omega.y, -std::fabs(r), std::fabs(r));
    const KedoVector3 target = Normalize(KedoVector3(normal.x, normal.y + kUprightBias, normal.z));
    const KedoVector3 c = CrossProduct(up, target);
    return KedoVector3(0.0f, tuning.alphaSteer * e, 0.0f) + c * tuning.alphaTrack -
           Flattened(omega) * tuning.alphaDamp;
}

float WalkerDynamics::BrakingDist(float speed, float accelDrag) {
    return speed * speed / (2.0f * std::max(accelDrag, 0.001f));
}

WalkerDynamics::Controls WalkerDynamics::CalcControls(const Body& body, const KedoVector3& vel,
                                                      const KedoVector3& face, const KedoVector3& dest) {
    Controls c;
    const float top = std::max(body.velocForward, 0.001f);
    const float back = std::max(body.velocReverse, 0.001f);
    const float dx = dest.x - body.position.x;
    const float dz = dest.z - body.position.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    float error = 0.0f;
    if (vel.x * vel.x + vel.z * vel.z <= 0.001f) {
        // Standing: turn to the facing.
        error = std::atan2(DotProduct(face, body.right), DotProduct(face, body.front));
    } else {
        const bool reverse = !body.inFormation && back > 0.0001f && DotProduct(face, vel) < 0.0f;
        const float speed = std::sqrt(DotProduct(vel, vel));
        auto aligned = [](float limit, float err) {
            return (limit > kFastWalker && std::fabs(err) < 15.0f * kDegrees) ||
                   (limit < kFastWalker && std::fabs(err) < 100.0f * kDegrees);
        };
        if (distance >= 200.0f || !reverse) {
            error = std::atan2(DotProduct(vel, body.right), DotProduct(vel, body.front));
            if (aligned(top, error))
                c.throttle =
                    distance < 3.0f && !body.inFormation ? 0.2f : std::clamp(speed / top, 0.0f, 1.0f);
        } else {
            error = std::atan2(-DotProduct(vel, body.right), -DotProduct(vel, body.front));
            if (aligned(back, error)) c.throttle = -std::clamp(speed / back, 0.0f, 1.0f);
        }
    }
    c.steer = std::clamp(error, -1.0f, 1.0f);
    return c;
}

KedoVector3 WalkerDynamics::VelocityToDest(const KedoVector3& position, const KedoVector3& dest, float speed,
                                           float arrival) {
    KedoVector3 d(dest.x - position.x, 0.0f, dest.z - position.z);
    const float lengthSq = DotProduct(d, d);
    if (lengthSq > 0.0001f) d = d * (1.0f / std::sqrt(lengthSq));
    if (std::sqrt(lengthSq) <= arrival) speed = 0.0f;
    return d * speed;
}
