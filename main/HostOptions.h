// The host's own command-line options ("--disc DIR" and the rest), taken out before the game sees
// its command line.
#pragma once

#include <string>
#include <vector>

namespace host::main {

struct Screenshot {
    int frame = 0;
    std::string file;
};

struct HostOptions {
    std::string disc = "build/disc";
    std::string cardDir; // empty: the memory-card stand-in's default
    std::string userDir; // filled with DefaultUserDir when not given
    bool headless = false;
    bool noGpu = false;
    int drawBeforeShots = -1; // -1: every frame drawn; N: only the screenshots' and the N before each
    bool virtualTime = false; // headless time in a window too
    int frames = -1;          // -1: run until the player quits
    std::vector<Screenshot> screenshots;
    std::string audioOut;
    std::string journalRecord;
    std::string journalPlay;
    bool checksums = false;
    int traceObjects = 0; // 0: off; N: the live objects after every N-th turn
    bool traceEvents = false;
    bool traceShell = false;
    std::string padScript;
    std::string drive;       // a drive file: actions standing in for the player and the fight
    bool auditNames = false; // list the names scripts asked for that the world never had
    std::string cardFault;   // a memory-card write to cut short (see ParseCardFault)
    bool help = false;
};

// The host options, one a line, as --help prints them.
extern const char* const kHostOptionsHelp;

// Takes every "--" option out of argv and leaves argv[0] and the game's own command line (options
// starting with "/", "-" or "+", and a mission name) in their order; argc shrinks to match and
// argv[argc] becomes null. False with a message in error for an unknown option, a missing or
// malformed value, or options that cannot go together; argv is then unspecified.
bool ParseHostOptions(int& argc, char** argv, HostOptions& options, std::string& error);

// A memory-card write cut short on purpose: "kill-during-write:K:N" (the K-th card-file write of
// the run stops after N bytes reached its new host file and the process kills itself before the
// rename) or "torn-write:K:N" (the K-th write goes in place, its first N bytes over the file's
// start, and the card is then pulled). K counts from 1.
struct CardFault {
    bool kill = false;
    int write = 0;
    int bytes = 0;
};
// False with a message (without the spec) for anything else.
bool ParseCardFault(const std::string& spec, CardFault& fault, std::string& message);

// $XDG_DATA_HOME/kedo when that is an absolute path, else $HOME/.local/share/kedo, else
// .local/share/kedo under the working folder.
std::string DefaultUserDir(const char* xdgDataHome, const char* home);

} // namespace host::main
