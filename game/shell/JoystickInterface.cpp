/*
 * Runs the shell's screen flow and routes pad input to the current screen. JoystickInterface's
 * static calls mostly forward to one heap-allocated JIFManager and do nothing until Init has made
 * it. ProcessInput polls each enabled pad code by code through IsButtonPressed and calls the
 * matching screen handler, while Update advances the repeat timers which that polling tests.
 * Screen pointers are held but not deleted here, so a screen must outlive its time on the stack or
 * as the current one.
 */
#include "game/shell/JoystickInterface.h"

#include <algorithm>
#include <cstring>

#include "engine/core/KedoJournal.h"
#include "engine/core/KedoTime.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/shell/JIFScreen.h"
#include "game/shell/ShellState.h"
#include "game/shell/ShellTrace.h"
#include "host/os/OS.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

JIFManager* JoystickInterface::mJIFManager = nullptr;
const bool* JoystickInterface::sDiscrete = nullptr;
const float* JoystickInterface::sAnalog = nullptr;

namespace {

// The position in this list is the sound id that PlayShellSound takes, so reordering changes what
// callers hear; ids 8 and 9 are the two halves of the launch sound.
constexpr const char* kSoundNames[JIFManager::kSounds] = {
    "Ifc_CmdSel",     "Ifc_cycle01",          "Ifc_forward01",         "Ifc_back01",    "Ifc_InvalidCmd",
    "Ifc_typing_A01", "Inf_planets_zoomIn02", "Inf_planets_zoomOut02", "Ifc_start01_l", "Ifc_start01_r",
};

// The handler of each code, as a call on the screen; null for codes no handler reads.
using Handler = bool (JIFScreen::*)(int);
Handler HandlerOf(int code) {
    switch (code) {
    case kShellMisc:
        return &JIFScreen::Input_Misc;
    case kShellCancel:
        return &JIFScreen::Input_Cancel;
    case kShellAccept:
        return &JIFScreen::Input_Accept;
    case kShellBack:
        return &JIFScreen::Input_Back;
    case kShellL2:
        return &JIFScreen::Input_L2;
    case kShellR2:
        return &JIFScreen::Input_R2;
    case kShellR1:
        return &JIFScreen::Input_R1;
    case kShellStart:
        return &JIFScreen::Input_Start;
    case kShellUp:
        return &JIFScreen::Input_Up;
    case kShellRight:
        return &JIFScreen::Input_Right;
    case kShellDown:
        return &JIFScreen::Input_Down;
    case kShellLeft:
        return &JIFScreen::Input_Left;
    // ProcessInput still polls these codes, such as 272 or 282, so their held state is kept up
    // although no handler runs.
    default:
        return nullptr;
    }
}

bool IsDirection(int code) {
    // Relies on the four direction codes being consecutive, 278 to 281.
    return code >= kShellUp && code <= kShellLeft;
}

// Whether pad p's stick leans the code's way: its y below -0.4 for up, above 0.4 for down, its x
// above 0.4 for right, below -0.4 for left.
bool StickLeans(int pad, int code) {
    if (!JoystickInterface::sAnalog) return false;
    // Each pad owns eight floats, so pad 2's stick is read from entries 20 and 21.
    const float x = JoystickInterface::sAnalog[8 * pad + 4];
    const float y = JoystickInterface::sAnalog[8 * pad + 5];
    switch (code) {
    case kShellUp:
        return y < -JIFManager::kStickThreshold;
    case kShellRight:
        return x > JIFManager::kStickThreshold;
    case kShellDown:
        return y > JIFManager::kStickThreshold;
    // Only left remains here, because IsButtonPressed asks about the stick for direction codes
    // alone.
    default:
        return x < -JIFManager::kStickThreshold;
    }
}

} // namespace

JIFManager::JIFManager() {
    // Without a sound engine the pointers stay null, and Play then returns without a sound.
    if (!SoundEngine::sInstance) return;
    for (int i = 0; i < kSounds; ++i) mSounds[i] = SoundEngine::GetSound(kSoundNames[i], false, true);
}

JIFManager::~JIFManager() {
    for (Sound*& sound : mSounds) {
        if (sound) sound->Release();
        sound = nullptr;
    }
}

