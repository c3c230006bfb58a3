// The arithmetic of one flyer step, apart from the body it moves: the flight state machine
// (flying, landing, landed, taking off), the fly ratio that blends the ground and flight values
// near the ground, and the linear (world axes) and angular (body axes) accelerations that hold the
// climb speed, level the craft towards the ground, turn it and drive it along its forward and side
// axes. FlyerPhysics gathers the inputs and turns the result into force and torque.
#pragma once

#include "engine/core/KedoVector.h"

struct FlyerTuning;
struct HoverTuning;

class FlyerDynamics {
public:
    enum State { kFlying = 0, kLanding = 1, kLanded = 2, kTakingOff = 3 };

    struct Input {
        // The body's axes in the world and its motion (velocity in world axes, spin in body axes).
        KedoVector3 right{1.0f, 0.0f, 0.0f};
        KedoVector3 up{0.0f, 1.0f, 0.0f};
        KedoVector3 front{0.0f, 0.0f, 1.0f};
        KedoVector3 velocity{0.0f, 0.0f, 0.0f};
        KedoVector3 omega{0.0f, 0.0f, 0.0f};
        float throttle = 0.0f, strafe = 0.0f, pitch = 0.0f, steer = 0.0f;
        bool boost = false;
        // The ground the probes found: unit normal and height of the origin above it; the height at
        // which the craft rests on it.
        KedoVector3 normal{0.0f, 1.0f, 0.0f};
        float height = 0.0f;
        float rest = 0.0f;
        float dt = 0.0f;
    };
    struct Output {
        KedoVector3 accel{0.0f, 0.0f, 0.0f}; // world axes
        KedoVector3 alpha{0.0f, 0.0f, 0.0f}; // body axes
    };

    // The state after this step's land flag and ground height. A take-off ends at the take-off
    // height or, when nothing is below within the probe (aboveAll), at once: a probe shorter than
    // the take-off height would otherwise leave the craft taking off for ever.
    static int NextState(int state, bool land, float height, float rest, float takeoffAltitude,
                         bool aboveAll);
    // The fly ratio and climb direction (-1 sink, +1 climb, 0 hold) of a state.
    static void FlyRatio(int state, float height, float rest, const FlyerTuning& f, float& ratio,
                         float& sign);
    // Everything after the state machine, in the order the controls act. sign and ratio are
    // FlyRatio's.
    static void Accelerate(const HoverTuning& h, const FlyerTuning& f, int state, float ratio, float sign,
                           const Input& in, Output& out);

    // A value of a ground/flight pair: the flight value while flying, else the ground value, scaled
    // by the fly ratio when scaled is set (the speed bands and turn rates).
    static float Set(int state, float ground, float flight, float ratio, bool scaled) {
        return state == kFlying ? flight : scaled ? ground * ratio : ground;
    }
    static float VerticalHybrid(const FlyerTuning& f, float ratio);
    // The largest angular acceleration a step may ask for, in rad/s².
    static constexpr float kMaxAlpha = 100.0f;
};
