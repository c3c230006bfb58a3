/*
 * Setup starts the looping theme and sets the one flag, which the constructor registers through
 * boolList; Execute has nothing to do.
 */
#include "game/missions/DemoScript.h"

#include "game/missions/utility/MissionUtility.h"

DemoScript::DemoScript() {
    boolList = &musicStarted;
    boolCount = 1;
}

void DemoScript::Setup() {
    MissionUtility::PlayMusic(kTheme, true);
    MissionUtility::SetMusicLooping(true);
    musicStarted = true;
}

void DemoScript::Execute() {}

DLLBase* DemoBuildMission() {
    return new DemoScript;
}
