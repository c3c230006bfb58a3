// Multiplayer rules. (Stand-in: no players, no match.)
#pragma once

class MultiplayerManager {
public:
    static void ClearPlayerData() {}
    static void ResettingMission() { ++resets; }
    static bool IsGameOver() { return false; }
    // True while a multiplayer match is set up and running.
    static bool IsEnabled() { return false; }
    static int resets;
};
