/*
 * Fills the campaign and multiplayer mission tables from configuration scopes. Each handler takes
 * one scope, skips it unless it is a mission, appends a row and reads the lines inside it,
 * matching keywords by CRC. Arguments are consumed in order, so the sequence of NextArg calls is
 * the file format. The handlers only append, so ClearMissionTables has to run before the files are
 * read again, or the new rows follow the old ones. Rows that do not fit and unknown lines are
 * reported and skipped, and loading goes on.
 */
#include "game/shell/MissionDesc.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "game/shell/BonusManager.h"
#include "host/os/OS.h"

#include <cstdio>
#include <cstring>

SPMissionDesc gSPMissionDesc[kMaxSPMissions];
int gSPNumMissions = 0;
const char* const sMissionSystemNames[kMissionSystems] = {"Dravik", "Ulvenn",  "Pemmor",
                                                          "Tervo",  "Sarnoth", "Asteroid"};
MPMissionDesc::tMissionButtonDesc MPMissionDesc::Multi_sMissionButtonDesc[kMaxMissions];
int MPMissionDesc::Multi_sNumMissions = 0;

namespace {

using MM = MultiplayerManager;

constexpr const char* kSPFile = "MissionButtons.cfg";
constexpr const char* kMPFile = "MultiplayerButtons.cfg";
// Being constexpr lets keywords serve as case labels, where two keywords with the same CRC would
// fail to compile. Text from the file goes through the same function, so both sides compare alike.
constexpr unsigned int Key(const char* text) {
    return CalcLowerCRC(text, 0);
}

// The keywords that name the campaign systems, by system number.
constexpr unsigned int kSystemKeys[kMissionSystems] = {Key("drv"),   Key("Ulv"),     Key("pellisvar"),
                                                       Key("tervo"), Key("sarnoth"), Key("asteroid")};

// A table's unknown lines are reported once per keyword, however many scopes hold them.
struct UnknownKeys {
    static constexpr int kMax = 64;
    unsigned int seen[kMax];
    int count = 0;
    // Returns true the first time a CRC is seen and remembers it. Once 64 are remembered, a
    // further new keyword is no longer stored and counts as first each time.
    bool First(unsigned int crc) {
        for (int i = 0; i < count; ++i)
            if (seen[i] == crc) return false;
        if (count < kMax) seen[count++] = crc;
        return true;
    }
};
// One set for each file, so a keyword unknown to both is reported once for each.
UnknownKeys sSPUnknown;
UnknownKeys sMPUnknown;

const char* KeywordText(const FScope* scope, char (&buf)[16]) {
    // When no text is known for the CRC, the result is hex written into the caller's buffer, so it
    // is valid only as long as that buffer. "0x", eight digits and the terminator take 11 of its
    // 16 bytes.
    if (const char* text = InvertCRC(scope->GetNameCRC())) return text;
    std::snprintf(buf, sizeof buf, "0x%08X", scope->GetNameCRC());
    return buf;
}

void ReportUnknown(UnknownKeys& seen, const FScope* line, const char* file, const char* scope) {
    if (!seen.First(line->GetNameCRC())) return;
    char buf[16];
    host::os::Report("\"%s\": %s: unknown line '%s' is ignored\n", file, scope, KeywordText(line, buf));
}

// Copies a text into a field, cutting what does not fit and saying so.
template <size_t N>
void CopyName(char (&out)[N], const char* text, const char* file, const char* scope, const char* field) {
    // N counts the terminator, so a text of exactly N characters already loses its last one.
    if (std::strlen(text) >= N)
        host::os::Report("\"%s\": %s: %s \"%s\" is cut to %d characters\n", file, scope, field, text,
                         int(N - 1));
    std::snprintf(out, N, "%s", text);
}

// The game mode a `mode` line names; false for a name of none.
bool ModeOf(const char* name, MM::tMPGameParam& param) {
    // An unknown name returns false before param is touched, which lets the caller keep the mode
    // it had.
    switch (Key(name)) {
    case Key("deathmatch"):
        param.mode = MM::kModeDeathmatch;
        return true;
    case Key("conquest"):
        param.mode = MM::kModeConquest;
        return true;
    case Key("king"):
        param.mode = MM::kModeKing;
        return true;
    case Key("academy"):
        param.mode = MM::kModeAcademy;
        return true;
    case Key("tag"):
        param.mode = MM::kModeTag;
        return true;
    case Key("race"):
        param.mode = MM::kModeRace;
        return true;
    case Key("forcepoint"):
        param.mode = MM::kModeForcepoint;
        return true;
    // Shares the academy mode and is told apart by the academy flag alone.
    case Key("vaelacademy"):
        param.mode = MM::kModeAcademy;
        param.academy = 1;
        return true;
    default:
        return false;
    }
}

// Applies one `playerodf` line: the class label, its icon and, optionally, the one team (1 to 8)
// that may choose it.
void AddConfig(FScope* line, MM::tMPGameParam& param, int& configs, const char* scope) {
    // Read before the limit check so that the message can name the class left out.
    const char* label = line->NextArgString();
    if (configs >= MM::kConfigs) {
        host::os::Report("\"%s\": %s: a map offers %d vehicle configurations; playerodf \"%s\" is left out\n",
                         kMPFile, scope, MM::kConfigs, label);
        return;
    }
    // One index serves the names, icons and teams arrays, which must stay in step.
    const int c = configs++;
    CopyName(param.configNames[c], label, kMPFile, scope, "playerodf class");
    CopyName(param.configIcons[c], line->NextArgString(), kMPFile, scope, "playerodf icon");
    param.configTeams[c] = MM::kAnyTeam;
    // The count covers the label and icon, so more than two means a team was given. Teams are
    // stored as a bit: team 3 becomes 4 and team 8 becomes 128, the highest that fits the byte.
    if (line->GetArgumentCount() > 2) {
        const int team = line->NextArgInteger();
        if (team >= 1 && team <= 8)
            param.configTeams[c] = uint8_t(1u << (team - 1));
        else
            host::os::Report(
                "\"%s\": %s: playerodf \"%s\" names team %d, not 1 to 8: any team may choose it\n", kMPFile,
                scope, label, team);
    }
    param.customConfigs = 1;
}

} // namespace

