// How a flyer steers towards a destination: the throttle from the angle off the nose and the
// distance (braking near the goal, backing off when the goal is well off to a side), no strafe,
// the pitch towards the goal and the steer from its bearing.
#pragma once

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoVector.h"

class FlyerSteering {
public:
    struct Craft {
        KedoMatrix frame = identityMatrix; // the owner's world matrix
        KedoVector3 velocity{0.0f, 0.0f, 0.0f};
        bool relativePitch = false;
        float topSpeed = 0.0f;
        float brakingDist = 0.0f; // at the top speed
        float neutral = 0.0f;     // speed at throttle 0, at the current fly ratio
        float minimum = 0.0f;     // speed at full reverse
        float pitchPitchFly = 0.0f;
    };
    struct Controls {
        float fraction = 0.0f; // the wanted speed as a share of the top speed
        float throttle = 0.0f, strafe = 0.0f, pitch = 0.0f, steer = 0.0f;
    };

    static Controls FromDest(const Craft& craft, const KedoVector3& dest, float speed,
                             const KedoVector3& facing);
};
