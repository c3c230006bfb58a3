// Multiplayer rules. (Stand-in: no players and no match of its own; whether a match runs, its game
// mode, round, wave, player count and teams are plain settings that tests and callers set.)
#pragma once

class MultiplayerManager {
public:
    // The game mode of the academy, in which waves of enemies come one after another.
    static constexpr int kModeAcademy = 3;

    static void ClearPlayerData() {}
    static void ResettingMission() { ++resets; }
    static bool IsGameOver() { return false; }
    // True while the match's rules hold the players' controls (before a round starts).
    static bool LockedControl() { return enabled && lockedControl; }
    static inline bool lockedControl = false;
    // True while a multiplayer match is set up and running.
    static bool IsEnabled() { return enabled; }
    static int GetGameMode() { return gameMode; }
    static bool IsGladiatorRound() { return gladiatorRound; }
    // The current wave of the academy, counted from 1.
    static int GetWave() { return wave; }
    // A player's total-offense value: 0 outside a match and for an index outside 0 to 3.
    static float GetTotalOffense(int player) {
        return enabled && player >= 0 && player < 4 ? totalOffense[player] : 0.0f;
    }
    // The number of players in the match.
    static int GetNumPlayers() { return numPlayers; }
    // A player's team in the match: -1 outside a match and for an index outside 0 to 3.
    static int GetPlayerTeam(int player) {
        return enabled && player >= 0 && player < 4 ? playerTeam[player] : -1;
    }
    static int resets;

    static inline bool enabled = false;
    static inline int gameMode = 0;
    static inline bool gladiatorRound = false;
    static inline int wave = 1;
    static inline float totalOffense[4] = {};
    static inline int numPlayers = 1;
    static inline int playerTeam[4] = {1, 2, 3, 4};
};