void SPMissionButtonHandler(FScope* scope) {
    if (scope->GetNameCRC() != Key("mission")) return;
    const int args = scope->GetArgumentCount();
    // The name is read before the argument count is judged, so the rejection message can show it.
    const char* name = args >= 1 ? scope->NextArgString() : "";
    char where[64];
    // At most 32 characters of the name are shown, which keeps the text within 44 bytes including
    // the terminator.
    std::snprintf(where, sizeof where, "Mission(\"%.32s\")", name);
    if (args != 2) {
        host::os::Report("\"%s\": %s: a mission needs a name and a system; it is left out\n", kSPFile, where);
        return;
    }
    const char* system = scope->NextArgString();
    if (gSPNumMissions >= kMaxCampaignMissions) {
        host::os::Report("\"%s\": %s: profiles keep %d campaign missions; this one is left out\n", kSPFile,
                         where, kMaxCampaignMissions);
        return;
    }
    SPMissionDesc& row = gSPMissionDesc[gSPNumMissions];
    CopyName(row.name, name, kSPFile, where, "name");
    // A system word that matches no key leaves this at 0, the first system.
    row.system = 0;
    for (int i = 0; i < kMissionSystems; ++i)
        if (Key(system) == kSystemKeys[i]) row.system = uint8_t(i);
    row.cutscene = 0;
    row.reserved = 0;
    while (FScope* line = scope->NextFunction()) {
        if (line->GetNameCRC() == Key("cutscene"))
            row.cutscene = uint8_t(line->NextArgInteger());
        else
            ReportUnknown(sSPUnknown, line, kSPFile, where);
    }
    // Raised only after the row is filled; the early returns above leave the count alone, so the
    // next mission takes the same row.
    ++gSPNumMissions;
}

