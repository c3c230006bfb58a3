// Scenario files: a run of the game (its world, frames and options), the lines its output must show
// in order and the lines it must never show. The game reads the same file as its drive file, so
// drive lines ("at", "on", "every") are skipped here. One statement a line ('#' starts a comment
// outside quotes):
//
//   world FILE                         the world's file name as the game takes it
//   frames N                           frames of the whole run
//   option ARG...                      host or game options; a field naming a file beside the
//                                      scenario is given as that file's path
//   expect PATTERN [after S] [within S]  a line after the previous expect's; S in seconds bounds
//                                      the turn difference of the two matched lines of one load
//   forbid PATTERN                     no line may match
//
// Pattern fields: "*" matches any one field, a final "..." the rest, any other field itself.
#pragma once

#include <string>
#include <vector>

namespace scenario {

struct Expect {
    std::vector<std::string> pattern;
    std::string text; // the pattern as written, for the failure line
    bool hasAfter = false, hasWithin = false;
    double after = 0.0, within = 0.0; // seconds
};

struct Scenario {
    std::string world;
    long frames = 0;
    std::vector<std::string> options;
    std::vector<Expect> expects;
    std::vector<Expect> forbids;
};

// Reads a scenario; false after "TOOL FILE:LINE: MESSAGE" on stderr. `folder` is where the
// scenario lies, for option fields that name its files.
bool ReadScenario(const char* tool, const std::string& path, const std::string& text,
                  const std::string& folder, Scenario& out);

// Whether a line's blank-separated fields match a pattern.
bool Matches(const std::vector<std::string>& pattern, const std::string& line);

// Judges a run's standard output: empty when it passes, else the failure ("expect not met: P" or
// "forbidden line: L").
std::string Judge(const Scenario& s, const std::string& output);

} // namespace scenario
