#include "game/objects/units/hover/HoverDynamics.h"

#include "engine/core/KedoScalar.h"
#include "game/objects/units/hover/HoverTuning.h"

#include <cmath>

namespace {

constexpr float kGravity = 9.8f;
constexpr float kHalfPi = 1.5707964f;

} // namespace

float HoverDynamics::FlyRatio(float height, float setAltitude, float maxAltitude) {
    const float band = maxAltitude - setAltitude;
    if (!(band > 0.0f)) return height >= maxAltitude ? 1.0f : 0.0f;
    return clamp((height - setAltitude) / band, 0.0f, 1.0f);
}

void HoverDynamics::MapControls(float throttle, float strafe, float forwardSpeed, float strafeSpeed,
                                float& forward, float& side, float& magnitude) {
    const float tf = throttle * forwardSpeed;
    const float ts = strafe * strafeSpeed;
    const float vmax = max(strafeSpeed, forwardSpeed);
    const float k =
        max(std::fabs(tf), std::fabs(ts)) / std::sqrt(vmax * vmax * (tf * tf + ts * ts) + 0.0001f);
    forward = tf * k;
    side = ts * k;
    magnitude = max(std::fabs(forward), std::fabs(side));
}

void HoverDynamics::Accelerate(const HoverTuning& t, const Input& in, Output& out) {
    const KedoVector3& R = in.right;
    const KedoVector3& U = in.up;
    const KedoVector3& F = in.front;
    const KedoVector3& N = in.normal;
    const KedoVector3& v = in.velocity;
    const float dt = in.dt;
    const float phi = FlyRatio(in.height, t.setAltitude, t.maxAltitude);
    out.flyRatio = phi;
    auto hybrid = [phi](float ground, float flight) { return HoverTuning::Hybrid(ground, flight, phi); };

    KedoVector3 a(0.0f, 0.0f, 0.0f);
    KedoVector3 alpha(0.0f, 0.0f, 0.0f);

    // Gravity and the hover spring. The spring only pushes away from the ground; at the hover height
    // on the ground its (1 - phi) g term carries the whole weight.
    const float g = kGravity * hybrid(t.gravityScale, t.gravityScaleFly);
    a.y -= g;
    const float s = hybrid(t.accelSpring, t.accelSpringFly) * (t.setAltitude - in.height) + (1.0f - phi) * g -
                    hybrid(t.accelDamp, t.accelDampFly) * DotProduct(N, v);
    if (s > 0.0f) a = a + N * s;

    // Levelling towards the ground normal, tilted to world up by flattenTrack and fully upright in
    // flight; pitch and roll rates damped, the yaw rate left alone.
    const float alphaTrack = hybrid(t.alphaTrack, t.alphaTrackFly);
    const KedoVector3 target =
        Normalize(KedoVector3(N.x * (1.0f - phi), N.y + t.flattenTrack, N.z * (1.0f - phi)));
    alpha = alpha + CrossProduct(U, target) * alphaTrack;
    const KedoVector3 omega = R * in.omega.x + U * in.omega.y + F * in.omega.z;
    const float alphaDamp = hybrid(t.alphaDamp, t.alphaDampFly);
    alpha.x -= alphaDamp * omega.x;
    alpha.z -= alphaDamp * omega.z;

    alpha = alpha + R * (in.pitch * alphaTrack * hybrid(t.pitchPitch, t.pitchPitchFly));
    alpha = alpha - F * (in.steer * alphaTrack * hybrid(t.rollSteer, t.rollSteerFly));

    // The commanded move.
    const float vF = in.throttle > 0.0f ? hybrid(t.velocForward, t.velocForwardFly)
                                        : hybrid(t.velocReverse, t.velocReverseFly);
    const float vS = hybrid(t.velocStrafe, t.velocStrafeFly);
    float tf, ts, m;
    MapControls(in.throttle, in.strafe, vF, vS, tf, ts, m);

    // Yaw: the wanted rate runs from the spin rate on the spot to the turn rate at full move.
    const float alphaSteer = hybrid(t.alphaSteer, t.alphaSteerFly);
    if (alphaSteer > 0.0f) {
        const float spin = hybrid(t.omegaSpin, t.omegaSpinFly);
        const float wanted = in.steer * (spin + m * (hybrid(t.omegaTurn, t.omegaTurnFly) - spin));
        alpha.y += alphaSteer * (wanted - omega.y);
    }

    // Curve: the acceleration that turns the velocity with the body, predicted half a step on.
    const float accelCurve = hybrid(t.accelCurve, t.accelCurveFly);
    if (accelCurve > 0.0f) {
        const KedoVector3 vHalf = v + a * (dt * 0.5f);
        const KedoVector3 wHalf = omega + alpha * (dt * 0.5f);
        KedoVector3 c = CrossProduct(wHalf, vHalf);
        const float length = std::sqrt(DotProduct(c, c));
        if (length > accelCurve) c = c * (accelCurve / length);
        a = a + c * m;
    }

    // Thrust towards the target velocity in the craft's frame.
    const float special = in.special ? 1.0f : 0.0f;
    const float vfT = tf * vF + special * hybrid(t.velocBoost, t.velocBoostFly);
    const float vsT = ts * vS;
    const KedoVector3 predicted = v + a * dt;
    const float eF = vfT - DotProduct(F, predicted);
    const float eS = vsT - DotProduct(R, predicted);
    const float a0 = (hybrid(t.accelThrust, t.accelThrustFly) * tf * tf +
                      hybrid(t.accelStrafe, t.accelStrafeFly) * ts * ts) /
                     (m * m + 0.0001f);
    const float accelDrag = hybrid(t.accelDrag, t.accelDragFly);
    const float A = accelDrag + m * (a0 - accelDrag) + special * hybrid(t.accelBoost, t.accelBoostFly);
    // A step of length 0 has no inverse; the error is then never the limit.
    const float invDt = dt != 0.0f ? 1.0f / dt : 1e30f;
    const float q = min(invDt, N.y * N.y * A / std::sqrt(0.0001f + eF * eF + eS * eS));
    KedoVector3 c = F * (q * eF) + R * (q * eS);
    const float into = DotProduct(c, N);
    if (into < 0.0f) c = c - N * (into * (1.0f - phi));
    a = a + c;

    // Nose and bank follow the whole acceleration, gravity and spring included.
    const float theta = clamp(hybrid(t.pitchThrust, t.pitchThrustFly) * DotProduct(a, F), -kHalfPi, kHalfPi);
    alpha = alpha + R * (alphaTrack * theta);
    const float psi = clamp(hybrid(t.rollStrafe, t.rollStrafeFly) * DotProduct(a, R), -kHalfPi, kHalfPi);
    alpha = alpha - F * (alphaTrack * psi);

    out.accel = a;
    out.alpha = alpha;
}
