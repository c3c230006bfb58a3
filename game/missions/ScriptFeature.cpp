#include "game/missions/ScriptFeature.h"

#include "game/app/GameFeature.h"
#include "game/missions/DemoScript.h"

#include <cctype>
#include <cstdio>
#include <cstring>

char ScriptFeature::strName[64] = "DummyScript.dll";
int ItemManager::loaded = 0;
DLLBase* Mission = nullptr;

namespace {

struct ScriptKey {
    const char* key;
    DLLBase* (*build)();
};

// Tested in order; the first key found in the name wins.
const ScriptKey kScripts[] = {
    {"demoscript", DemoBuildMission},
};

struct Hooks {
    Hooks() {
        GameFeature::PostLoadAdd(345, ScriptFeature::PreLoadScript);
        GameFeature::SimulateAdd(346, ScriptFeature::SimulateScript);
        GameFeature::PostRunAdd(347, ScriptFeature::PostRunScript);
    }
} gHooks;

} // namespace

void SPMission::InitialSetup() {
    for (int i = 0; i < boolCount; ++i) boolList[i] = false;
    for (int i = 0; i < floatCount; ++i) floatList[i] = 99999.0f;
    for (int i = 0; i < handleCount; ++i) handleList[i] = 0;
    for (int i = 0; i < intCount; ++i) intList[i] = 0;
    Setup();
}

bool LoadScript(const char* name) {
    // Longer names than the buffer are cut: no key is that long.
    char lower[256];
    std::snprintf(lower, sizeof lower, "%s", name ? name : "");
    for (char* c = lower; *c; ++c) *c = char(std::tolower(static_cast<unsigned char>(*c)));
    delete Mission;
    Mission = nullptr;
    for (const ScriptKey& s : kScripts) {
        if (!std::strstr(lower, s.key)) continue;
        Mission = s.build();
        return Mission != nullptr;
    }
    return false;
}

bool LoadMissionScript(const char* name) {
    return LoadScript(name);
}

void InitializeScript() {
    if (Mission) Mission->InitialSetup();
}

void UpdateScript() {
    if (Mission) Mission->Execute();
}

void PostRunScript() {
    delete Mission;
    Mission = nullptr;
}

void ScriptFeature::PreLoadScript() {
    InitializeScript();
}

void ScriptFeature::SimulateScript(float) {
    UpdateScript();
}

void ScriptFeature::PostRunScript() {
    ::PostRunScript();
}
