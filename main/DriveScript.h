// A drive file: timed and triggered actions standing in for the player and the fight in headless
// runs. One statement a line, fields separated by blanks, quotes around a field holding blanks:
//
//   at [R:]T ACTION              at the start of turn T (from 0) of the R-th load (from 1) of the
//                                mission, before the script's step
//   on PATTERN : [+N] ACTION     at the start of the turn after the first output line matching
//                                PATTERN, or N turns later
//   every PATTERN : [+N] ACTION  the same after each matching line
//
// A pattern's fields match a line's blank-separated fields: "*" any one, a final "..." the rest,
// others exactly. Actions:
//
//   kill TARGET... [by SOURCE]      damage TARGET AMOUNT [by SOURCE]     hull TARGET VALUE
//   protect TARGET on|off           land TARGET        takeoff TARGET    take     skip
//   move TARGET to path NAME [N] | region NAME | object TARGET | at X,Y,Z
//   pad P FIELD... (as a pad-script line)      reset [fresh]    savepoint N    quit
//
// Targets: player, player1 to player3, #SEQ, team:T, label:NAME or a bare label. Empty lines, lines
// starting with '#' and a scenario file's own statements (world, frames, option, expect, forbid)
// are skipped, so a scenario file is a drive file.
#pragma once

#include "main/PadScript.h"

#include <string>
#include <vector>

namespace host::main {

struct DriveAction {
    enum Kind {
        Kill,
        Damage,
        Hull,
        Protect,
        Move,
        Land,
        Takeoff,
        Take,
        Skip,
        Pad,
        Reset,
        ResetFresh,
        Savepoint,
        Quit
    };
    enum Place { ToPath, ToRegion, ToObject, ToPoint };

    Kind kind = Quit;
    std::string text;                 // the action as the file writes it
    std::vector<std::string> targets; // kill: one or more; the others one (none for take, skip, ...)
    std::string source;               // kill, damage: "by SOURCE", or empty
    float value = 0.0f;               // damage's amount, hull's value
    bool on = false;                  // protect
    Place place = ToPoint;            // move
    std::string where;                // move: the path, region or target object
    int point = 0;                    // move to a path: its point; savepoint: the number
    float at[3] = {};                 // move to a point
    PadScript::Step pad;              // pad: the port and the fields (frame unused)
};

struct DriveRule {
    enum Trigger { At, On, Every };

    Trigger trigger = At;
    int line = 0;
    int load = 1;  // at: the load of the mission, from 1
    int turn = 0;  // at: the turn of that load
    int delay = 0; // on, every: turns after the match's next turn
    std::vector<std::string> pattern;
    bool rest = false; // the pattern ends with "...": any further fields match
    DriveAction action;

    // Whether a printed line (without its newline) matches the pattern.
    bool Matches(const std::string& line) const;
};

class DriveScript {
public:
    // False with the 1-based line and a message; the rules are then empty.
    bool Parse(const std::string& text, int& line, std::string& message);
    // Reads and parses a host file; the error reads "drive FILE:LINE: MESSAGE", or
    // "drive FILE: MESSAGE" when the file cannot be read.
    bool Load(const std::string& path, std::string& error);
    const std::vector<DriveRule>& Rules() const { return mRules; }

    // A line's fields: blank-separated, quotes (taken off) keeping blanks inside one field. False
    // with a message for a quote left open.
    static bool SplitFields(const std::string& line, std::vector<std::string>& fields, std::string& message);

private:
    std::vector<DriveRule> mRules;
};

} // namespace host::main
