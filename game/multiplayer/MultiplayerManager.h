// Multiplayer rules: the match's parameters and its four player records, one per pad, which the
// front end fills before the mission loads and reads again on the pause and match-end screens.
// (Stand-in: no match flow of its own yet; the match state and the gladiator flag are plain fields
// that the records' operations and tests set; the map's spawn points and bases are recorded as the
// world file gives them.)
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

#include <cstdint>
#include <type_traits>
#include <vector>

class MultiplayerManager {
public:
    static constexpr int kMaxPlayers = 4;
    static constexpr int kConfigs = 12;
    static constexpr int kConfigChars = 32;
    // Game modes (gameParam.mode).
    enum : int {
        kModeDeathmatch = 0,
        kModeConquest = 1,
        kModeKing = 2,
        kModeAcademy = 3, // waves of enemies; with gameParam.academy all players share one screen
        kModeTag = 4,
        kModeRace = 5,
        kModeForcepoint = 6,
        kModes = 7,
    };
    // Player slot states (MultiPlayerPlayerInfo::state).
    enum : int32_t {
        kStateEmpty = 0,
        kStateOut = 1, // academy: eliminated
        kStateJoined = 2,
        kStateChoosingTeam = 3,
        kStateChoosingVehicle = 4,
        kStateAlive = 5,
        kStateDead = 6,
        kStateLost = 7,
        kStateWon = 8,
    };
    // Match states (mGameState).
    enum : int32_t { kGamePlaying = 0, kGameOver = 2, kGameSuddenDeath = 3, kGameWaiting = 4 };
    // A configuration's team mask that lets every team choose it.
    static constexpr uint8_t kAnyTeam = 255;

    // The parameters of one match; each multiplayer map has its own, copied whole into gameParam
    // when the map is played.
    struct tMPGameParam {
        int8_t mode = kModeDeathmatch;
        int8_t scoreLimit = 10;   // 0 or less: none
        int8_t teamPlay = 0;      // above 0: blue against red, with team scores
        uint8_t powerupsOn = 1;   // pick-ups shown and active
        float timeLimit = 300.0f; // seconds; 0 or less: none
        uint8_t scoreLimitEditable = 1;
        uint8_t teamPlayEditable = 1;
        uint8_t powerupsEditable = 1;
        uint8_t timeLimitEditable = 1;
        char configNames[kConfigs][kConfigChars] = {}; // vehicle class labels offered on the map
        char configIcons[kConfigs][kConfigChars] = {};
        // Bit t - 1 set: team t may choose the configuration.
        uint8_t configTeams[kConfigs] = {kAnyTeam, kAnyTeam, kAnyTeam, kAnyTeam, kAnyTeam, kAnyTeam,
                                         kAnyTeam, kAnyTeam, kAnyTeam, kAnyTeam, kAnyTeam, kAnyTeam};
        uint8_t customConfigs = 0; // 1: the map's own configurations, 0: the default ones
        uint8_t academy = 0;       // mode 3 on one shared screen
    };

    // One player slot (slot i is pad i and player i's unit and view).
    struct MultiPlayerPlayerInfo {
        static constexpr int kNameChars = 16;
        int32_t state = kStateEmpty;
        float stateTimer = 0.0f;
        float repeatTimer = 0.0f;
        char16_t name[kNameChars] = {};
        int32_t config = 0; // row of the configuration tables
        int32_t score = 0;
        int32_t prevScore = 0;
        int32_t team = 0; // 1 blue, 2 red, 3 gold, 4 green
        float scoreFlash = 0.0f;
        float totalOffenseTime = 0.0f;
        float invisibleTime = 0.0f;
        float quadDamageTime = 0.0f;
        uint32_t sequence = 0; // the current unit's sequence number; 0: none
        uint32_t prevSequence = 0;
        uint8_t inGame = 0;
        uint8_t cockpitView = 0;
        uint8_t rumble = 0;
        uint8_t crossHair = 0;
        uint8_t buttonHeld = 0;
    };

    // ---- The records --------------------------------------------------------------------------
    static tMPGameParam gameParam;
    static MultiPlayerPlayerInfo players[kMaxPlayers];
    static inline int32_t playerCount = 0; // players added since the last full clear
    static inline uint8_t enabled = 0;
    static inline float scoreChangeTimer = 0.0f;

