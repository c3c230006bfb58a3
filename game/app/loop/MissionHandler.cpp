/*
 * Runs a loaded mission as a state machine whose states supply enter, process and exit functions.
 * Init registers them once, Enter loads the mission and requests RUN, Process steps the machine
 * and returns whether the mission loop should go on, and Exit unloads what Enter loaded. Console
 * commands, mission scripts and the statistics screen do not switch state directly but make
 * requests. Two remembered state names decide where a resume or the end of a pause leads, and the
 * enter and exit functions keep them up to date.
 */
#include "game/app/loop/MissionHandler.h"

#include "engine/config/RunCodes.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoJournal.h"
#include "engine/core/KedoTime.h"
#include "game/ai/world/PathingFeature.h"
#include "game/ai/world/RegionFeature.h"
#include "game/app/EventTrace.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/app/loop/GameKeyHandler.h"
#include "game/app/loop/GameMain.h"
#include "game/app/loop/InputMap.h"
#include "game/app/loop/LoadBar.h"
#include "game/app/loop/PlayerStatistics.h"
#include "game/environment/sky/Sky.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/shell/ShellState.h"
#include "game/views/ViewManager.h"
#include "game/views/player/cinematic/Cinematic.h"
#include "game/views/player/cinematic/ViewCinematic.h"
#include "platform/disc/FastLoad.h"
#include "platform/input/Input.h"
#include "platform/loadreport/Batch.h"
#include "platform/sound/MusicController.h"
#include "platform/sound/Sound.h" // SoundEngine.h needs SoundDesc complete
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundEngine.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// A negative value means a pause without the statistics screen. At zero or above, PauseEnter puts
// that screen up and PauseExit takes it down.
long PauseState::mShowStatisticsPlayer = -1;
// Counts the steps of the current pause in which the world was running; PauseEnter sets it back to
// 0.
int PauseState::numProcesses = 0;

