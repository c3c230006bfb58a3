/*
 * Runs the front end's view through its life, from building the background and screens to freeing
 * them. ShellState calls Init, PostInit and Enter, then Process for each frame, then Exit and
 * Done. The screen stack and the pads are kept by JoystickInterface and the 3D background by
 * ShellBGManager; this code fixes the order in which they update and draw. The world, its video
 * and camera, and the sound engine may each be absent, and the steps that need them are then
 * skipped.
 */
#include "game/shell/ViewShell.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoJournal.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/app/GameWorlds.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/shell/IFObject.h"
#include "game/shell/JoystickInterface.h"
#include "game/shell/ShellBGManager.h"
#include "game/shell/ShellState.h"
#include "game/shell/screens/ShellScreens.h"
#include "platform/input/Input.h"
#include "platform/sound/MusicController.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"
#include "platform/sound/SoundEngine.h"

SoundController* ViewShell::ambSndControllerL = nullptr;
SoundController* ViewShell::ambSndControllerR = nullptr;
JIFScreen* ViewShell::sFirstScreen = &IFS_Legal;

namespace {

// The screens the shell view builds, in order; those up to and including the jukebox each step
// the loading bar.
JIFScreen* const kScreens[] = {
    &IFS_Profile,  &IFS_Main,         &IFS_Multi,         &IFS_Mission, &IFS_Options, &IFS_GameOpt,
    &IFS_SoundOpt, &IFS_Bonus,        &IFS_Stats,         &IFS_Credits, &IFS_MPLobby, &IFS_Jukebox,
    &IFS_Load,     &IFS_CutsceneMenu, &IFS_BonusItemMenu, &IFS_Codes,   &IFS_Sketch,  &IFS_UnitViewer};
// Counts the entries up to IFS_Jukebox, so it must change when a screen is added before that one.
// With the two steps before the loop, Init makes 14 loading steps.
constexpr int kLoadBarScreens = 12;

// Also holds the start, legal and auto-save screens, which PostInit builds only on some paths, so
// their Done must cope with no Init before it. IFS_Load is left out because ViewShell::Done ends
// it first.
JIFScreen* const kDoneOrder[] = {&IFS_Start,      &IFS_Profile, &IFS_Main,         &IFS_Multi,
                                 &IFS_Mission,    &IFS_Options, &IFS_GameOpt,      &IFS_SoundOpt,
                                 &IFS_Bonus,      &IFS_Stats,   &IFS_Credits,      &IFS_MPLobby,
                                 &IFS_UnitViewer, &IFS_Jukebox, &IFS_CutsceneMenu, &IFS_BonusItemMenu,
                                 &IFS_Codes,      &IFS_Sketch,  &IFS_Legal,        &IFS_AutoSaveWarn};

void LoadStep() {
    ShellState::LoadStep();
}

KedoVideo* Video() {
    return gameVisWorld ? gameVisWorld->GetVideo() : nullptr;
}

KedoCamera* Camera() {
    return gameVisWorld ? gameVisWorld->GetCamera() : nullptr;
}

// A looping ambience sound, unpositioned, at the stereo position; null when it cannot play.
SoundController* PlayLoop(Sound* sound, float stereo) {
    sound->PlayInit();
    Sample* sample = sound->GetChosenSample();
    return sample ? sample->Play2DControlled(sound, true, sound->GetVolume(), 0.0f, stereo) : nullptr;
}

// Takes the pointer by reference and nulls it, so a second call does nothing. The stop comes first
// because a loop that is only released would play on.
void ReleaseController(SoundController*& controller) {
    if (!controller) return;
    controller->Stop();
    controller->Release();
    controller = nullptr;
}

} // namespace

void ViewShell::Init() {
    ShellBGManager::Init();
    LoadStep();
    JoystickInterface::Init();
    LoadStep();
    int n = 0;
    for (JIFScreen* screen : kScreens) {
        screen->Init();
        if (++n <= kLoadBarScreens) LoadStep();
    }
}

