// Pads driven from a script of timed states, for runs (headless or windowed) that need known input.
// Each line that is not empty and does not start with '#' reads
//
//   FRAME PAD FIELD...
//
// FRAME is the 0-based number of the pad read (one per frame) from which the line applies, PAD the
// port 0 to 3, and each FIELD one of
//
//   stick=X,Y  cstick=X,Y   signed -128 to 127, y up positive
//   triggers=L,R            0 to 255
//   buttons=NAMES           A B X Y Z L R START UP DOWN LEFT RIGHT joined by '+'; "buttons=" releases all
//
// A field keeps its value until a later line for that pad changes it. Values are raw readings: the
// pad library's clamps still apply. Ports that no line names read connected and idle. Lines are
// in non-decreasing frame order.
#pragma once

#include "host/pad/PAD.h"

#include <string>
#include <vector>

namespace host::main {

class PadScript {
public:
    // The fields a line sets.
    enum Field : unsigned { kStick = 1, kSubstick = 2, kTriggers = 4, kButtons = 8 };

    struct Step {
        int frame = 0;
        int pad = 0;
        unsigned fields = 0;
        host::pad::Status values;
    };

    // False with the 1-based line and a message; the script is then empty.
    bool Parse(const std::string& text, int& line, std::string& message);
    // Reads and parses a host file. The error reads "pad script FILE:LINE: MESSAGE", or
    // "pad script FILE: MESSAGE" when the file cannot be read.
    bool Load(const std::string& path, std::string& error);
    // Every port reads connected and idle from now on, until the script's lines change it.
    void Start();
    // Applies the lines whose frame has come, up to and including pad read `read`, to the ports.
    void Apply(int read);
    const std::vector<Step>& Steps() const { return mSteps; }
    // A line given while the script runs (the drive's pad action): applied at the next read, after
    // the script's own lines for that read, so it wins over them.
    void Override(const Step& step) { mOverrides.push_back(step); }
    // One FIELD word into the step; false with a message (a field given twice is one).
    static bool ParseField(const std::string& word, Step& step, std::string& message);

private:
    std::vector<Step> mSteps;
    std::vector<Step> mOverrides;
    host::pad::Status mPads[host::pad::kMaxControllers];
    size_t mNext = 0;
};

} // namespace host::main
