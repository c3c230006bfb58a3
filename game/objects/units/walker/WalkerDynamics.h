// The arithmetic of a walker's body: the velocity its controls command, how the ground under it
// turns that into the body's velocity, the torque that steers and keeps it upright, and the
// controls the AI asks for to follow a wanted velocity. WalkerPhysics runs it over its own state.
#pragma once

#include "engine/core/KedoVector.h"

class WalkerDynamics {
public:
    struct Tuning {
        float velocForward = 0.0f;
        float velocReverse = 0.0f;
        float velocStrafe = 0.0f;
        float accelThrust = 30.0f;
        float accelDrag = 10.0f;
        float omegaSpin = 1.7f;
        float omegaTurn = 1.7f;
        float alphaSteer = 7.0f;
        float alphaTrack = 25.0f;
        float alphaDamp = 10.0f;
    };

    // Ground whose normal's y is below this is too steep to stand on (steeper than 60 degrees).
    static constexpr float kSteepNormalY = 0.5f;
    // Weight of world up against the ground normal in the upright target.
    static constexpr float kUprightBias = 10.0f;

    // A control of a fixed-rate walker: -1, 0 or +1, with a dead zone of 0.125 either side.
    static float SnapInput(float value);
    // The body-frame velocity (x side, z forward) the controls ask for on ground whose normal has
    // the y given, and the input's magnitude (0 to 1). Throttle and strafe together are mapped from
    // the square onto the circle, so the diagonal is no faster than straight ahead.
    static KedoVector3 TargetVelocity(const Tuning& tuning, float throttle, float strafe, float normalY,
                                      float& magnitude);
    // current moved towards target by at most maxStep in length.
    static KedoVector3 MoveTowards(const KedoVector3& current, const KedoVector3& target, float maxStep);
    // The body's new velocity v (gravity already added) in contact with ground of unit normal n,
    // the body's right and front axes, the commanded body-frame velocity, the height ratio h (1 at
    // rest height), the rest height and the step.
    static KedoVector3 GroundVelocity(KedoVector3 v, const KedoVector3& n, const KedoVector3& right,
                                      const KedoVector3& front, const KedoVector3& commanded, float h,
                                      float restHeight, float velocForward, float dt);
    // The angular acceleration in world axes that turns the body at the steered rate and pulls its
    // up axis towards the ground normal leaned on world up. omega is the body's angular velocity
    // in world axes.
    static KedoVector3 AngularAcceleration(const Tuning& tuning, const KedoVector3& up,
                                           const KedoVector3& omega, const KedoVector3& normal, float steer,
                                           float magnitude);
    // v² / (2 × drag), the drag no smaller than 0.001.
    static float BrakingDist(float speed, float accelDrag);

    struct Body {
        KedoVector3 right{1.0f, 0.0f, 0.0f};
        KedoVector3 front{0.0f, 0.0f, 1.0f};
        KedoVector3 position{0.0f, 0.0f, 0.0f};
        float velocForward = 0.0f;
        float velocReverse = 0.0f;
        bool inFormation = false;
    };
    struct Controls {
        float throttle = 0.0f, strafe = 0.0f, pitch = 0.0f, steer = 0.0f;
    };
    // Controls for the wanted world velocity (x and z) and facing; dest is the goal.
    static Controls CalcControls(const Body& body, const KedoVector3& velocity, const KedoVector3& face,
                                 const KedoVector3& dest);
    // The horizontal velocity of the given speed towards dest; none within arrival of it.
    static KedoVector3 VelocityToDest(const KedoVector3& position, const KedoVector3& dest, float speed,
                                      float arrival);
};
