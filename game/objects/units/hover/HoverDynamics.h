// The arithmetic of one hover step, apart from the body it moves: from the craft's frame, motion,
// controls and the ground found under it, the fly ratio and the linear and angular accelerations
// (world axes) that float it on its spring, level it, turn it and drive it towards the commanded
// velocity. HoverPhysics gathers the inputs and turns the result into force and torque.
#pragma once

#include "engine/core/KedoVector.h"

struct HoverTuning;

class HoverDynamics {
public:
    struct Input {
        // Rows of the craft's oriented bounding sphere: right, up, front; its centre.
        KedoVector3 right{1.0f, 0.0f, 0.0f};
        KedoVector3 up{0.0f, 1.0f, 0.0f};
        KedoVector3 front{0.0f, 0.0f, 1.0f};
        KedoVector3 velocity{0.0f, 0.0f, 0.0f}; // world axes
        KedoVector3 omega{0.0f, 0.0f, 0.0f};    // body axes
        float throttle = 0.0f, strafe = 0.0f, pitch = 0.0f, steer = 0.0f;
        bool special = false; // boosting this step
        // The ground: its unit normal and the height of the centre above it (maxAltitude when the
        // probe found nothing).
        KedoVector3 normal{0.0f, 1.0f, 0.0f};
        float height = 0.0f;
        float dt = 0.0f;
    };
    struct Output {
        KedoVector3 accel{0.0f, 0.0f, 0.0f}; // world axes
        KedoVector3 alpha{0.0f, 0.0f, 0.0f}; // world axes
        float flyRatio = 0.0f;
    };

    // 0 at or below the hover height, 1 at or above the probe length. A probe no longer than the
    // hover height has no band in between: the ratio is then 0 below the probe length and 1 at it.
    static float FlyRatio(float height, float setAltitude, float maxAltitude);

    // The square of the two controls mapped onto a disc, so that a diagonal commands the top speed
    // and not √2 times it: the scaled forward and side controls and their magnitude m (0 ... 1).
    static void MapControls(float throttle, float strafe, float forwardSpeed, float strafeSpeed,
                            float& forward, float& side, float& magnitude);

    // Everything after the ground probe: fly ratio, gravity and spring, levelling, pitch and bank,
    // yaw, curve, thrust, and the tilt from the acceleration.
    static void Accelerate(const HoverTuning& t, const Input& in, Output& out);
};