void MPMissionButtonHandler(FScope* scope) {
    if (scope->GetNameCRC() != Key("mission")) return;
    const int r = MPMissionDesc::Multi_sNumMissions;
    char where[32];
    // Messages number the maps from 1, while the table index starts at 0.
    std::snprintf(where, sizeof where, "Mission %d", r + 1);
    if (r >= MPMissionDesc::kMaxMissions) {
        host::os::Report("\"%s\": %s: the table holds %d maps; this one is left out\n", kMPFile, where,
                         MPMissionDesc::kMaxMissions);
        return;
    }
    MPMissionDesc::tMissionButtonDesc& row = MPMissionDesc::Multi_sMissionButtonDesc[r];
    // Stands unless a bonus line replaces it. The four text fields are not reset here; a map
    // without a title line has a blank one because ClearMissionTables zeroed the row.
    row.bonus = BonusManager::kNeverByCount;
    row.gameParam = MM::tMPGameParam{};
    // Starts again for each map, so the configuration limit applies per map.
    int configs = 0;
    while (FScope* line = scope->NextFunction()) {
        switch (line->GetNameCRC()) {
        case Key("title"):
            CopyName(row.title, line->NextArgString(), kMPFile, where, "title");
            break;
        case Key("text2"):
            CopyName(row.text2, line->NextArgString(), kMPFile, where, "text2");
            break;
        case Key("missionfile"):
            CopyName(row.missionFile, line->NextArgString(), kMPFile, where, "missionfile");
            break;
        case Key("text3"):
            CopyName(row.text3, line->NextArgString(), kMPFile, where, "text3");
            break;
        case Key("bonus"): {
            // The bonus number comes first and the count second. The number is kept in the row,
            // while the count goes only to BonusManager.
            row.bonus = uint8_t(line->NextArgInteger());
            const int count = line->NextArgInteger();
            BonusManager::RegisterBonus(row.bonus, uint8_t(count));
            break;
        }
        case Key("mode"): {
            const char* mode = line->NextArgString();
            if (!ModeOf(mode, row.gameParam))
                host::os::Report("\"%s\": %s: mode \"%s\" is no game mode; the mode is kept\n", kMPFile,
                                 where, mode);
            break;
        }
        case Key("scorelimit"):
            // The limit comes first, then a flag saying whether it may be edited; teams and
            // timelimit follow the same pattern.
            row.gameParam.scoreLimit = int8_t(line->NextArgInteger());
            row.gameParam.scoreLimitEditable = line->NextArgInteger() != 0;
            break;
        case Key("teams"):
            row.gameParam.teamPlay = int8_t(line->NextArgInteger());
            row.gameParam.teamPlayEditable = line->NextArgInteger() != 0;
            break;
        case Key("powerups"):
            // The line's presence is the whole setting: its arguments are not read, and powerups
            // are switched on and locked against editing.
            row.gameParam.powerupsOn = 1;
            row.gameParam.powerupsEditable = 0;
            break;
        case Key("timelimit"):
            // The file's value is multiplied by 60, so 10 is stored as 600.
            row.gameParam.timeLimit = line->NextArgFloat() * 60.0f;
            row.gameParam.timeLimitEditable = line->NextArgInteger() != 0;
            break;
        case Key("playerodf"):
            AddConfig(line, row.gameParam, configs, where);
            break;
        default:
            ReportUnknown(sMPUnknown, line, kMPFile, where);
            break;
        }
    }
    ++MPMissionDesc::Multi_sNumMissions;
}

void ClearMissionTables() {
    std::memset(gSPMissionDesc, 0, sizeof gSPMissionDesc);
    gSPNumMissions = 0;
    // The rows are cleared field by field so that gameParam is rebuilt from its type's own
    // defaults instead of being overwritten with zero bytes.
    for (MPMissionDesc::tMissionButtonDesc& row : MPMissionDesc::Multi_sMissionButtonDesc) {
        std::memset(row.title, 0, sizeof row.title);
        std::memset(row.text2, 0, sizeof row.text2);
        std::memset(row.missionFile, 0, sizeof row.missionFile);
        std::memset(row.text3, 0, sizeof row.text3);
        row.bonus = 0;
        row.gameParam = MM::tMPGameParam{};
    }
    MPMissionDesc::Multi_sNumMissions = 0;
    // Forgetting the reported keywords lets the next load report them again.
    sSPUnknown = UnknownKeys{};
    sMPUnknown = UnknownKeys{};
}