namespace {

// The profile the player chose; null while none is (a run started on a named mission).
PlayerProfile::tProfile* ChosenProfile() {
    // A profile index of kSlots or more stands for no choice, so callers must be ready for null.
    return PlayerProfile::GetCurProfileIndex() < PlayerProfile::kSlots ? PlayerProfile::GetCurProfile()
                                                                       : nullptr;
}

RunCodes& Codes() {
    // Built on the first call and shared by all the functions here, so the states Init registers
    // are the ones Process steps.
    static RunCodes codes("Mission");
    return codes;
}

// The value MissionHandler::Process returns. Enter sets it; the ABORT state, MissionExit and the
// mission.exit command clear it.
bool doProcess = false;
bool doClient = false;
// The state that mission.resume, and mission.escape when it closes a screen, go back to. It is
// written as RUN and PAUSE are left, so it can hold "PAUSE".
char lastState[32] = "RUN";
// Where MissionPause returns to from a pause. It never takes the name "PAUSE", otherwise a pause
// could lead back into itself.
char lastNonPauseState[32] = "RUN";
// The state whose enter ran last (the engine's machine has no current state while one leaves).
const char* activeState = nullptr;

constexpr unsigned int kPause = CalcLowerCRC("PAUSE", 0);
constexpr unsigned int kEscape = CalcLowerCRC("ESCAPE", 0);
constexpr unsigned int kRequest = CalcLowerCRC("REQUEST", 0);

// A state was entered: it is the one a pause returns to unless it is the pause itself.
void Entered(const char* name) {
    // Only the pointer is kept, so the name must outlive the state; the enter functions pass
    // string literals.
    activeState = name;
    if (CalcLowerCRC(name, 0) != kPause)
        std::snprintf(lastNonPauseState, sizeof lastNonPauseState, "%s", name);
}

bool Active() {
    // A pending request counts as well as a current state, so commands are accepted in the gap
    // between a request and its state being entered.
    return Codes().GetCurrentCrc() != 0 || Codes().GetRequestedCrc() != 0;
}

void Request(const char* name) {
    Codes().Set(name);
}

bool Running() {
    return gameVisWorld && gameVisWorld->running;
}

// The frame of the states that do not simulate.
void FrameWithoutSimulation(bool soundFirst, bool sound) {
    // The clock is updated first because the inputs are advanced by the step it yields. No call
    // here moves the simulation on, which is what freezes the game under a menu.
    KedoTime::Update();
    NextInputs(KedoTime::GetStep());
    SoundEngine* engine = sound ? SoundEngine::sInstance : nullptr;
    if (engine && soundFirst) engine->Update();
    ViewManager::Process();
    if (engine && !soundFirst) engine->Update();
}

// Quietens (or restores) sound categories while a screen covers the game.
void Quieten(std::initializer_list<const char*> categories) {
    // Names with no category are skipped. A state's exit must hand Restore the same list its enter
    // gave here, or a category stays quiet.
    for (const char* name : categories) {
        if (SoundCategory* c = SoundCategory::Find(name)) c->SetTempVolume(15, 0.0f);
    }
}
void Restore(std::initializer_list<const char*> categories) {
    for (const char* name : categories) {
        if (SoundCategory* c = SoundCategory::Find(name)) c->RestoreVolume(15);
    }
}

void ClearCheckpoint() {
    gShellSettings.mCheckpoint = MissionCheckpoint{};
}

// ---- RUN
void RunEnter() {
    Entered("RUN");
    doClient = false;
    // RunExit clears the view by the same test, so the setting must not change while RUN is
    // current, or the wrong view would be cleared.
    SimSetCurrentView(gShellSettings.enabled ? VIEW_MULTIPLAYER : VIEW_FORWARD);
    // The camera mode of the profile applies to the first player's camera, and only outside
    // multiplayer.
    if (!gShellSettings.enabled && ChosenProfile())
        GameCamera::Instance(0)->firstPerson = ChosenProfile()->gameOpt.cameraMode != 0;
    RunState::mRunStateTimer = 0.0f;
    gShellSettings.mAutoPlayTimer = 0.0f;
}
void RunProcess() {
    if (Running()) RunState::RunServer();
}
void RunExit() {
    Input::ClearForce();
    // Runs while activeState still says "RUN", so both remembered names become "RUN" before the
    // next state enters.
    MissionHandler::UpdateLastState();
    SimClearCurrentView(gShellSettings.enabled ? VIEW_MULTIPLAYER : VIEW_FORWARD);
}

// Takes the statistics screen's event (the read clears it). Restarting (from the mission's start,
// not the checkpoint) and quitting to the front end mean the same in the pause, success and failure
// states and are carried out here, `beforeQuit` first; the event is returned for the state to act
// on a continue.
long TakeStatisticsEvent(void (*beforeQuit)() = nullptr) {
    // The event is returned even after a restart or quit has been handled here, so callers must
    // test for kContinue and not merely for a nonzero value.
    const long event = ViewStatistics::GetEvent();
    if (event == ViewStatistics::kRestart) {
        // The checkpoint has to go before the reset is requested, since a reset by itself keeps it
        // and the mission would resume from there.
        ClearCheckpoint();
        MissionHandler::MissionReset();
    } else if (event == ViewStatistics::kQuit) {
        if (beforeQuit) beforeQuit();
        ViewStatistics::StartNextMission("", 0);
    }
    return event;
}

// ---- PAUSE
void PauseEnter() {
    Entered("PAUSE");
    PauseState::numProcesses = 0;
    KedoTime::Pause();
    if (PauseState::mShowStatisticsPlayer >= 0) {
        ViewStatistics::SetState(0);
        // Tested while the cut-scene is still the current view, before the statistics view is set
        // over it.
        if (ViewManager::GetCurrentView() == VIEW_CINEMATIC && ViewCinematic::GetCinematic())
            ViewCinematic::GetCinematic()->paused = true;
        SimSetCurrentView(VIEW_STATISTICS);
    }
    Quieten({"music", "vo", "effects"});
    gShellSettings.mAutoPlayTimer = 0.0f;
}
void PauseProcess() {
    if (!Running()) return;
    // In this mode the quit event is set before the frame and taken at the end of the same step,
    // so the pause ends without any input.
    if (gShellSettings.mAttractMode == 1) ViewStatistics::SetEvent(ViewStatistics::kQuit);
    ++PauseState::numProcesses;
    FrameWithoutSimulation(true, true);
    // Automatic play quits once the summed steps exceed one second: with steps of 0.25 s the
    // fourth reaches exactly 1.0 and the fifth quits. Mode 2 quits in the first step.
    if (gShellSettings.mAutoPlayMode > 0) {
        gShellSettings.mAutoPlayTimer += KedoTime::GetStep();
        if (gShellSettings.mAutoPlayTimer > 1.0f || gShellSettings.mAutoPlayMode == 2) {
            gShellSettings.mAutoPlayTimer = 0.0f;
            ViewStatistics::SetEvent(ViewStatistics::kQuit);
            ++gShellSettings.mAutoPlayCount;
        }
    }
    // PAUSE is the current state here, so MissionPause acts as the way out and requests the last
    // state that was not a pause.
    if (TakeStatisticsEvent() == ViewStatistics::kContinue) MissionHandler::MissionPause();
}
void PauseExit() {
    // lastState becomes "PAUSE" while lastNonPauseState is left alone, so an escape screen opened
    // from a pause closes back into the pause.
    MissionHandler::UpdateLastState();
    FlushInputs();
    KedoTime::Resume();
    // Tested again on the way out, so its sign must not change during the pause. The statistics
    // view is cleared first, which lets a cut-scene beneath it become current and be set going
    // again.
    if (PauseState::mShowStatisticsPlayer >= 0) {
        SimClearCurrentView(VIEW_STATISTICS);
        if (ViewManager::GetCurrentView() == VIEW_CINEMATIC && ViewCinematic::GetCinematic())
            ViewCinematic::GetCinematic()->paused = false;
    }
    Restore({"music", "vo", "effects"});
}

// ---- ESCAPE and REQUEST
void EscapeEnter() {
    Entered("ESCAPE");
    KedoTime::Pause();
    SimSetCurrentView(VIEW_ESCAPE);
}
// Also serves as the process function of REQUEST. Sound is not updated here.
void EscapeProcess() {
    if (Running()) FrameWithoutSimulation(false, false);
}
// Does not call UpdateLastState, so lastState still names what came before: RUN, then ESCAPE, then
// mission.escape leads to RUN again.
void EscapeExit() {
    SimClearCurrentView(VIEW_ESCAPE);
    FlushInputs();
    KedoTime::Resume();
}
void RequestEnter() {
    Entered("REQUEST");
    KedoTime::Pause();
    SimSetCurrentView(VIEW_OVERLAY);
}
void RequestExit() {
    Input::ShowCursor(false);
    SimClearCurrentView(VIEW_OVERLAY);
    FlushInputs();
    KedoTime::Resume();
}

// ---- SUCCESS and FAILURE
void SuccessEnter() {
    Entered("SUCCESS");
    EventTrace::Write("mission", "SUCCESS");
    // The statistics screen is given 0 for a pause, 1 for a won mission and 2 for a lost one.
    ViewStatistics::SetState(1);
    SimSetCurrentView(VIEW_STATISTICS);
    Quieten({"vo", "effects"});
}
void SuccessProcess() {
    if (!Running()) return;
    // The sound engine is left alone while a movie is displayed.
    FrameWithoutSimulation(false, !gDisplayingMovie);
    // Quitting after a won mission still counts it as done.
    const auto advance = [] {
        // The index stops at the last mission: with 10 missions, 8 becomes 9 and 9 stays. Without
        // a profile nothing is recorded.
        PlayerProfile::tProfile* profile = ChosenProfile();
        if (profile && profile->curMission + 1 < gSPNumMissions) profile->curMission += 1;
    };
    // Restart and quit have been dealt with by now, and the lambda runs only on a quit, so one
    // event cannot advance the profile twice.
    if (TakeStatisticsEvent(advance) != ViewStatistics::kContinue) return;
    PlayerProfile::tProfile* profile = ChosenProfile();
    if (profile && profile->curMission + 1 < gSPNumMissions) {
        profile->curMission += 1;
        const SPMissionDesc& next = gSPMissionDesc[profile->curMission];
        char name[80];
        std::snprintf(name, sizeof name, "%s.wld", next.name);
        // The checkpoint belongs to the mission just won and must not carry over into the next
        // one.
        ClearCheckpoint();
        ViewStatistics::StartNextMission(name, next.cutscene);
    } else if (profile) {
        // The last mission was won: there is no world to name, so the name is empty, and
        // curMission stays where it is.
        ViewStatistics::StartNextMission("", 7);
    } else {
        ViewStatistics::StartNextMission("", 0);
    }
}
void SuccessExit() {
    FlushInputs();
    SimClearCurrentView(VIEW_STATISTICS);
    // Cleared on leaving, or the next SUCCESS would start with its sound updates held back.
    gDisplayingMovie = false;
    Restore({"vo", "effects"});
}
void FailureEnter() {
    Entered("FAILURE");
    EventTrace::Write("mission", "FAILURE");
    ViewStatistics::SetState(2);
    SimSetCurrentView(VIEW_STATISTICS);
    Quieten({"vo", "effects"});
}
void FailureProcess() {
    if (!Running()) return;
    FrameWithoutSimulation(false, true);
    // Continuing after a lost mission retries it from the checkpoint.
    if (TakeStatisticsEvent() == ViewStatistics::kContinue) MissionHandler::MissionReset();
}
void FailureExit() {
    FlushInputs();
    SimClearCurrentView(VIEW_STATISTICS);
    Restore({"vo", "effects"});
}

// ---- RESET and ABORT
void ResetEnter() {
    Entered("RESET");
    EventTrace::Write("mission", "RESET");
    KedoTime::Pause();
    // The name is copied out first, so StartNextMission is not handed a pointer into loadFilename
    // itself.
    char name[sizeof loadFilename];
    std::memcpy(name, loadFilename, sizeof name);
    ViewStatistics::StartNextMission(name, 0);
}
void ResetExit() {
    FlushInputs();
    KedoTime::Resume();
}
void AbortEnter() {
    Entered("ABORT");
}
void AbortProcess() {
    // Process reads the flag after the machine's step, so the loop is told to stop in the same
    // call.
    doProcess = false;
}

void SetText(const char* path, const char* value) {
    // An unknown path or an item that is not a string is ignored.
    if (auto* item = static_cast<VarSys::VarItemString*>(VarSys::FindVarItem(path))) {
        if (item->GetType() == VarSys::kString) item->SetString(value);
    }
}

// Exit and the two text variables work with no mission active; the remaining commands are dropped
// in that case.
void Command(unsigned int crc) {
    static const unsigned int kFilename = CalcLowerCRC("mission.filename", 0);
    static const unsigned int kFileedit = CalcLowerCRC("mission.fileedit", 0);
    if (crc == CalcLowerCRC("mission.exit", 0)) {
        CloseRecording();
        quitFlag = 1;
        if (Active()) doProcess = false;
        return;
    }
    if (crc == kFilename || crc == kFileedit) {
        static bool inside = false;
        if (inside) return; // setting the other text triggers this handler again
        inside = true;
        auto* item = static_cast<VarSys::VarItemString*>(
            VarSys::FindVarItem(crc == kFilename ? "mission.filename" : "mission.fileedit"));
        if (item && item->GetType() == VarSys::kString) {
            // Holds 63 characters and the terminator; a longer name is cut. Setting
            // mission.filename to "alpha" makes mission.fileedit "saved\alpha".
            char text[64];
            if (crc == kFilename) {
                std::snprintf(text, sizeof text, "saved\\%s", static_cast<const char*>(item->GetString()));
                SetText("mission.fileedit", text);
            } else {
                MissionHandler::FileEditToName(static_cast<const char*>(item->GetString()), text,
                                               sizeof text);
                SetText("mission.filename", text);
            }
        }
        inside = false;
        return;
    }
    if (!Active()) return;
    if (crc == CalcLowerCRC("mission.run", 0)) {
        Request("RUN");
    } else if (crc == CalcLowerCRC("mission.pause", 0)) {
        PauseState::ShowStatistics(0);
        MissionHandler::MissionPause();
    } else if (crc == CalcLowerCRC("mission.resume", 0)) {
        // Inputs are enabled again here as well, since the state returned to may not do it.
        Request(lastState);
        EnableInputs();
    } else if (crc == CalcLowerCRC("mission.escape", 0)) {
        // Works as a toggle: it closes either ESCAPE or REQUEST, and opens ESCAPE from any other
        // state.
        unsigned int cur = Codes().GetCurrentCrc();
        if (cur != kEscape && cur != kRequest)
            Request("ESCAPE");
        else
            Request(lastState);
    } else if (crc == CalcLowerCRC("mission.abort", 0)) {
        Request("ABORT");
    } else if (crc == CalcLowerCRC("mission.reset", 0)) {
        // Multiplayer is told before the reset is requested, in the same order as in MissionReset.
        MultiplayerManager::ResettingMission();
        Request("RESET");
    } else if (crc == CalcLowerCRC("mission.victory", 0)) {
        Request("SUCCESS");
    } else if (crc == CalcLowerCRC("mission.failure", 0)) {
        Request("FAILURE");
    }
}

} // namespace

