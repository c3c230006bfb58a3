// The mission table handlers over arbitrary bytes: the same input read as "MissionButtons.cfg",
// "MultiplayerButtons.cfg" and "Bonus.cfg" into the campaign table, the map table and the bonus
// registry, whose rows are then read as the screens read them.
#include "engine/config/FScope.h"
#include "fuzz/FuzzDisc.h"
#include "game/shell/BonusManager.h"
#include "game/shell/MissionDesc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    if (!fuzzdisc::PutOnDisc("tables.cfg", data, size)) return 0;
    ClearMissionTables();
    std::memset(BonusManager::mBonusTable, BonusManager::kNeverByCount, sizeof BonusManager::mBonusTable);
    BonusManager::sNumBonusMats = 0;
    ProcessConfig("tables.cfg", BonusManager::BonusMatScopeHandler, false);
    ProcessConfig("tables.cfg", SPMissionButtonHandler, false);
    ProcessConfig("tables.cfg", MPMissionButtonHandler, false);
    // Every row within the counts, its texts ended within their fields.
    size_t sum = 0;
    for (int r = 0; r < gSPNumMissions; ++r)
        sum +=
            std::strlen(gSPMissionDesc[r].name) + std::strlen(sMissionSystemNames[gSPMissionDesc[r].system]);
    for (int r = 0; r < MPMissionDesc::Multi_sNumMissions; ++r) {
        const MPMissionDesc::tMissionButtonDesc& row = MPMissionDesc::Multi_sMissionButtonDesc[r];
        sum += std::strlen(row.title) + std::strlen(row.text2) + std::strlen(row.missionFile) +
               std::strlen(row.text3);
        for (int c = 0; c < MultiplayerManager::kConfigs; ++c)
            sum += std::strlen(row.gameParam.configNames[c]) + std::strlen(row.gameParam.configIcons[c]);
    }
    for (int i = 0; i < BonusManager::sNumBonusMats; ++i)
        sum += std::strlen(BonusManager::sBonusMatList[i].name);
    if (gSPNumMissions > kMaxCampaignMissions ||
        MPMissionDesc::Multi_sNumMissions > MPMissionDesc::kMaxMissions ||
        BonusManager::sNumBonusMats > BonusManager::kMaxBonusMats)
        __builtin_trap();
    return int(sum & 0);
}
