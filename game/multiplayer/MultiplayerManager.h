// Multiplayer rules. (Stand-in: no players and no match of its own; whether a match runs, its game
// mode, round, wave, player count and teams are plain settings that tests and callers set; the
// map's spawn points and bases are recorded as the world file gives them.)
#pragma once

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

#include <vector>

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
    static void Enable(bool on) { enabled = on; }
    static int GetGameMode() { return gameMode; }
    static bool IsGladiatorRound() { return gladiatorRound; }
    // The current wave of the academy, counted from 1.
    static int GetWave() { return wave; }
    static void SetWave(int value) { wave = value; }
    // True once the match's first round has begun.
    static bool HasGameStarted() { return gameStarted; }
    static void StartGladiatorRound() { gladiatorRound = true; }
    // The players still in the match.
    static int GetNumLivePlayers() { return numLivePlayers; }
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

    // The player whose unit has that sequence number in the match, -1 for none. (Stand-in: the
    // match's players are the sequence numbers callers set in playerSeq; 0 is nobody's.)
    static int GetPlayerIDBySequenceNumber(unsigned int seq) {
        for (int i = 0; i < 4 && seq != 0; ++i)
            if (playerSeq[i] == seq) return i;
        return -1;
    }
    static inline unsigned int playerSeq[4] = {};
    // A kill made by a player, for the match's scores. (Stand-in: only counted, no scores yet.)
    static void RegisterKill(int player, int victimPlayer, const void* victim) {
        (void)player, (void)victimPlayer, (void)victim;
        ++killsRegistered;
    }
    static inline int killsRegistered = 0;

    // Where players appear: the point's orientation, its position raised by 5 and the team that may
    // spawn there (0 or less: every team).
    struct SpawnPoint {
        KedoQuaternion rotation;
        KedoVector3 position{0.0f, 0.0f, 0.0f};
        int team = 0;
    };
    // The headquarters of teams 1 to 4.
    struct Base {
        bool present = false;
        KedoQuaternion rotation;
        KedoVector3 position{0.0f, 0.0f, 0.0f};
    };
    static constexpr int kBases = 4;
    static void AddSpawnPoint(const KedoMatrix& m, int team);
    // A team outside 1 to 4 has no base: nothing is stored.
    static void SetBase(const KedoMatrix& m, int team);
    static int GetNumSpawnPoints() { return int(spawnPoints.size()); }
    static const SpawnPoint& GetSpawnPoint(int i) { return spawnPoints[size_t(i)]; }
    static const Base& GetBase(int team) { return bases[team - 1]; }
    // Forgets the map's spawn points and bases (PostRun 3698).
    static void Release();

    static inline bool enabled = false;
    static inline int gameMode = 0;
    static inline bool gladiatorRound = false;
    static inline int wave = 1;
    static inline bool gameStarted = false;
    static inline int numLivePlayers = 0;
    static inline float totalOffense[4] = {};
    static inline int numPlayers = 1;
    static inline int playerTeam[4] = {1, 2, 3, 4};

private:
    static std::vector<SpawnPoint> spawnPoints;
    static Base bases[kBases];
};