void MissionHandler::Init() {
    // The AI grid of each mission is read after it loads; the planner is emptied after it. Region
    // lists step with the simulation; regions end with the mission.
    PathingFeature::Register();
    RegionFeature::Register();
    // Mission scripts end the mission through these.
    MissionUtility::sRequestSuccess = MissionHandler::MissionSuccess;
    MissionUtility::sRequestFailure = MissionHandler::MissionFailure;
    VarSys::RegisterHandler("mission", Command, VarSys::kCallBack);
    for (const char* cmd : {"mission.run", "mission.pause", "mission.escape", "mission.resume",
                            "mission.abort", "mission.exit", "mission.reset", "mission.delete",
                            "mission.victory", "mission.failure", "mission.save", "mission.load"}) {
        VarSys::CreateCmd(cmd, 0);
    }
    VarSys::CreateString("mission.filename", "", VarSys::kCallBack);
    VarSys::CreateString("mission.fileedit", "", VarSys::kCallBack);
    RunCodes& c = Codes();
    // The functions are given in the order process, enter, exit; null stands for a step the state
    // does not have.
    c.Register("RUN", RunProcess, RunEnter, RunExit);
    c.Register("PAUSE", PauseProcess, PauseEnter, PauseExit);
    c.Register("ESCAPE", EscapeProcess, EscapeEnter, EscapeExit);
    c.Register("SUCCESS", SuccessProcess, SuccessEnter, SuccessExit);
    c.Register("FAILURE", FailureProcess, FailureEnter, FailureExit);
    c.Register("ABORT", AbortProcess, AbortEnter, nullptr);
    c.Register("REQUEST", EscapeProcess, RequestEnter, RequestExit);
    c.Register("RESET", nullptr, ResetEnter, ResetExit);
}

