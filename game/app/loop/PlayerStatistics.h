// Per-player mission time, shots and kills, and the statistics view the mission states show while
// paused and after success or failure.
#pragma once

#include <cstdint>

class KedoObject;

struct PlayerStatisticsData {
    float time;
    int shots;
    int spare;
    int kills;
    int structureKills;
};

class PlayerStatistics {
public:
    static void Clear();
    static void UpdateTime(float dt);
    static void RegisterShot(int player);
    // The killer's player is the object's own player index; a shot's kill reaches here as its
    // shooter's.
    static void RegisterKill(const KedoObject* killer, const KedoObject* victim);
    static void DisableKillCount() { sDisableKillCount = true; }
    static float GetTime(int player);
    static int GetShotCount(int player);
    static int GetKillCount(int player);
    static void SetKillCount(int player, int count);
    static const PlayerStatisticsData* GetPlayerStatistics(int player);
    static void SetPlayerStatistics(int player, const PlayerStatisticsData* data);
    // A record as the five words the mission scripts' checkpoints keep, field by field, and back;
    // reading a player outside 0 to 3 gives false.
    static constexpr int kWords = 5;
    static bool GetWords(int player, uint32_t (&out)[kWords]);
    static void SetWords(int player, const uint32_t (&in)[kWords]);

private:
    static PlayerStatisticsData mData[4];
    static bool sDisableKillCount;
};

class ViewStatistics {
public:
    // The player's choices on the statistics screen, as events.
    enum Event : long { kContinue = 0, kRestart = 2, kQuit = 3 };

    static void SetState(int state) { mState = state; }
    static int GetState() { return mState; }
    static void SetEvent(long e) { mEvent = e; }
    // The pending event, cleared by the read; -1 when none.
    static long GetEvent();
    // Hands the next mission to the load screen (empty: back to the front end); a movie number
    // other than 0 plays that cut-scene first.
    static void StartNextMission(const char* name, int movie);
    static int GetLastMovie() { return lastMovie; }

private:
    static int mState;
    static long mEvent;
    static int lastMovie;
};

extern bool gDisplayingMovie;
