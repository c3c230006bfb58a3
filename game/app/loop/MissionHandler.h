// One mission from loading to leaving: a run-code machine "Mission" over the states "RUN",
// "PAUSE", "ESCAPE", "REQUEST", "SUCCESS", "FAILURE", "RESET" and "ABORT", and the console scope
// "mission".
#pragma once

#include <cstdint>

class MissionHandler {
public:
    static void Init();
    static void Enter();
    static bool Process();
    static void Exit();
    static void Done();

    static void MissionSuccess();
    static void MissionFailure();
    static void MissionReset();
    static void MissionExit();
    static void MissionPause();
    static void UpdateLastState();
    static void FillVideoModeList() {}
    static void FillSaveGameList() {}

    // Name CRC of the current state; 0 for none.
    static unsigned int CurrentState();
    static unsigned int RequestedState();
    static const char* LastState();
    static const char* LastNonPauseState();
    // "mission.fileedit" to "mission.filename": letters and digits kept, the rest "_", cut to 24,
    // then ".sav".
    static void FileEditToName(const char* edit, char* out, int size);
};

void PerMissionInit();
void PerMissionCleanup();
bool LoadGame(const char* name);
bool NoPromptLoadGame(const char* name);
bool PromptLoadGame();

class KedoCamera;

class PauseState {
public:
    static void ShowStatistics(long player) { mShowStatisticsPlayer = player; }
    static long mShowStatisticsPlayer;
    static int numProcesses;
};

class RunState {
public:
    static float GetTimeScale() { return sTimeScale; }
    static void SetTimeScale(float s) { sTimeScale = s; }
    static void RunServer();
    // The camera's heading in 256 steps of a full turn (+z is 128, -z is 0; no camera gives 0).
    static uint8_t HeadingByte(KedoCamera* camera);
    // Called after each lock-step turn with its number and checksum (the host's checksum listing).
    using TurnHook = void (*)(unsigned int turn, int checksum);
    static void SetTurnHook(TurnHook hook);
    // Called at the start of each lock-step turn, before anything of it runs, with the number of
    // the turn before it (0 before a mission's first turn).
    using BeforeTurnHook = void (*)(unsigned int turn);
    static void SetBeforeTurnHook(BeforeTurnHook hook);
    static float sTimeScale;
    static float mRunStateTimer;
};
