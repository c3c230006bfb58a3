// Pads driven from a script of timed states, for headless runs that need changing input. Each line
// holds, in decimal or 0x-hexadecimal:
//
//   FRAME PAD BUTTONS STICKX STICKY [SUBSTICKX SUBSTICKY TRIGGERL TRIGGERR]
//
// From the FRAME-th presented frame on (0: from the start), port PAD (0 to 3) reads that state
// until a later line for the same port replaces it. BUTTONS is the reading's button mask, sticks
// are -128 to 127, triggers 0 to 255 (raw readings, before the dead zones). Lines are in
// ascending frame order; blank lines and lines starting with '#' are skipped.
#pragma once

#include "host/pad/PAD.h"

#include <string>
#include <vector>

namespace host::main {

class PadScript {
public:
    struct Step {
        int frame = 0;
        int pad = 0;
        host::pad::Status status;
    };

    // False with a message naming the line and what is wrong; the script is then empty.
    bool Parse(const std::string& text, std::string& error);
    // Reads and parses a host file; the message names the file.
    bool Load(const std::string& path, std::string& error);
    // Injects the states whose frame has come, up to and including frame.
    void Apply(int frame);
    const std::vector<Step>& Steps() const { return mSteps; }

private:
    std::vector<Step> mSteps;
    size_t mNext = 0;
};

} // namespace host::main
