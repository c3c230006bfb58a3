// The one record the front end keeps across the alternation of shell loop and mission loop: the
// five player profiles and which is current, the pads the shell reads, the multiplayer set-up, the
// attract demo, the mission checkpoint, the memory-card bookkeeping, the default volumes, the
// automatic-play run mode and the cheat toggles. It exists once, as gShellSettings, for the whole
// run; only the profiles are ever written to the memory card.
#pragma once

#include <cstdint>

#include "game/shell/PlayerProfile.h"

class KedoCamera;

// The mission checkpoint: the player's state and up to 64 script values saved at a checkpoint,
// which survive a restart of the mission. A value slot holds an int or a float as its four bytes,
// or a bool as its first byte; slots carry no type. A block of 0 bytes means no checkpoint.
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
    static constexpr int kProfiles = PlayerProfile::kSlots;
    static constexpr uint8_t kNoProfile = PlayerProfile::kNoSlot;
    static constexpr int kAutoPlayMissionChars = 32;

    // The five profiles: the profile block of the save file (the card holds them big-endian).
    PlayerProfile::tProfile mProfiles[kProfiles] = {};
    uint8_t mCurProfile = kNoProfile;
    // Set from start-up until Start is pressed on the title screen.
    uint8_t mFirstStart = 1;
    // The single player's pad (0 to 3): the one that pressed Start on the title screen.
    int8_t mMainPad = 0;
    // Pads (bit n = pad n) whose buttons the shell screens read, and the mask restored when shell
    // input is enabled again.
    uint16_t mInputMask = 1;
    uint16_t mStoredInputMask = 1;

    // The multiplayer block: the current match's set-up. (Narrow until the match records exist:
    // the game parameters and player records hold only what is read so far.)
    struct GameParam {
        int32_t gameMode = 0;
    };
    struct PlayerInfo {
        uint8_t crossHair = 1; // the aiming overlay is drawn only while it is on
    };
    GameParam gameParam;
    PlayerInfo players[4];
    int32_t playerCount = 1;
    uint8_t enabled = 0;
    float scoreChangeTimer = 0.0f;

    // 0 none; 1 an attract-demo mission runs (or has just run); 2 the attract movie.
    uint8_t mAttractMode = 0;
    // Which of the four attract demos runs; 255 before the first.
    uint8_t mAttractDemo = 255;
    // Per pad, the profile chosen on the multiplayer lobby: 0 to 4, 5 none, 255 not playing.
    uint8_t mLobbyProfiles[4] = {};
    MissionCheckpoint mCheckpoint;
    // The serial number of the card the profiles were last loaded from or saved to.
    uint64_t mCardSerial = 0;
    // Set when the player answered a memory-card message with Continue.
    uint8_t mContinueWithoutSave = 0;
    // Default volume levels 0 to 12 of music, effects and voice.
    uint8_t mDefaultVolume[3] = {};
    // The automatic-play run mode: the mission named on the command line, the missions run so far,
    // the mode (0 off, 1 each mission ends after mAutoPlayTime, 2 each ends at once), its timer.
    char mAutoPlayMission[kAutoPlayMissionChars] = "";
    int32_t mAutoPlayCount = 0;
    int32_t mAutoPlayMode = 0;
    float mAutoPlayTimer = 0.0f;
    float mAutoPlayTime = 0.0f;
    // The toggles the shell clears whenever it starts: a cheat lasts until the next return to it.
    uint8_t mInvincible = 0;
    uint8_t mUnlimitedAmmo = 0;
    uint8_t mSpare = 0;
    uint8_t mHiddenSong = 0;
};
extern ShellSettings gShellSettings;
// The settings' main pad, as the base asks which pad is a player's.
int SinglePlayerPad();

// Start-up: the first-start flag and the default volumes (each category's volume times those of
// its ancestors, times 12, the fraction dropped).
void ShellSettings_Init();
// After a mission has loaded: the cheat toggles into "game.invincible" and "game.unlimitedammo"
// (clamped and notified); in an attract demo the demo's set-up instead.
void ShellSettings_PostLoad();
// When an attract demo ends: its render hook is removed.
void ShellSettings_PostMission();
// The attract demo's render hook: the units' orders on the run's 30th call, the pulsing prompt.
void ShellSettings_RenderCallback(KedoCamera* camera);
// What gives the attract demo's units their orders, given the demo's number (0 to 3); the game
// registers it at start-up, as the units' controllers lie above the shell. Unset: no orders.
using AttractOrdersFunction = void (*)(int demo);
void ShellSettings_SetAttractOrders(AttractOrdersFunction orders);

// The attract demo's render hook key, and the prompt it draws.
constexpr unsigned int kAttractRenderKey = 459563;
extern char16_t gShellStartText[32];
extern float gShellTimer;
