// The mission script runtime: the world file names a compiled-in script, which is set up after the
// mission loads, stepped once per lock-step turn and deleted when the mission ends; the script's
// voice and ambience queues live as long as the mission.
#pragma once

class FScope;
class Sound;
class SoundController;
class SoundQueue;

// Root of every mission script.
class DLLBase {
public:
    virtual ~DLLBase() = default;
    virtual void InitialSetup() {}
    virtual bool Load() { return true; }
    virtual void Execute() {}
};

// Base of every concrete script: its state is four groups of members (bools, floats, object
// handles, integers) that the script's factory points these pairs at. Timers are members of their
// own and are not touched by the set-up.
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

// Deletes the live script and builds the one the name selects (the first key of the script table
// found anywhere in it, ignoring case); true when a script was built.
bool LoadScript(const char* name);
// The world file's entry; returns what LoadScript returns.
bool LoadMissionScript(const char* name);
void InitializeScript();
void UpdateScript();
// Deletes the live script.
void PostRunScript();

class ScriptFeature {
public:
    using BuildFunction = DLLBase* (*)();

    // The script name given by the world file.
    static char strName[50];
    // The voice queue (one line at a time) and the ambience stingers' queue: one reference each,
    // made after the script's set-up, released at the end of the mission. Null without a sound
    // engine.
    static SoundQueue* mSoundQueue;
    static SoundQueue* mAmbientQueue;
    // The left and right ambient streams and their playbacks (one reference each, or null).
    static Sound* mAmbientStreams[2];
    static SoundController* mAmbientControllers[2];
    // The footstep sound walkers use instead of the ground's, or null (one reference). Inline, so
    // that the unit kinds below the scripts read it without linking them.
    static inline Sound* mStepTerrainSound = nullptr;

    // The mission's phase hooks (PostLoad 345, Simulate 346, PostRun 347).
    static void PreLoadScript();
    static void SimulateScript(float dt);
    static void PostRunScript();
    // Stops and releases both ambient streams.
    static void ClearAmbientStreams();

    // Replaces the factory of a key of the script table (tests install their own scripts this way);
    // the previous factory, or null when the key is not in the table.
    static BuildFunction InstallFactory(const char* key, BuildFunction build);
};
