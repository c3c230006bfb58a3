#include "game/shell/ShellState.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoTime.h"
#include "game/app/GameGlobals.h"
#include "game/shell/JoystickInterface.h"
#include "game/shell/ViewShell.h"
#include "game/views/ViewManager.h"
#include "host/os/OS.h"
#include "platform/loadreport/Batch.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundEngine.h"

#include <cstdio>

bool ShellState::mQuitFlag = false;
bool ShellState::exitOnFirstUpdate = false;
bool ShellState::nothingToRun = false;
ShellState::Hooks ShellState::sHooks;

namespace {

// The view the view manager shows while the shell runs.
constexpr int kShellView = 14;

// Until the mission screens exist, the shell's way to a mission: the first single-player mission,
// as its mission screen would pick it.
void ChooseStandInMission() {
    if (gSPNumMissions > 0) {
        // The load screen frees every sound buffer before a game loads.
        SoundBufferManager::ForciblyDeleteAllBuffers();
        std::snprintf(loadFilename, sizeof loadFilename, "%s.wld", gSPMissionDesc[0].name);
    } else {
        // Without a front end there is nothing else to offer: the program ends, and says why.
        host::os::Report("shell: no mission to run: none was named and \"MissionButtons.cfg\" lists none "
                         "(the disc has no such file, or it is empty)\n");
        ShellState::nothingToRun = true;
    }
}

} // namespace

void ShellState::LoadStep() {
    if (sHooks.loadStep) sHooks.loadStep();
}

void ShellState::Init() {
    KedoTime::Init();
    ViewManager::SetCurrentView(kShellView);
    KedoFile::SetCache(true);
    Batch::Begin("shell.wld");
    JoystickInterface::SetInputTables(sHooks.discrete, sHooks.analog);
    ViewShell::Init();
    Batch::End();
    KedoFile::SetCache(false);
    mQuitFlag = false;
}

void ShellState::PostInit() {
    KedoTime::Resume();
    ViewShell::PostInit();
}

void ShellState::Enter() {
    KedoTime::Resume();
    if (sHooks.flushInputs) sHooks.flushInputs();
    if (sHooks.enableInputs) sHooks.enableInputs();
    ViewShell::Enter();
}

bool ShellState::Process() {
    KedoTime::Update();
    if (sHooks.nextInputs) sHooks.nextInputs(KedoTime::GetStep());
    ViewShell::Process();
    if (SoundEngine::sInstance) SoundEngine::sInstance->Update();
    if (exitOnFirstUpdate) {
        mQuitFlag = true;
        quitFlag = 1;
    } else if (!mQuitFlag && !JoystickInterface::GetCurrentScreen()) {
        ChooseStandInMission();
        mQuitFlag = true;
    }
    return !mQuitFlag;
}

void ShellState::Exit() {
    ViewShell::Exit();
}

void ShellState::Done() {
    ViewManager::ClearCurrentView(kShellView);
    ViewShell::Done();
}
