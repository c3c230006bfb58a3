// One order to a unit's controller: code, target handle, path, a value and the flag word. The
// sender keeps the path alive for the call; a controller that keeps the order takes its own
// reference. (Stand-in: the unit AI that carries orders out is not built yet.)
#pragma once

class Path;

struct CmdInfo {
    enum Code : int {
        kStop = 1,
        kWait = 2,
        kGoto = 3,
        kFollow = 4,
        kPatrol = 5,
        kAttackTarget = 6,
        kDefend = 7,
        kLand = 9,
        kTakeoff = 10,
        kLandAndTakeoff = 11,
        kCargo = 12,
        kGarbage = 13,
    };
    // Flag bits of the go-to, patrol and collect orders.
    enum Flag : long {
        kJoinClosest = 1,
        kTopSpeed = 2,
        kPrimaryOn = 4,
        kPrimaryOff = 8,
        kSecondaryOn = 16,
        kSecondaryOff = 32,
        kLastPoint = 64,
    };
    int command = 0;
    int target = 0; // handle, or a team number for an attack
    Path* path = nullptr;
    float value = 0.0f;
    long flags = 0; // the flag word; a landing order's parameter
};
