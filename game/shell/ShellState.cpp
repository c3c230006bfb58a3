#include "game/shell/ShellState.h"

#include "engine/config/FScope.h"
#include "game/app/GameGlobals.h"
#include "host/os/OS.h"
#include "platform/sound/SoundBuffer.h"

#include <cstdio>

ShellSettings gShellSettings;
PlayerProfile* gCurrentProfile = nullptr;
int MissionTables::spCount = 0;
int MissionTables::mpCount = 0;
MissionDescriptor MissionTables::sp[MissionTables::kMax];
MissionDescriptor MissionTables::mp[MissionTables::kMax];
bool ShellState::exitOnFirstUpdate = false;
bool ShellState::nothingToRun = false;

namespace {

// Each top-level scope is one mission button: its first argument names the mission, the second
// (optional) is its cut-scene number.
void AddMission(FScope* scope, MissionDescriptor* table, int& count) {
    if (count >= MissionTables::kMax) return;
    const char* name = scope->NextArgString();
    MissionDescriptor& d = table[count++];
    std::snprintf(d.name, sizeof d.name, "%s", name);
    d.cutscene = scope->GetArgumentCount() > 1 ? scope->NextArgInteger() : 0;
}

} // namespace

void SPMissionButtonHandler(FScope* scope) {
    AddMission(scope, MissionTables::sp, MissionTables::spCount);
}

void MPMissionButtonHandler(FScope* scope) {
    AddMission(scope, MissionTables::mp, MissionTables::mpCount);
}

void ShellSettings_Init() {}
void ShellSettings_PostLoad() {}
void ShellSettings_PostMission() {}

bool ShellState::Process() {
    // Until the front end exists, its mission screen picks the first single-player mission; with
    // exit-on-first-update it picks nothing and the program ends.
    if (!exitOnFirstUpdate && MissionTables::spCount > 0) {
        // The load screen frees every sound buffer before a game loads.
        SoundBufferManager::ForciblyDeleteAllBuffers();
        std::snprintf(loadFilename, sizeof loadFilename, "%s.wld", MissionTables::sp[0].name);
    } else if (!exitOnFirstUpdate) {
        // Without a front end there is nothing else to offer: the program ends, and says why.
        host::os::Report("shell: no mission to run: none was named and \"MissionButtons.cfg\" lists none "
                         "(the disc has no such file, or it is empty)\n");
        nothingToRun = true;
    }
    return false;
}

int SinglePlayerPad() {
    return gShellSettings.singlePlayerPad;
}
