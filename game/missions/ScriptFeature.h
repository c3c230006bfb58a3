// The mission script runtime. (Stand-in: remembers the script name; no script runs.)
#pragma once

class FScope;

class ScriptFeature {
public:
    static char strName[64];
};

void LoadMissionScript(const char* name);

class ItemManager {
public:
    static void ClearItemLists() {}
    static void ListScopeHandler(FScope*) {}
    static void LoadItem(FScope*) { ++loaded; }
    static int loaded;
};
