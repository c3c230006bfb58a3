// The front-end shell: settings, mission tables and the shell loop.
// (Stand-in: the mission tables are read from their files; once no screen is shown the shell
// loop chooses the first single-player mission and leaves.)
#pragma once

#include <cstdint>

#include "game/shell/MissionDesc.h"

class FScope;

// The mission checkpoint: the player's state and up to 64 script values saved at a checkpoint,
// which survive a restart of the mission. A value slot holds an int or a float as its four bytes,
// or a bool as its first byte; slots carry no type.
struct MissionCheckpoint {
    static constexpr int kValues = 64;
    float playerHull = 0.0f;
    float playerShield = 0.0f;
    float playerAmmo[3] = {};    // primary, secondary, special
    int32_t savePoint = 0;       // 0: no checkpoint
    uint32_t statistics[5] = {}; // player 0's statistics record
    uint32_t values[kValues] = {};
    int32_t readCursor = 0;
    int32_t writeCount = 0; // 0 to 64
};
static_assert(sizeof(MissionCheckpoint) == 308);

struct ShellSettings {
    uint8_t firstStart = 1;
    uint8_t afterFirstStart = 1;
    uint16_t activePadMask = 1;
    uint16_t storedPadMask = 1;
    uint8_t multiplayer = 0;
    uint8_t attractMode = 0;
    int32_t autoRunMode = 0;
    int32_t autoRunCount = 0;
    static constexpr int kAutoRunMissionChars = 256;
    char autoRunMission[kAutoRunMissionChars] = "";
    float autoRunTimer = 0.0f;
    float autoRunThreshold = 0.0f;
    MissionCheckpoint checkpoint;
    // The pad (0 to 3) that drives the single player: it gets the rumble of hits.
    int8_t singlePlayerPad = 0;
    // Each match player's cross-hair option: the aiming overlay is drawn only while it is on.
    uint8_t playerCrossHairOption[4] = {1, 1, 1, 1};
    // The multiplayer game settings: the number of players and whether the academy mode runs.
    int32_t numPlayers = 1;
    uint8_t academy = 0;
    // The four toggles a mission start clears: the shell loop clears them whenever it starts.
    uint8_t invincible = 0;
    uint8_t unlimitedAmmo = 0;
    uint8_t spareToggle = 0;
    uint8_t hiddenSong = 0;
};
extern ShellSettings gShellSettings;
// The settings' single-player pad, as the base asks which pad is a player's.
int SinglePlayerPad();

struct PlayerProfile {
    uint8_t missionIndex = 0;
    uint8_t cameraOption = 0;
    uint8_t crossHairOption = 1;
    // How hard the game is: 1 easy, 2 normal, 4 hard.
    uint8_t difficulty = 2;
};
// Null while no profile is loaded.
extern PlayerProfile* gCurrentProfile;

void ShellSettings_Init();
void ShellSettings_PostLoad();
void ShellSettings_PostMission();

// The shell's loop: the main loop calls Init, PostInit and Enter, then Process once a frame until
// it returns false, then Exit and Done.
class ShellState {
public:
    // What the shell loop needs of the main loop's input mapping and loading bar, which live above
    // it: the loop hands them over before the shell first runs. Null entries are skipped.
    struct Hooks {
        void (*nextInputs)(float step) = nullptr;
        void (*flushInputs)() = nullptr;
        void (*enableInputs)() = nullptr;
        void (*loadStep)() = nullptr;
        // The input tables the screens' pads are read from (see JoystickInterface).
        const bool* discrete = nullptr;
        const float* analog = nullptr;
    };
    static void SetHooks(const Hooks& hooks) { sHooks = hooks; }

    static void Init();
    static void PostInit();
    static void Enter();
    // One frame: the clock, the pads, the shell view, the sound engine. False once the shell is to
    // end. While no screen is shown the shell chooses the first single-player mission and ends, or,
    // when asked to end the program after its first frame, ends with none; with no mission to choose
    // it says so and sets nothingToRun, and the program ends without running one.
    static bool Process();
    static void Exit();
    static void Done();
    static void Quit() { mQuitFlag = true; }
    // One step of the loading bar while the shell's screens are built.
    static void LoadStep();

    static bool mQuitFlag;
    static bool exitOnFirstUpdate;
    static bool nothingToRun;

private:
    static Hooks sHooks;
};

class SaveGameManager {
public:
    static void Init() {}
};