void JIFManager::Enter(JIFScreen* screen) {
    // Set before the screen's own Enter runs, so that GetCurrentScreen already names it there.
    mCurScreen = screen;
    screen->Enter();
    ShellTrace::Screen(screen->GetName());
}

void JIFManager::NextScreen(JIFScreen* screen, bool push) {
    if (!screen) return;
    if (push) {
        // The screen flows never go deeper; a push beyond would write past the stack.
        if (mDepth >= kStackSize) {
            host::os::Report("shell: the screen stack is full (%d screens); \"%s\" is not shown\n",
                             kStackSize, screen->GetName());
            return;
        }
        mStack[mDepth++] = screen;
    }
    // The old screen is left only after the full-stack check, so a refused push leaves it running.
    if (mCurScreen) mCurScreen->Exit();
    // Set before Enter so that the screen being entered can ask IsForwardTransition which way it
    // was reached.
    mForward = true;
    Enter(screen);
}

void JIFManager::PrevScreen() {
    const bool hadScreen = mCurScreen != nullptr;
    if (mCurScreen) mCurScreen->Exit();
    // The top entry is popped even when the current screen was shown without a push. With A and B
    // stacked and C shown over them, going back drops B and enters A.
    if (mDepth > 0) mStack[--mDepth] = nullptr;
    mForward = false;
    if (mDepth > 0) {
        Enter(mStack[mDepth - 1]);
    } else {
        mCurScreen = nullptr;
        if (hadScreen) ShellTrace::Screen(nullptr);
    }
}

void JIFManager::ClearAllScreens() {
    const bool hadScreen = mCurScreen != nullptr;
    // Screens below the top were left when they were covered; they are left again here, which
    // every screen's Exit bears.
    while (mDepth > 0) {
        --mDepth;
        if (mStack[mDepth]) mStack[mDepth]->Exit();
    }
    mCurScreen = nullptr;
    if (hadScreen) ShellTrace::Screen(nullptr);
}

void JIFManager::Update() {
    if (!mCurScreen) return;
    // The floor keeps the step above zero, so timers and screens advance even when the clock
    // reports no time.
    const float step = std::max(KedoTime::GetStep(), 0.0001f);
    for (float& timer : mRepeatTimer) timer += step;
    mCurScreen->Update(step);
    GameFeature::ShellUpdateAll(step);
}

void JIFManager::Render() {
    if (mCurScreen) mCurScreen->Render();
    // This runs with no screen current as well; without a visual world the recorded value is 0 and
    // the features get a null camera.
    KedoValue::Record(gameVisWorld ? gameVisWorld->CurrentCameraCrc() : 0u, KedoValue::kUnchecked);
    GameFeature::ShellRenderAll(gameVisWorld ? gameVisWorld->GetCamera() : nullptr);
}

bool JIFManager::IsButtonPressed(short pad, short code) {
    if (pad < 0 || pad > 3 || code < kShellFirstCode || code > kShellLastCode ||
        !JoystickInterface::sDiscrete)
        return false;
    // Pads are 32 entries apart, so code 269 on pad 2 is entry 333.
    const bool down = JoystickInterface::sDiscrete[code + 32 * pad];
    if (IsDirection(code)) {
        // The comparison is strict and the timers start at exactly 0.2, so a direction cannot fire
        // before Update has added a step. A direction that fires resets the timer its pad's four
        // directions share; with up and right both held, up is polled first and right has to wait.
        if (!(mRepeatTimer[pad] > kRepeatSeconds)) return false;
        if (!down && !StickLeans(pad, code)) return false;
        mRepeatTimer[pad] = 0.0f;
        return true;
    }
    // Asking changes the state: a second call in the same frame for a held button returns false,
    // so each code should be polled once per frame.
    uint8_t& held = mHeld[pad][code - kShellFirstCode];
    const bool pressed = down && held == 0;
    held = down ? 1 : 0;
    return pressed;
}

