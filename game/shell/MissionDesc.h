// The tables of what can be played: the campaign missions and the multiplayer maps, each a row in
// file order of "MissionButtons.cfg" and "MultiplayerButtons.cfg". Profiles and screens refer to
// them by row number. Read once at start-up, after the bonus registry, and fixed afterwards.
#pragma once

#include "game/multiplayer/MultiplayerManager.h"

#include <cstdint>

class FScope;

// One campaign mission: the world file is the name plus ".wld".
struct SPMissionDesc {
    char name[32];
    uint8_t system;   // 0 to 5, the display names below
    uint8_t cutscene; // the intro movie "cutscene%d"; 0 none
    uint8_t reserved;
};
inline constexpr int kMaxSPMissions = 30;
// A profile keeps progress for 16 campaign missions, so the file may list no more.
inline constexpr int kMaxCampaignMissions = 16;
inline constexpr int kMissionSystems = 6;
extern SPMissionDesc gSPMissionDesc[kMaxSPMissions];
extern int gSPNumMissions;
// The systems' display names; they also name the shell sky "%s_shell.sky".
extern const char* const sMissionSystemNames[kMissionSystems];

class MPMissionDesc {
public:
    static constexpr int kMaxMissions = 30;
    struct tMissionButtonDesc {
        char title[64];
        char text2[64];
        char missionFile[32]; // the world name, with or without an extension
        char text3[32];
        uint8_t bonus; // the bonus id that unlocks the map; 255 none
        MultiplayerManager::tMPGameParam gameParam;
    };
    static tMissionButtonDesc Multi_sMissionButtonDesc[kMaxMissions];
    static int Multi_sNumMissions;
};

// Configuration handlers of the two files: each `Mission` scope fills the next row.
//   MissionButtons.cfg:      Mission("name", "system") { CutScene(n); }
//   MultiplayerButtons.cfg:  Mission() { title("..."); missionfile("..."); mode("..."); ... }
// Rows past the tables, names too long for their fields and unknown lines are reported with the
// file and the scope; the surplus is left out and long names are cut.
void SPMissionButtonHandler(FScope* scope);
void MPMissionButtonHandler(FScope* scope);
// Empties both tables, so the files can be read again.
void ClearMissionTables();
