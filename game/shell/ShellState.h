// The front-end shell: settings, mission tables and the shell loop.
// (Stand-in: the mission tables are read from their files; once no screen is shown the shell
// loop chooses the first single-player mission and leaves.)
#pragma once

#include <cstdint>

#include "game/shell/MissionDesc.h"
#include "game/shell/PlayerProfile.h"
#include "game/shell/ShellSettings.h"

class FScope;

// The shell's loop: the main loop calls Init, PostInit and Enter, then Process once a frame until
// it returns false, then Exit and Done.
class ShellState {
public:
    // What the shell loop needs of the main loop's input mapping and loading bar, which live above
    // it: the loop hands them over before the shell first runs. Null entries are skipped.
    struct Hooks {
        void (*nextInputs)(float step) = nullptr;
        void (*flushInputs)() = nullptr;
        void (*enableInputs)() = nullptr;
        void (*loadStep)() = nullptr;
        // The input tables the screens' pads are read from (see JoystickInterface).
        const bool* discrete = nullptr;
        const float* analog = nullptr;
    };
    static void SetHooks(const Hooks& hooks) { sHooks = hooks; }

    static void Init();
    static void PostInit();
    static void Enter();
    // One frame: the clock, the pads, the shell view, the sound engine. False once the shell is to
    // end. While no screen is shown the shell chooses the first single-player mission and ends, or,
    // when asked to end the program after its first frame, ends with none; with no mission to choose
    // it says so and sets nothingToRun, and the program ends without running one.
    static bool Process();
    static void Exit();
    static void Done();
    static void Quit() { mQuitFlag = true; }
    // One step of the loading bar while the shell's screens are built.
    static void LoadStep();

    static bool mQuitFlag;
    static bool exitOnFirstUpdate;
    static bool nothingToRun;

private:
    static Hooks sHooks;
};
