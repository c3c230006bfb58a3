// The mission script runtime: the world file names a compiled-in script, which is set up after the
// mission loads, stepped once per lock-step turn and deleted when the mission ends.
// (Stand-in: of the script API only the music calls exist, and the only script is the demo's.)
#pragma once

class FScope;
class Sound;

// Root of every mission script.
class DLLBase {
public:
    virtual ~DLLBase() = default;
    virtual void InitialSetup() {}
    virtual bool Load() { return true; }
    virtual void Execute() {}
};

// Base of every concrete script: its state is four groups of members (bools, floats, object
// handles, integers) that the script's factory points these pairs at.
class SPMission : public DLLBase {
public:
    // Clears the state groups (floats to 99999.0), then runs the script's own Setup.
    void InitialSetup() override;
    void Execute() override = 0;
    virtual void Setup() = 0;
    virtual void RestartMission(int) {}

protected:
    bool* boolList = nullptr;
    int boolCount = 0;
    float* floatList = nullptr;
    int floatCount = 0;
    int* handleList = nullptr;
    int handleCount = 0;
    int* intList = nullptr;
    int intCount = 0;
};

// The live script; null when the mission has none.
extern DLLBase* Mission;

// Deletes the live script and builds the one the name selects (a key found anywhere in it,
// ignoring case); true when a script was built.
bool LoadScript(const char* name);
// The world file's entry; returns what LoadScript returns.
bool LoadMissionScript(const char* name);
void InitializeScript();
void UpdateScript();
// Deletes the live script.
void PostRunScript();

class ScriptFeature {
public:
    // The script name given by the world file.
    static char strName[64];
    // The mission's step sound for walkers' footfalls on terrain; null when the script sets none.
    static inline Sound* mStepTerrainSound = nullptr;
    // The mission's phase hooks (PostLoad 345, Simulate 346, PostRun 347).
    static void PreLoadScript();
    static void SimulateScript(float dt);
    static void PostRunScript();
};

class ItemManager {
public:
    static void ClearItemLists() {}
    static void ListScopeHandler(FScope*) {}
    static void LoadItem(FScope*) { ++loaded; }
    static int loaded;
};
