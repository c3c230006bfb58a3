// The tuning values of a hover craft, each named after its "[Physics]" class key: a ground value
// and, for most, a flight value that takes over as the craft rises (see Hybrid). The hover class
// keeps them as its file gives them; the hover physics keeps a copy in which the pitch-thrust and
// roll-strafe entries hold factors per m/s² of acceleration instead of angles.
#pragma once

// Every value with its prototype default, in the order a class file reads them.
// clang-format off
#define KEDO_HOVER_TUNING(X) \
    X(setAltitude, 1.7f) X(maxAltitude, 5.0f) X(gravityScale, 1.0f) X(gravityScaleFly, 1.0f) \
    X(accelSpring, 30.0f) X(accelSpringFly, 0.0f) X(accelDamp, 5.0f) X(accelDampFly, 0.0f) \
    X(flattenTrack, 0.2f) X(alphaTrack, 21.0f) X(alphaTrackFly, 0.0f) X(alphaDamp, 8.0f) \
    X(alphaDampFly, 0.0f) X(accelCurve, 100.0f) X(accelCurveFly, 0.0f) X(velocForward, 50.0f) \
    X(velocForwardFly, 50.0f) X(velocReverse, 35.0f) X(velocReverseFly, 35.0f) X(velocStrafe, 40.0f) \
    X(velocStrafeFly, 40.0f) X(accelThrust, 25.0f) X(accelThrustFly, 0.0f) \
    X(accelStrafe, -3.4028235e38f) X(accelStrafeFly, -3.4028235e38f) X(accelDrag, 16.0f) \
    X(accelDragFly, 0.0f) X(accelJump, 15.0f) X(accelJumpFly, 0.0f) X(velocBoost, 0.0f) \
    X(velocBoostFly, 0.0f) X(accelBoost, 0.0f) X(accelBoostFly, 0.0f) X(omegaSpin, 1.7f) \
    X(omegaSpinFly, 1.7f) X(omegaTurn, 1.7f) X(omegaTurnFly, 1.7f) X(alphaSteer, 7.0f) \
    X(alphaSteerFly, 7.0f) X(pitchPitch, 0.0f) X(pitchPitchFly, 0.0f) X(pitchThrust, 0.0f) \
    X(pitchThrustFly, 0.0f) X(rollSteer, 0.0f) X(rollSteerFly, 0.0f) X(rollStrafe, 0.0f) \
    X(rollStrafeFly, 0.0f) X(engineIdlePitch, -0.5f) X(engineSpeedCoefficient, 0.012f)
// clang-format on

struct HoverTuning {
#define KEDO_HOVER_FIELD(name, value) float name = value;
    KEDO_HOVER_TUNING(KEDO_HOVER_FIELD)
#undef KEDO_HOVER_FIELD

    // The value of a (ground, flight) pair at fly ratio phi: ground at 0, flight at 1.
    static float Hybrid(float ground, float flight, float phi) {
        return ground + phi * (flight - ground);
    }

    // Angle per m/s² of acceleration from the angle at full acceleration. A craft without thrust
    // (0 or less) tilts by nothing rather than by a near-infinite factor.
    static float PerAcceleration(float angle, float acceleration) {
        return acceleration > 0.0f ? angle / (0.0001f + acceleration) : 0.0f;
    }
};

static_assert(sizeof(HoverTuning) == 49 * sizeof(float));
