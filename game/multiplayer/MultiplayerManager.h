// Multiplayer rules. (Stand-in: no players, no match.)
#pragma once

class MultiplayerManager {
public:
    static void ClearPlayerData() {}
    static void ResettingMission() { ++resets; }
    static bool IsGameOver() { return false; }
    static int resets;
};
