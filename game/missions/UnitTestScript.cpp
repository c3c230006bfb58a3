#include "game/missions/UnitTestScript.h"

DLLBase* UnitTestBuildMission() {
    return nullptr;
}
