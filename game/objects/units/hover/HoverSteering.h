// What a hover craft's AI asks of it: the controls that drive it towards a destination or along a
// wanted velocity while it turns to a wanted facing, and how far it needs to stop. The arithmetic
// of HoverPhysics's steering queries, over a plain record of the craft's state.
#pragma once

#include "engine/core/KedoVector.h"

class HoverSteering {
public:
    struct Craft {
        KedoVector3 right{1.0f, 0.0f, 0.0f};
        KedoVector3 front{0.0f, 0.0f, 1.0f};
        KedoVector3 position{0.0f, 0.0f, 0.0f};
        KedoVector3 velocity{0.0f, 0.0f, 0.0f};
        // The hybrid top speeds and drag at the craft's current fly ratio.
        float velocForward = 0.0f, velocReverse = 0.0f, velocStrafe = 0.0f, accelDrag = 0.0f;
        bool canStrafe = false;
    };
    struct Controls {
        float throttle = 0.0f, strafe = 0.0f, pitch = 0.0f, steer = 0.0f;
    };

    // The distance of a constant deceleration at the drag acceleration from speed, with half again
    // as margin.
    static float BrakingDist(float speed, float accelDrag);
    // The speed to travel to dest at, slowed inside the braking distance and 0 within 5 m, turned
    // into a wanted velocity.
    static KedoVector3 VelocityToDest(const Craft& craft, const KedoVector3& dest, float speed);
    // Controls for the wanted world velocity (x and z) and facing; dest is the goal of the arrival
    // test.
    static Controls CalcControls(const Craft& craft, const KedoVector3& velocity, const KedoVector3& face,
                                 const KedoVector3& dest);
};
