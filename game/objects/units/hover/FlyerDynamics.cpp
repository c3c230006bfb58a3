/*
 * Computes one flight step without keeping anything between calls: the caller stores the state.
 * NextState comes first, FlyRatio then turns the new state and height into a blend and a climb
 * direction, and Accelerate uses both. Inside Accelerate the order matters, because turning and
 * thrust read the accelerations summed so far. Linear terms are summed in world axes, angular ones
 * in a working frame that is turned into body axes at the end.
 */
#include "game/objects/units/hover/FlyerDynamics.h"

#include "engine/core/KedoScalar.h"
#include "game/objects/units/hover/FlyerTuning.h"
#include "game/objects/units/hover/HoverTuning.h"

#include <cmath>

namespace {

// Axes of a frame, world vectors.
struct Frame {
    KedoVector3 right, up, front;
    // Dot products undo Out only because the three axes are unit length and perpendicular.
    KedoVector3 In(const KedoVector3& w) const {
        return {DotProduct(w, right), DotProduct(w, up), DotProduct(w, front)};
    }
    KedoVector3 Out(const KedoVector3& l) const { return right * l.x + up * l.y + front * l.z; }
};

// The frame with the body's forward axis and an up as close to the world's as that allows.
Frame Levelled(const Frame& s) {
    const KedoVector3 worldUp(0.0f, 1.0f, 0.0f);
    KedoVector3 right = CrossProduct(worldUp, s.front);
    const float length = std::sqrt(DotProduct(right, right));
    // Nose straight up or down: the body's own right axis stands in.
    right = length > 1e-6f ? right * (1.0f / length) : s.right;
    // Front and right are already perpendicular unit vectors, so their cross product needs no
    // normalizing.
    return {right, CrossProduct(s.front, right), s.front};
}

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

// The blend between two heights: 0 at rest, 1 at top. A band of no height (top at or below rest)
// is a step there rather than a division by 0.
float Band(float height, float rest, float top) {
    const float span = top - rest;
    // Written as a negated test so that a span that is not a number also ends here. With rest 3
    // and top 2, a height of 2.5 gives 0.
    if (!(span > 0.0f)) return height > rest ? 1.0f : 0.0f;
    return Clamp01((height - rest) / span);
}

} // namespace

int FlyerDynamics::NextState(int state, bool land, float height, float rest, float takeoffAltitude,
                             bool aboveAll) {
    switch (state) {
    case kFlying:
        return land ? kLanding : kFlying;
    case kLanding:
        // Clearing the land flag breaks off a landing at any height.
        if (!land) return kTakingOff;
        return height <= rest ? kLanded : kLanding;
    case kLanded:
        return land ? kLanded : kTakingOff;
    default:
        // The land flag is tested before the height, so a craft told to land just as it reaches
        // the take-off height turns to landing without passing through flying.
        if (land) return kLanding;
        return height >= takeoffAltitude || aboveAll ? kFlying : kTakingOff;
    }
}

void FlyerDynamics::FlyRatio(int state, float height, float rest, const FlyerTuning& f, float& ratio,
                             float& sign) {
    switch (state) {
    case kFlying:
        sign = 0.0f;
        ratio = 1.0f;
        break;
    case kLanding:
        sign = -1.0f;
        // Far above the band the ratio is clamped to 1. With rest 1 and land altitude 2, it is 1
        // at height 900, 0.5 at 1.5 and 0 at rest.
        ratio = Band(height, rest, f.landAltitude);
        break;
    case kLanded:
        sign = 0.0f;
        ratio = 0.0f;
        break;
    default:
        sign = 1.0f;
        // Measured up to the same height at which NextState switches to flying, so the ratio has
        // reached 1 by then and the blended values do not jump.
        ratio = Band(height, rest, f.takeoffAltitude);
        break;
    }
}

float FlyerDynamics::VerticalHybrid(const FlyerTuning& f, float ratio) {
    // With 2 near the ground and 5 in flight, a ratio of 0.5 gives 3.5.
    return f.velocVertical + ratio * (f.velocVerticalFly - f.velocVertical);
}