void MissionHandler::Enter() {
    // Loading comes before the request, so the worlds and views exist by the time RUN is entered.
    PerMissionInit();
    // False for as long as the mission runs; Exit sets it back to true.
    ClassLoader::inMission = false;
    doProcess = true;
    Request("RUN");
    if (gameSimWorld) gameSimWorld->TeamControlInitialize();
    // Both names start afresh, so a resume cannot lead to a state left over from the previous
    // mission.
    std::snprintf(lastState, sizeof lastState, "RUN");
    std::snprintf(lastNonPauseState, sizeof lastNonPauseState, "RUN");
    KedoTime::Resume();
}

bool MissionHandler::Process() {
    Codes().Process();
    return doProcess;
}

void MissionHandler::Exit() {
    KedoTime::Pause();
    if (SoundEngine::sInstance) {
        if (MusicController* music = SoundEngine::sInstance->GetMusicController()) music->Stop();
    }
    if (gameSimWorld) gameSimWorld->TeamControlCleanup();
    Codes().Clear();
    // Until another state is entered, UpdateLastState would record "<NONE>".
    activeState = nullptr;
    PerMissionCleanup();
    ClassLoader::inMission = true;
}

void MissionHandler::Done() {
    Codes().Cleanup();
    VarSys::DeleteItem("mission");
}

