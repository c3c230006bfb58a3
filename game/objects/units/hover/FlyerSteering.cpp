/*
 * Turns a goal point into throttle, pitch and steer, keeping no state between calls. FromDest
 * expresses the goal's direction in the craft's axes and reads two angles from it. The angles and
 * the distance give a share of the top speed, which is then mapped onto the throttle.
 */
#include "game/objects/units/hover/FlyerSteering.h"

#include "engine/core/KedoScalar.h"

#include <cmath>

namespace {

constexpr float kAlign = 0.5235988f; // 30 degrees

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Rounding can push a unit vector's component just past 1, where std::asin gives NaN.
float Asin(float v) {
    return std::asin(Clamp(v, -1.0f, 1.0f));
}

} // namespace

FlyerSteering::Controls FlyerSteering::FromDest(const Craft& craft, const KedoVector3& dest, float speed,
                                                const KedoVector3& facing) {
    const KedoMatrix& m = craft.frame;
    const KedoVector3 front(m.front.x, m.front.y, m.front.z);
    KedoVector3 right(m.right.x, m.right.y, m.right.z);
    KedoVector3 up(m.up.x, m.up.y, m.up.z);
    // Rebuilding right as a horizontal axis keeps the craft's roll out of both angles. A vertical
    // nose has no such axis, so the craft's own are kept.
    if (!craft.relativePitch) {
        const KedoVector3 r = CrossProduct(KedoVector3(0.0f, 1.0f, 0.0f), front);
        const float length = std::sqrt(DotProduct(r, r));
        if (length > 1e-6f) {
            right = r * (1.0f / length);
            up = CrossProduct(front, right);
        }
    }
    const KedoVector3 position(m.position.x, m.position.y, m.position.z);
    const KedoVector3 d = dest - position;
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    const float top = max(craft.topSpeed, 0.0001f);

    if (h < 5.0f) {
        speed = 0.0f;
    } else {
        const float b = max(craft.brakingDist, 0.0001f);
        if (h < b) speed = min(speed, max(h / b, 0.3f) * top);
    }

    const KedoVector3 u = h > 0.0001f ? Normalize(d) : Normalize(facing);
    const KedoVector3 l(DotProduct(u, right), DotProduct(u, up), DotProduct(u, front));
    const float p = -Asin(l.y);
    const float y = std::atan2(l.x, l.z);

    Controls c;
    float f = 0.0f;
    if (h > 0.0001f) {
        auto aligned = [](float angle) {
            return std::fabs(angle) < kAlign ? (kAlign - std::fabs(angle)) / kAlign : 0.0f;
        };
        auto excess = [](float angle) {
            return std::fabs(angle) > kAlign ? Clamp(-(std::fabs(angle) - kAlign) / kAlign, -1.0f, 0.0f)
                                             : 0.0f;
        };
        float a = min(aligned(y), aligned(p));
        if (a > 0.0001f) a = min(a, speed / top);
        // One angle past 30 degrees is enough to reverse: 45 gives -(45 - 30) / 30 = -0.5.
        const float e = min(excess(y), excess(p));
        f = e < -0.0001f ? e : a;
        if (DotProduct(craft.velocity, front) < 0.0f) f = max(f, 0.5f);
    }
    c.fraction = f;

    const float w = f * top;
    const float n = craft.neutral;
    // Each side of neutral has its own span, and the floors keep both divisors off 0.
    const float t = w > n ? (w - n) / max(top - n, 0.001f) : -(w - n) / min(craft.minimum - n, -0.001f);
    c.throttle = Clamp(t, -1.0f, 1.0f);
    c.strafe = 0.0f;
    float pitch = 0.0f;
    // p is measured from the nose; subtracting the nose's elevation measures it from the horizon.
    // Nose up 10 degrees, goal straight ahead at 30: -20 - 10 = -30.
    if (craft.relativePitch)
        pitch = p;
    else if (craft.pitchPitchFly > 0.0f)
        pitch = (p - Asin(front.y)) / craft.pitchPitchFly;
    c.pitch = Clamp(pitch, -1.0f, 1.0f);
    // The bearing is in radians, so the steer saturates at about 57 degrees.
    c.steer = Clamp(y, -1.0f, 1.0f);
    return c;
}
