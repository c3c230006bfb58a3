// One order to a unit's controller. (Stand-in: the fields the player's controller reads.)
#pragma once

class Path;

struct CmdInfo {
    enum Code : int { kFollow = 4, kAttackTarget = 6, kDefend = 7, kLand = 9, kTakeoff = 10, kCargo = 12 };

    int command = 0;
    int target = 0; // handle
    Path* path = nullptr;
    float value = 0.0f;
    long time = 0;
};