void MissionHandler::MissionSuccess() {
    if (Active()) Request("SUCCESS");
}
void MissionHandler::MissionFailure() {
    if (Active()) Request("FAILURE");
}
// Keeps the checkpoint; a caller that wants the mission's start must call ClearCheckpoint first.
void MissionHandler::MissionReset() {
    if (!Active()) return;
    MultiplayerManager::ResettingMission();
    Request("RESET");
}
void MissionHandler::MissionExit() {
    // Ends the loop without going through the ABORT state.
    if (Active()) doProcess = false;
}
void MissionHandler::MissionPause() {
    if (!Active()) return;
    // From ESCAPE or SUCCESS this requests PAUSE, and a second call made in the pause goes back
    // there, as Entered recorded that state.
    if (Codes().GetCurrentCrc() == kPause)
        Request(lastNonPauseState);
    else
        Request("PAUSE");
}

void MissionHandler::UpdateLastState() {
    // The state being left (the machine has none current while a state leaves).
    const char* name = activeState ? activeState : "<NONE>";
    std::snprintf(lastState, sizeof lastState, "%s", name);
    if (CalcLowerCRC(name, 0) != kPause)
        std::snprintf(lastNonPauseState, sizeof lastNonPauseState, "%s", name);
}

unsigned int MissionHandler::CurrentState() {
    // Zero when no state is current, which is what Active relies on.
    return Codes().GetCurrentCrc();
}
unsigned int MissionHandler::RequestedState() {
    return Codes().GetRequestedCrc();
}
const char* MissionHandler::LastState() {
    return lastState;
}
const char* MissionHandler::LastNonPauseState() {
    return lastNonPauseState;
}

