// The shell's happenings as text, one line each as they happen, for runs that compare what the
// front end did: "shell <frame> <kind> <fields>", <frame> being the 0-based pad read of the frame
// (the frame a pad script names). Off until an output is given.
#pragma once

#include <cstdio>

class ShellTrace {
public:
    // Where the lines go; null turns the trace off.
    static void SetOutput(std::FILE* out) { sOut = out; }
    static bool IsOn() { return sOut != nullptr; }
    // The current pad read, counted from 0 (0 before the first read).
    static int Frame();
    // What counts the pad reads made so far (one a frame); without it every line reads frame 0.
    static void SetReadCounter(int (*counter)()) { sReadCounter = counter; }
    // Tests: the frame to report instead of the pads' own count; negative goes back to the count.
    static void SetFrameForTests(int frame) { sFrameOverride = frame; }

    // "screen <NAME>" once a screen has become current, "screen none" when none is.
    static void Screen(const char* name);
    // "sound <id>" for each shell sound played.
    static void Sound(int id);
    // "keyboard \"<text>\" <result>" when the on-screen keyboard's result has changed; characters
    // outside printable ASCII, and quotes and backslashes, print as '?'.
    static void Keyboard(const char16_t* text, int result);
    // "card <code>" for each memory-card message shown (codes other than 0).
    static void Card(int code);
    // "card finish <op> <result>" when a memory-card operation ends (op save, load or delete;
    // result done, cancelled or reset).
    static void CardFinish(const char* op, const char* result);
    // "transition <name> fwd|rev end" when a camera transition has ended, before its screen hears.
    static void Transition(const char* name, bool reverse);

private:
    static void Write(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static std::FILE* sOut;
    static int sFrameOverride;
    static int (*sReadCounter)();
};
