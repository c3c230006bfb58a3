/*
 * Chooses the mission script from a name, runs it through its life and looks after the sounds that
 * go with it. LoadScript builds the one current mission, PreLoadScript sets it up and creates the
 * sound queues, SimulateScript executes it, and PostRunScript deletes it and releases the sounds.
 * The mission is a single global pointer, and setup, update and cleanup do nothing to it while it
 * is null. Keys are looked up in a table whose build functions can be replaced at run time.
 */
#include "game/missions/ScriptFeature.h"

#include "engine/core/KedoProfiler.h"
#include "game/app/EventTrace.h"
#include "game/app/SquadCommandSounds.h"
#include "game/missions/DemoScript.h"
#include "game/missions/UnitTestScript.h"
#include "game/missions/campaign/CampaignScripts.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/multiplayer/MultiplayerScripts.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"
#include "platform/sound/SoundEngine.h"
#include "platform/sound/SoundQueue.h"

#include <cctype>
#include <cstdio>
#include <cstring>

char ScriptFeature::strName[50] = "DummyScript.dll";
SoundQueue* ScriptFeature::mSoundQueue = nullptr;
SoundQueue* ScriptFeature::mAmbientQueue = nullptr;
Sound* ScriptFeature::mAmbientStreams[2] = {};
SoundController* ScriptFeature::mAmbientControllers[2] = {};
// Owned here. LoadScript and PostRunScript delete it, so pointers to it must not be kept beyond
// either call.
DLLBase* Mission = nullptr;

namespace {

// Keys must be in lower case because the name is lowered before the search. The table isn't
// constant, since InstallFactory changes the build functions.
struct ScriptKey {
    const char* key;
    ScriptFeature::BuildFunction build;
};

// Tested in order; the first key found in the name wins. "multiplayer" stands before the numbered
// multiplayer keys, so a name holding it selects the multiplayer rules whatever else it holds.
// There are no multiplayer scripts 7, 11 and 16. The demo disc's own script comes last.
ScriptKey gScripts[] = {
    {"tervo1script", Tervo1BuildMission},       {"tervo2script", Tervo2BuildMission},
    {"tervo3script", Tervo3BuildMission},       {"quilm1script", Quilm1BuildMission},
    {"quilm2script", Quilm2BuildMission},       {"quilm3script", Quilm3BuildMission},
    {"dravik1script", Dravik1BuildMission},     {"dravik2script", Dravik2BuildMission},
    {"dravik3script", Dravik3BuildMission},     {"ulvenn1script", Ulvenn1BuildMission},
    {"ulvenn2script", Ulvenn2BuildMission},     {"ulvenn3script", Ulvenn3BuildMission},
    {"asteroid1script", Asteroid1BuildMission}, {"sarnoth1script", Sarnoth1BuildMission},
    {"sarnoth2script", Sarnoth2BuildMission},   {"sarnoth3script", Sarnoth3BuildMission},
    {"multiplayer", MultiplayerBuildMission},   {"multi1script", Multi1BuildMission},
    {"multi2script", Multi2BuildMission},       {"multi3script", Multi3BuildMission},
    {"multi4script", Multi4BuildMission},       {"multi5script", Multi5BuildMission},
    {"multi6script", Multi6BuildMission},       {"multi8script", Multi8BuildMission},
    {"multi9script", Multi9BuildMission},       {"multi10script", Multi10BuildMission},
    {"multi12script", Multi12BuildMission},     {"multi13script", Multi13BuildMission},
    {"multi14script", Multi14BuildMission},     {"multi15script", Multi15BuildMission},
    {"multi17script", Multi17BuildMission},     {"unittestscript", UnitTestBuildMission},
    {"demoscript", DemoBuildMission},
};

// Clearing the slot makes a second release harmless, so setup and cleanup can both call this
// without knowing the state.
template <class T>
void ReleaseSlot(T*& slot) {
    if (slot) slot->Release();
    slot = nullptr;
}

SoundQueue* NewQueue() {
    SoundQueue* queue = SoundEngine::CreateQueue();
    // The reference taken here is the one ReleaseSlot gives back later.
    if (queue) queue->AddRef();
    return queue;
}

} // namespace

void SPMission::InitialSetup() {
    // The defaults are written before Setup, so values the script sets there are kept.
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
    // The cast matters because passing a negative char to tolower is undefined.
    for (char* c = lower; *c; ++c) *c = char(std::tolower(static_cast<unsigned char>(*c)));
    // The old mission goes before the new one is built, so a failed load leaves no mission at all.
    delete Mission;
    Mission = nullptr;
    for (const ScriptKey& s : gScripts) {
        // A key may stand anywhere in the name, so a path or an ending does no harm:
        // "Tervo1Script.dll" finds "tervo1script".
        if (!std::strstr(lower, s.key)) continue;
        Mission = s.build ? s.build() : nullptr;
        if (Mission)
            EventTrace::Write("script", "%s", s.key);
        else
            EventTrace::Write("script", "%s failed", s.key);
        // The first match ends the search even if its build function is null or returns nothing;
        // later keys are not tried.
        return Mission != nullptr;
    }
    EventTrace::Write("script", "none");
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
    // The script's Setup runs before the queues exist.
    InitializeScript();
    // Queues left by an earlier mission are released before their slots are filled again,
    // otherwise their references would be lost.
    ReleaseSlot(mSoundQueue);
    ReleaseSlot(mAmbientQueue);
    mSoundQueue = NewQueue();
    mAmbientQueue = NewQueue();
    ReleaseSlot(mStepTerrainSound);
    SquadCommandSounds::Create();
}

void ScriptFeature::SimulateScript(float) {
    MissionUtility::TraceCinematic();
    KedoProfiler::Start("MissionScript");
    UpdateScript();
    KedoProfiler::End("MissionScript");
}

void ScriptFeature::PostRunScript() {
    ::PostRunScript();
    // The mission is already deleted here, so it can't queue anything more. The queues are emptied
    // before their references are given back.
    if (mSoundQueue) mSoundQueue->Flush();
    if (mAmbientQueue) mAmbientQueue->Flush();
    MissionUtility::ReleaseVoiceLines();
    ReleaseSlot(mSoundQueue);
    ReleaseSlot(mAmbientQueue);
    ReleaseSlot(mStepTerrainSound);
    ClearAmbientStreams();
    SquadCommandSounds::Destroy();
}

void ScriptFeature::ClearAmbientStreams() {
    for (SoundController*& playing : mAmbientControllers) {
        // Stopped before it is released, because releasing gives up only this reference and need
        // not end the sound.
        if (playing) playing->Stop();
        ReleaseSlot(playing);
    }
    for (Sound*& stream : mAmbientStreams) ReleaseSlot(stream);
}

// Returns the replaced function so that a caller can put it back later. Null is returned for an
// unknown key, and also if the entry held null. A mission already built is not affected.
ScriptFeature::BuildFunction ScriptFeature::InstallFactory(const char* key, BuildFunction build) {
    for (ScriptKey& s : gScripts) {
        if (!key || std::strcmp(s.key, key) != 0) continue;
        BuildFunction previous = s.build;
        s.build = build;
        return previous;
    }
    return nullptr;
}
