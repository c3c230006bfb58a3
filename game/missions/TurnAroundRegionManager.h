// Turns a player's unit back when it leaves its turn-around region or enters a pitch region.
// (Stand-in: the regions are not built; nothing is turned.)
#pragma once

class GameObject;

class TurnAroundRegionManager {
public:
    // Called once per player sub-step, before the unit's dynamics.
    static void UpdateObject(GameObject*) {}
};
