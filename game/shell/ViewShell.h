// The shell's view: builds every shell screen when the shell starts, chooses the first one, draws
// each frame (the 3D background, then the current screen) and starts and stops the shell's music
// and ambience.
#pragma once

class JIFScreen;
class SoundController;

class ViewShell {
public:
    static void Init();
    // Chooses the first screen from the shell settings.
    static void PostInit();
    static void Enter();
    // One frame: pads to the current screen, updates, then the background and the screen drawn.
    static void Process();
    static void Exit();
    static void Done();
    // Starts the music and the two ambience loops; started again, the playing loops are stopped
    // first.
    static void StartShellAudio();
    static void StopShellAudio();

    static SoundController* ambSndControllerL;
    static SoundController* ambSndControllerR;
    // The screen shown first on a fresh start: the legal notice, or a test program's screen, which
    // the shell view then builds and frees with the others.
    static JIFScreen* sFirstScreen;
};