// Turns typed text into a file name: at most 24 characters are used and anything but letters and
// digits becomes an underscore. "my game!" gives "my_game_.sav", and empty text gives ".sav".
void MissionHandler::FileEditToName(const char* edit, char* out, int size) {
    char base[25];
    int n = 0;
    for (; edit[n] && n < 24; ++n) {
        // std::isalnum is undefined for negative values, which a plain char may hold.
        unsigned char ch = static_cast<unsigned char>(edit[n]);
        base[n] = std::isalnum(ch) ? char(ch) : '_';
    }
    base[n] = '\0';
    std::snprintf(out, size_t(size), "%s.sav", base);
}

void PerMissionInit() {
    KedoTime::Init();
    LoadBar::Start("Initializing");
    // Sets a total of 5 steps. The five single advances that follow fill the bar, about 51 of 256
    // pixels each, before LoadGame is called.
    LoadBar::Advance(0, 5);
    LoadBar::Advance(1, 0);
    Input::ShowCursor(false);
    // Caching and the batch cover the whole load and are both ended below; a new early return
    // would leave them on.
    KedoFile::SetCache(true);
    Batch::Begin(loadFilename);
    GameKeyHandler::Init();
    GameFeature::PreLoadAll();
    LoadBar::Advance(1, 0);
    LoadBar::Advance(1, 0);
    LoadBar::Advance(1, 0);
    Init_Sky();
    LoadBar::Advance(1, 0);
    LoadGame(loadFilename);
    ViewManager::Init();
    SkyTerrainInitializeTerrain();
    // Drops whatever was pressed during the load before input is enabled.
    FlushInputs();
    EnableInputs();
    GameFeature::PostLoadAll();
    if (gameVisWorld) {
        KedoValue::Record(gameVisWorld->CurrentCameraCrc(), KedoValue::kUnchecked);
        // Needs both the loaded world and an initialized ViewManager, hence its place after the
        // two.
        ViewManager::SetActiveCamera(gameVisWorld->GetCurrentCamera());
    }
    // Without an initial active object each player's view follows the unit in the player's slot.
    if (gameSimWorld && !ViewManager::GetActiveObject(0)) {
        for (int player = 0; player < GameCamera::kPlayers; ++player)
            ViewManager::SetActiveObject(gameSimWorld->GetPlayer(player), player);
    }
    KedoFile::SetCache(false);
    Batch::End();
    FastLoad::Dump(loadFilename);
}

void PerMissionCleanup() {
    // The views go first, because they were given the camera and player objects of the worlds
    // flushed below.
    ViewManager::Done();
    if (gameSimWorld) gameSimWorld->Flush();
    PhysicsManager::Get()->RemoveAll();
    ClassLoader::GetLoader()->Flush();
    // Features finish after the simulation's objects are gone but while the visual world still has
    // its contents.
    GameFeature::PostRunAll();
    if (gameVisWorld) gameVisWorld->Flush();
    GameKeyHandler::Done();
    FlushInputs();
    Close_Sky();
}
