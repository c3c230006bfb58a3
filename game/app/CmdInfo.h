// One order to a unit's or team's controller: code, target handle, path, a value and the flag word.
// The sender keeps the path alive for the call; a controller that keeps the order takes its own
// reference (CmdInfoRecord).
#pragma once

class Path;

struct CmdInfo {
    // The order codes. 11 (land and take off) has no name and only a player's controller acts on
    // it; codes above 13 name nothing.
    enum Code : int {
        kNoCommand = 0,
        kStop = 1,
        kWait = 2,
        kGoto = 3,
        kFollow = 4,
        kPatrol = 5,
        kAttackTarget = 6,
        kDefend = 7,
        kFollowLeader = 8,
        kLand = 9,
        kTakeoff = 10,
        kLandAndTakeoff = 11,
        kCargo = 12,
        kGarbage = 13,
        kCodeCount = 14,
    };
    // Flag bits of the go-to, attack, patrol and collect orders.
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
