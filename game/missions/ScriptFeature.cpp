#include "game/missions/ScriptFeature.h"

char ScriptFeature::strName[64] = "";
int ItemManager::loaded = 0;

void LoadMissionScript(const char*) {}