void JIFManager::ProcessInput() {
    if (!mCurScreen) return;
    const unsigned mask = gShellSettings.mInputMask;
    for (int pad = 0; pad < 4; ++pad) {
        if (!(mask & (1u << pad))) continue;
        for (int code = kShellFirstCode; code <= kShellLastCode; ++code) {
            if (!IsButtonPressed(short(pad), short(code))) continue;
            const Handler handler = HandlerOf(code);
            // A handler may have left the shell with no screen current.
            if (handler && mCurScreen && (mCurScreen->*handler)(pad)) return;
        }
        // Reached when no handler consumed a press, which includes handlers that ran and returned
        // false.
        if (mCurScreen) mCurScreen->Input_None(pad);
    }
}

void JIFManager::Play(int id, float volume, float stereo) {
    // The id is not checked here; PlayShellSound tests it first and PlayLaunchSound passes
    // constants.
    Sound* sound = mSounds[id];
    if (!sound) return;
    sound->PlayInit();
    if (Sample* sample = sound->GetChosenSample())
        sample->Play2D(sound, volume * sound->GetVolume(), 0.0f, stereo);
}

void JIFManager::PlayShellSound(int id, float volume) {
    if (id < 0 || id >= kSounds) {
        host::os::Report("shell: no shell sound %d (they are 0 to %d)\n", id, kSounds - 1);
        return;
    }
    // Traced before playing, so the line appears even when the sound was not loaded.
    ShellTrace::Sound(id);
    Play(id, volume, 0.0f);
}

void JIFManager::PlayLaunchSound(float volume) {
    ShellTrace::Sound(8);
    // The two halves go to opposite ends of the stereo range, -1 and 1.
    Play(8, volume, -1.0f);
    ShellTrace::Sound(9);
    Play(9, volume, 1.0f);
}

void JoystickInterface::Init() {
    if (!mJIFManager) mJIFManager = new JIFManager();
}

void JoystickInterface::Done() {
    delete mJIFManager;
    // Cleared so that later calls see no record and Init can make a new one.
    mJIFManager = nullptr;
}

void JoystickInterface::NextScreen(JIFScreen* screen, bool push) {
    if (mJIFManager) mJIFManager->NextScreen(screen, push);
}

void JoystickInterface::PrevScreen() {
    if (mJIFManager) mJIFManager->PrevScreen();
}

void JoystickInterface::ClearAllScreens() {
    if (mJIFManager) mJIFManager->ClearAllScreens();
}

void JoystickInterface::Update() {
    if (mJIFManager) mJIFManager->Update();
}

void JoystickInterface::Render() {
    if (mJIFManager) mJIFManager->Render();
}

void JoystickInterface::ProcessInput() {
    if (mJIFManager) mJIFManager->ProcessInput();
}

void JoystickInterface::SetInputMask(unsigned short mask) {
    // Only the stored mask changes; the pads being read stay the same until EnableInput(true)
    // copies it over.
    gShellSettings.mStoredInputMask = mask;
}

void JoystickInterface::EnableInput(bool on) {
    gShellSettings.mInputMask = on ? gShellSettings.mStoredInputMask : 0;
}

void JoystickInterface::ForceAllButtonsDown() {
    // Any nonzero value counts as held. A button still down is rewritten to 1 and stays silent,
    // and one seen up goes to 0. Directions ignore this array and go by their timer.
    if (mJIFManager) std::memset(mJIFManager->mHeld, 255, sizeof mJIFManager->mHeld);
}

bool JoystickInterface::IsForwardTransition() {
    return mJIFManager && mJIFManager->mForward;
}

void JoystickInterface::PlayShellSound(int id, float volume) {
    if (mJIFManager) mJIFManager->PlayShellSound(id, volume);
}

void JoystickInterface::PlayLaunchSound(float volume) {
    if (mJIFManager) mJIFManager->PlayLaunchSound(volume);
}

JIFScreen* JoystickInterface::GetCurrentScreen() {
    return mJIFManager ? mJIFManager->mCurScreen : nullptr;
}

int JoystickInterface::GetDepth() {
    return mJIFManager ? mJIFManager->mDepth : 0;
}

void JoystickInterface::SetInputTables(const bool* discrete, const float* analog) {
    // Only the pointers are kept, so the tables must stay alive while input is read. A null button
    // table silences the stick too, while a null axis table silences only the stick.
    sDiscrete = discrete;
    sAnalog = analog;
}
