// Runs a drive file's rules against the game: `at` rules by load and turn, `on` and `every` rules by
// the output lines they match, each action at the start of a turn before the script's step. Every
// action applied prints "drive <turn> <action>", every target that names nothing
// "drive <turn> none <target>".
#pragma once

#include "main/DriveScript.h"

#include <cstdio>

namespace host::main {

class DriveRunner {
public:
    // Takes the rules and hooks into the turns and the mission loads. The drive's lines go to out;
    // the rules see the lines the caller hands to OnLine, which should be every line of the output
    // the drive's own go to (a line tap over it, main/LineTap.h). Pad actions go through pads (null:
    // pad actions print and do nothing); quit is called for a quit action (it should end the run
    // after the present turn).
    static void Start(const DriveScript& script, std::FILE* out, PadScript* pads, void (*quit)());
    static void Stop();
    static bool IsOn() { return sOn; }

    // An output line (no newline) that `on` and `every` rules may match; it must not write to out.
    static void OnLine(const char* line);
    // The start of a turn: the actions due run, in file order.
    static void BeforeTurn(unsigned int turn);
    // A frame with no turn in it (the mission has ended, the outcome shows): what is due runs, so
    // a quit after the outcome does not wait for a turn that never comes.
    static void AfterEnd();
    // A load of the mission began.
    static void OnLoad();

private:
    static bool sOn;
};

} // namespace host::main