void FlyerDynamics::Accelerate(const HoverTuning& h, const FlyerTuning& f, int state, float ratio, float sign,
                               const Input& in, Output& out) {
    const bool flying = state == kFlying;
    // Gains go through set, which picks a value unscaled; speeds and turn rates go through band,
    // which scales the ground value by the ratio and so commands 0 when landed.
    auto set = [&](float ground, float flight) { return flying ? flight : ground; };
    auto band = [&](float ground, float flight) { return Set(state, ground, flight, ratio, true); };
    const float inverseDt = in.dt != 0.0f ? 1.0f / in.dt : 1.0e30f;
    const bool relative = f.relativePitch;

    const Frame S{in.right, in.up, in.front};
    // With relative pitch the controls act in the body's own axes. Otherwise they act in a
    // levelled frame, so that yaw stays about an upright axis while the craft is banked.
    const Frame M = relative ? S : Levelled(S);
    const KedoVector3 omega = relative ? in.omega : M.In(S.Out(in.omega));
    KedoVector3 a(0.0f, 0.0f, 0.0f);
    KedoVector3 alpha(0.0f, 0.0f, 0.0f);

    // Hold the climb or sink speed of the state, or no vertical speed at all.
    {
        const float target = VerticalHybrid(f, ratio) * sign;
        const float e = target - DotProduct(in.velocity, M.up);
        const float k =
            sign != 0.0f ? set(h.accelSpring, h.accelSpringFly) : set(h.accelDamp, h.accelDampFly);
        // Dividing by the root of the error makes the pull grow with its square root; the small
        // constant keeps the divisor above 0. The 1/dt cap stops one step from overshooting: for
        // an error of -5 and k of 9 the gain is about 4.02, an acceleration of about -20.1.
        const float gain = min(inverseDt, k / std::sqrt(std::fabs(e) + 0.0001f));
        a = a + M.up * (e * gain);
    }

    // Level towards the ground under the craft, the less the higher it flies.
    const float alphaTrack = set(h.alphaTrack, h.alphaTrackFly);
    const float alphaPitch = set(f.alphaPitch, f.alphaPitchFly);
    {
        // The sideways parts of the normal fade as the ratio rises, so at 1 the target is the
        // world's up. A normal of (0.6, 0.8, 0) at ratio 0.5 with no flattening leans about 21
        // degrees instead of 37.
        const KedoVector3 w = Normalize(KedoVector3(
            in.normal.x * (1.0f - ratio), in.normal.y + h.flattenTrack, in.normal.z * (1.0f - ratio)));
        const KedoVector3 l = S.In(w);
        // The signs differ because a positive turn about front tips up towards the left, while one
        // about right tips it forwards.
        const float roll = -alphaTrack * std::atan2(l.x, l.y);
        const float pitchTerm = relative ? 0.0f : alphaPitch * std::atan2(l.z, l.y);
        alpha = alpha + M.In(S.Out(KedoVector3(pitchTerm, 0.0f, roll)));
    }

    const float alphaDamp = set(h.alphaDamp, h.alphaDampFly);
    alpha.z -= alphaDamp * omega.z;
    // With relative pitch this axis is left to the pitch rate control below, which has its own
    // pull on the spin.
    if (!relative) alpha.x -= alphaDamp * omega.x;

    const float vmax = band(f.velocMaximum, f.velocMaximumFly);
    const float vneutral = band(f.velocNeutral, f.velocNeutralFly);
    const float vmin = band(f.velocMinimum, f.velocMinimumFly);
    const float span = in.throttle > 0.0f ? vmax - vneutral : vneutral - vmin;
    const float vstrafe = band(h.velocStrafe, h.velocStrafeFly);
    const float vboost = band(h.velocBoost, h.velocBoostFly);
    // Full reverse gives 0, no throttle 0.5 and full throttle 1; a strong strafe can raise it. It
    // later blends between drag and thrust.
    const float power = max(0.5f + 0.5f * in.throttle, std::fabs(in.strafe));

    if (!relative)
        alpha.x += in.pitch * alphaPitch * set(h.pitchPitch, h.pitchPitchFly) +
                   in.throttle * alphaPitch * set(h.pitchThrust, h.pitchThrustFly);
    // Subtracted so that the craft banks into the turn: steering right leans its up axis to the
    // right.
    alpha.z -= in.steer * alphaTrack * set(h.rollSteer, h.rollSteerFly) +
               in.strafe * alphaTrack * set(h.rollStrafe, h.rollStrafeFly);

    // Rates from the throttle: neutral at 0, towards the maximum forwards, the minimum backwards.
    auto rate = [&](float maximum, float neutral, float minimum) {
        // The throttle's sign cancels the reversed difference: neutral 2 and minimum 3 give 2 + (2
        // - 3) * -1 = 3 at full reverse.
        return neutral + (in.throttle > 0.0f ? maximum - neutral : neutral - minimum) * in.throttle;
    };
    const float alphaSteer = set(h.alphaSteer, h.alphaSteerFly);
    if (alphaSteer > 0.0f) {
        const float target = rate(band(f.omegaSteerMaximum, f.omegaSteerMaximumFly),
                                  band(f.omegaSteerNeutral, f.omegaSteerNeutralFly),
                                  band(f.omegaSteerMinimum, f.omegaSteerMinimumFly));
        // With no steer the target is 0, so this same term damps the yaw.
        alpha.y += alphaSteer * (in.steer * target - omega.y);
    }
    if (relative && alphaPitch > 0.0f) {
        const float target = rate(band(f.omegaPitchMaximum, f.omegaPitchMaximumFly),
                                  band(f.omegaPitchNeutral, f.omegaPitchNeutralFly),
                                  band(f.omegaPitchMinimum, f.omegaPitchMinimumFly));
        alpha.x += alphaPitch * (in.pitch * target - omega.x);
    }

    // Turning bends the path: the half-step spin crossed with the half-step velocity, limited.
    const float accelCurve = set(h.accelCurve, h.accelCurveFly);
    if (accelCurve > 0.0f) {
        // Must follow the climb and control terms, since it predicts the motion at mid-step from
        // what they have added.
        const KedoVector3 v = in.velocity + a * (0.5f * in.dt);
        const KedoVector3 w = M.Out(omega + alpha * (0.5f * in.dt));
        KedoVector3 c = CrossProduct(w, v);
        const float length = std::sqrt(DotProduct(c, c));
        if (length > accelCurve) c = c * (accelCurve / length);
        a = a + c;
    }

    // Thrust along the forward and side axes towards the commanded speeds; none over a wall.
    {
        const float boost = in.boost ? 1.0f : 0.0f;
        // Uses the speed the craft will have after the terms above, so thrust corrects only what
        // they leave over.
        const KedoVector3 v = in.velocity + a * in.dt;
        const float ef = vneutral + in.throttle * span + boost * vboost - DotProduct(v, M.front);
        const float es = in.strafe * vstrafe - DotProduct(v, M.right);
        const float drag = set(h.accelDrag, h.accelDragFly);
        const float accel = drag + power * (set(h.accelThrust, h.accelThrustFly) - drag) +
                            boost * set(h.accelBoost, h.accelBoostFly);
        const float ny2 = in.normal.y * in.normal.y;
        // One gain for both errors keeps the push pointed at the commanded velocity. The squared
        // normal weakens it on slopes: at n.y 0.8 only 0.64 of the acceleration is left.
        const float gain = min(inverseDt, accel * ny2 / std::sqrt(ef * ef + es * es + 0.0001f));
        a = a + M.front * (ef * gain) + M.right * (es * gain);
    }

    if (!relative) alpha = S.In(M.Out(alpha));
    const float size = std::sqrt(DotProduct(alpha, alpha));
    // Scales the whole vector, which limits its size but keeps the axis of the turn.
    if (size > kMaxAlpha) alpha = alpha * (kMaxAlpha / size);
    out.accel = a;
    out.alpha = alpha;
}