    // Vehicle configurations: the defaults, and those of the current match.
    static constexpr char DEFAULT_PLAYER_CONFIG_NAME[kConfigs][64] = {
        "YOV_tank_fighter1_multi", "YOV_walk_assault_multi", "QOR_tank_assault_multi",
        "QOR_tank_wheeled_multi", "QOR_tank_fighter_multi"};
    static constexpr char DEFAULT_PLAYER_CONFIG_ICON[kConfigs][64] = {
        "YOV_tank_fighter1_icon.tga", "YOV_walk_assault_icon.tga", "QOR_tank_assault_icon.tga",
        "QOR_tank_wheeled_icon.tga", "QOR_tank_fighter_icon.tga"};
    static inline char PLAYER_CONFIG_NAME[kConfigs][64] = {};
    static inline char PLAYER_CONFIG_ICON[kConfigs][64] = {};
    static inline uint8_t PLAYER_CONFIG_TEAM[kConfigs] = {kAnyTeam, kAnyTeam, kAnyTeam, kAnyTeam,
                                                          kAnyTeam, kAnyTeam, kAnyTeam, kAnyTeam,
                                                          kAnyTeam, kAnyTeam, kAnyTeam, kAnyTeam};
    // How many configurations name a class: they are the first rows.
    static inline int32_t mNumPlayerODFs = 0;
    // The name CRC of each player's unit.
    static inline uint32_t mUnitNames[kMaxPlayers] = {};
    // Colours by team number; 0 is white.
    static constexpr KedoColor TEAM_COLORS[5] = {
        {255, 255, 255, 255}, {0, 255, 255, 255}, {255, 0, 0, 255}, {255, 255, 0, 255}, {0, 255, 0, 255}};

    // Match state and the flags of a restart and of a gladiator round. (Stand-in: plain fields.)
    static inline int32_t mGameState = kGamePlaying;
    static inline uint8_t mResettingMission = 0;
    static inline uint8_t mGladiatorMode = 0;

    // Shows or hides player i's unit, when the simulation world has one: the unit's object lives
    // above this library, which registers this at start-up. Null: nothing is done.
    static inline void (*sSetUnitVisible)(int player, bool visible) = nullptr;

    // ---- Filling and querying the records -----------------------------------------------------
    // The start-up state: every team mask any team, multiplayer off, the records cleared and the
    // units' names set.
    static void Create();
    static void SetGameParameters(const tMPGameParam* param);
    // True while a multiplayer match is set up and running.
    static bool IsEnabled() { return enabled != 0; }
    static void Enable(bool on) { enabled = on ? 1 : 0; }
    static int GetGameMode() { return gameParam.mode; }
    // A player joined by the lobby: state joined, unit visible, team by the mode (academy: 1; no
    // team play: player + 1; team play with team -1: blue and red in turn). Other slots are ignored.
    static void AddPlayer(int player, int config, const char16_t* name, int team, bool cockpitView,
                          bool rumble, bool crossHair);
    // Resets the four records; after ResettingMission it keeps the players for a restart.
    static void ClearPlayerData();
    static void ResettingMission() { mResettingMission = 1; }
    static bool IsPlaying(int player);
    // The slots neither empty nor out.
    static int GetNumLivePlayers();
    // The number of screens of the match (see the .cpp for academy rounds).
    static int GetNumPlayers();
    // A player's team: -1 outside a match and for an index outside 0 to 3.
    static int GetPlayerTeam(int player) {
        return enabled && player >= 0 && player < kMaxPlayers ? players[player].team : -1;
    }
    // The first slot whose current or previous unit has that sequence number, -1 for none (and
    // for 0, which is no unit's).
    static int GetPlayerIDBySequenceNumber(unsigned int seq);
    // The localisation key that names a mode; "" for another value.
    static const char* GetModeNameString(int mode);
    static const char* GetDefaultConfigIconName(int config);
    // Seconds of total offense left: -1.0 outside a match and for an index outside 0 to 3.
    static float GetTotalOffense(int player) {
        return enabled && player >= 0 && player < kMaxPlayers ? players[player].totalOffenseTime : -1.0f;
    }
    static void SetTotalOffense(int player, float seconds);
    static void SetQuadDamage(int player, float seconds);
    // Adds invisible seconds and hides the player's unit.
    static void SetInvisible(int player, float seconds);

    static bool IsGameOver() { return mGameState == kGameOver; }
    static bool IsGladiatorRound() { return mGladiatorMode != 0; }
    static void StartGladiatorRound() { mGladiatorMode = 1; }

    // True while the match's rules hold the players' controls (before a round starts).
    static bool LockedControl() { return enabled && lockedControl; }
    static inline bool lockedControl = false;
    // The current wave of the academy, counted from 1.
    static int GetWave() { return wave; }
    static void SetWave(int value) { wave = value; }
    // True once the match's first round has begun.
    static bool HasGameStarted() { return gameStarted; }
    static inline int wave = 1;
    static inline bool gameStarted = false;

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

private:
    static std::vector<SpawnPoint> spawnPoints;
    static Base bases[kBases];
};

// Defined past the class: their types' member initialisers are complete only there.
inline MultiplayerManager::tMPGameParam MultiplayerManager::gameParam;
inline MultiplayerManager::MultiPlayerPlayerInfo MultiplayerManager::players[MultiplayerManager::kMaxPlayers];
static_assert(std::is_trivially_copyable_v<MultiplayerManager::tMPGameParam>);
