// Multiplayer rules. (Stand-in: no players, no match.)
#pragma once

class MultiplayerManager {
public:
    static void ClearPlayerData() {}
    static void ResettingMission() { ++resets; }
    static bool IsGameOver() { return false; }
    // True while a multiplayer match is set up and running.
    static bool IsEnabled() { return enabled; }
    static inline bool enabled = false;
    static int resets;
};
