// The screen manager: the current screen and a stack of the screens the player came through,
// switching between them with their Exit and Enter, updating and drawing the current one each
// frame, turning the pads' presses into calls of its pad handlers, and the ten interface sounds
// every screen plays. JoystickInterface is the all-static front of the one JIFManager record.
#pragma once

#include <cstdint>

class JIFScreen;
class Sound;

// The pad button slots the manager reads, as pad 0's entries of the input tables (pad p adds
// 32 * p). Slot k of a pad is the device button k of that pad.
enum ShellButtonCode : short {
    kShellMisc = 266,
    kShellCancel = 267,
    kShellAccept = 268,
    kShellBack = 269,
    kShellL2 = 270,
    kShellR2 = 271,
    kShellR1 = 273,
    kShellStart = 277,
    kShellUp = 278,
    kShellRight = 279,
    kShellDown = 280,
    kShellLeft = 281,
    kShellFirstCode = 266,
    kShellLastCode = 297,
};

class JIFManager {
public:
    static constexpr int kStackSize = 8;
    static constexpr int kSounds = 10;
    // A direction repeats when more than this many seconds have gathered since it last fired.
    static constexpr float kRepeatSeconds = 0.2f;
    // How far the stick must lean, either way, to count as a direction.
    static constexpr float kStickThreshold = 0.4f;

    // An empty stack, no current screen, nothing held, every repeat timer at its start value; the
    // ten sounds are loaded when a sound engine exists.
    JIFManager();
    // Releases the sounds.
    ~JIFManager();
    JIFManager(const JIFManager&) = delete;
    JIFManager& operator=(const JIFManager&) = delete;

    // Push: the screen goes on the stack (a full stack refuses, with a message, and nothing
    // changes). The current screen is left and this one entered.
    void NextScreen(JIFScreen* screen, bool push);
    // Leaves the current screen and enters the one below the top of the stack, if any.
    void PrevScreen();
    // Leaves every screen of the stack, top first; none is current then.
    void ClearAllScreens();
    void Update();
    void Render();
    void ProcessInput();
    // Whether pad `pad` shows code `code` pressed this frame: an edge for buttons, a repeat for
    // directions.
    bool IsButtonPressed(short pad, short code);
    void PlayShellSound(int id, float volume);
    void PlayLaunchSound(float volume);

    JIFScreen* mStack[kStackSize] = {};
    JIFScreen* mCurScreen = nullptr;
    uint8_t mDepth = 0;
    bool mForward = true;
    float mRepeatTimer[4] = {kRepeatSeconds, kRepeatSeconds, kRepeatSeconds, kRepeatSeconds};
    uint8_t mHeld[4][32] = {};
    Sound* mSounds[kSounds] = {};
    // Whether screen changes are shell happenings to trace: a private manager's (the stick
    // console's) are not.
    bool mTraceScreens = true;

private:
    void Enter(JIFScreen* screen);
    void Play(int id, float volume, float stereo);
};

class JoystickInterface {
public:
    // Makes the record when there is none.
    static void Init();
    // Releases the sounds and the record. Every other operation does nothing without a record.
    static void Done();
    static bool Exists() { return mJIFManager != nullptr; }

    static void NextScreen(JIFScreen* screen, bool push);
    static void PrevScreen();
    static void ClearAllScreens();
    static void Update();
    static void Render();
    static void ProcessInput();
    // Writes the shell settings' stored pad mask; EnableInput(true) makes it the active one.
    static void SetInputMask(unsigned short mask);
    static void EnableInput(bool on);
    // Every edge button of every pad stays silent until it has been seen released.
    static void ForceAllButtonsDown();
    // True when the last switch was made by NextScreen, false after PrevScreen.
    static bool IsForwardTransition();
    static void PlayShellSound(int id, float volume);
    static void PlayLaunchSound(float volume);

    static JIFScreen* GetCurrentScreen();
    static int GetDepth();

    // The input tables the pads are read from: per pad 32 button slots from entry 266 + 32 * pad,
    // and eight axes from entry 8 * pad (4 the stick's x, 5 its y, up negative). Whoever owns the
    // input mapping hands them over; until then no pad reaches a screen.
    static void SetInputTables(const bool* discrete, const float* analog);
    static const bool* sDiscrete;
    static const float* sAnalog;

    static JIFManager* mJIFManager;
};