void ViewShell::PostInit() {
    ShellBGManager::PostInit();
    // A fresh start wins over attract mode when both are set.
    if (gShellSettings.mFirstStart) {
        IFS_Start.Init();
        IFS_Legal.Init();
        IFS_AutoSaveWarn.Init();
        JoystickInterface::SetInputMask(0xFFFF);
        JoystickInterface::EnableInput(true);
        // Shown outside the stack, so no screen lies beneath it to go back to.
        JoystickInterface::NextScreen(sFirstScreen, false);
    } else if (gShellSettings.mAttractMode) {
        IFS_Start.Init();
        JoystickInterface::SetInputMask(0xFFFF);
        JoystickInterface::EnableInput(true);
        JoystickInterface::NextScreen(&IFS_Start, true);
    } else {
        const int pad = gShellSettings.mMainPad;
        // Only the main pad may steer: pad 2 gives 1 << 2 = 4. A value outside 0 to 3 falls back
        // to the first pad.
        JoystickInterface::SetInputMask(static_cast<unsigned short>(pad >= 0 && pad < 4 ? 1u << pad : 1u));
        // Stacked beneath the screen chosen below, so going back from it leads to the main menu
        // and then to the profile screen.
        JoystickInterface::NextScreen(&IFS_Profile, true);
        JoystickInterface::NextScreen(&IFS_Main, true);
        // The next screen turns input on once its entry transition has ended.
        JoystickInterface::EnableInput(false);
        StartShellAudio();
        if (MultiplayerManager::IsEnabled()) {
            ShellBGManager::TriggerTransition(CalcStrCRC("MULTI", 0), false, false, &IFS_Multi);
            JoystickInterface::NextScreen(&IFS_Multi, true);
        } else {
            ShellBGManager::TriggerTransition(CalcStrCRC("SINGLE", 0), false, false, &IFS_Mission);
            JoystickInterface::NextScreen(&IFS_Mission, true);
        }
    }
    // Cleared only here, after the choice above has read it; the toggles below are likewise reset
    // on every path.
    MultiplayerManager::Enable(false);
    gShellSettings.mInvincible = 0;
    gShellSettings.mUnlimitedAmmo = 0;
    gShellSettings.mSpare = 0;
    gShellSettings.mHiddenSong = 0;
}

void ViewShell::Enter() {
    Input::ShowCursor(false);
}

void ViewShell::Process() {
    JoystickInterface::ProcessInput();
    // The pads have been handled by now, so a button press takes effect in this same frame's
    // update and drawing.
    JoystickInterface::Update();
    ShellBGManager::Update();
    KedoVideo* video = Video();
    if (video) {
        video->ClearZBuffer();
        video->BlitFill(KedoColor(128, 128, 128, 255));
    }
    // Records 0 when there is no world, so a frame makes one record either way.
    KedoValue::Record(gameVisWorld ? gameVisWorld->CurrentCameraCrc() : 0u, KedoValue::kUnchecked);
    // Camera transitions end here and tell their screen, before the view matrix is set, so the
    // frame is drawn from the updated position.
    ShellBGManager::UpdateCameraPosition();
    KedoCamera* camera = Camera();
    IFObject::sRenderCamera = camera;
    if (camera) {
        camera->SetViewMatrix();
        camera->BeginScene();
    }
    ShellBGManager::Render();
    if (camera) {
        // Closes the background's scene and clears its depth, so that it cannot hide the screen
        // drawn next. Each round ends one scene and begins another, which leaves one open for the
        // EndScene after the screen.
        for (int i = 0; i < 2; ++i) {
            camera->EndScene();
            if (video) video->ClearZBuffer();
            camera->BeginScene();
        }
    }
    JoystickInterface::Render();
    if (camera) camera->EndScene();
    if (video) video->Blit();
    // Tested after the drawing, so the last frame is still completed; ShellState::Process then
    // returns false without choosing a mission.
    if (JoystickInterface::sDiscrete && JoystickInterface::sDiscrete[1]) ShellState::Quit();
}

void ViewShell::Exit() {
    StopShellAudio();
    JoystickInterface::ClearAllScreens();
}

void ViewShell::Done() {
    IFS_Load.Done();
    ShellBGManager::Done();
    JoystickInterface::Done();
    for (JIFScreen* screen : kDoneOrder) screen->Done();
    // No frame follows to set it anew, so the camera pointer must not outlive the shell.
    IFObject::sRenderCamera = nullptr;
    if (KedoVideo* video = Video()) {
        KedoRenderState states[] = {{17u, 1}, {}};
        video->SetRenderStates(states);
    }
}

void ViewShell::StartShellAudio() {
    SoundEngine* engine = SoundEngine::sInstance;
    if (!engine) return;
    if (MusicController* music = engine->GetMusicController()) {
        music->Play("CU2_V1_T13_02");
        music->SetLooping(true);
    }
    Sound* left = SoundEngine::GetSound("Amb_MenuSel_lp01_l", false, true);
    Sound* right = SoundEngine::GetSound("Amb_MenuSel_lp01_r", false, true);
    // Ambience needs both sides; with one missing, a pair already playing is left alone.
    if (left && right) {
        // Loops already playing would play on, unheld, under the new pair.
        ReleaseController(ambSndControllerL);
        ReleaseController(ambSndControllerR);
        // -1 is full left and 1 full right.
        ambSndControllerL = PlayLoop(left, -1.0f);
        ambSndControllerR = PlayLoop(right, 1.0f);
    }
    // Gives back the references from GetSound, whether or not the loops were started.
    if (left) left->Release();
    if (right) right->Release();
}

void ViewShell::StopShellAudio() {
    SoundEngine* engine = SoundEngine::sInstance;
    // Returns before the controllers are released, so the audio has to be stopped while the engine
    // still exists.
    if (!engine) return;
    if (MusicController* music = engine->GetMusicController()) music->Stop();
    ReleaseController(ambSndControllerL);
    ReleaseController(ambSndControllerR);
}
