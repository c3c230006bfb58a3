// Reading a pad script and feeding it to the pads frame by frame.
#include "main/PadScript.h"

#include "host/os/HostFile.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace host::main {
namespace {

bool ParseNumber(const std::string& word, long low, long high, long& out) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(word.c_str(), &end, 0);
    if (word.empty() || *end != '\0' || errno != 0 || value < low || value > high) return false;
    out = value;
    return true;
}

} // namespace

bool PadScript::Parse(const std::string& text, std::string& error) {
    mSteps.clear();
    mNext = 0;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    struct Field {
        const char* name;
        long low, high;
    };
    static const Field kFields[] = {
        {"frame", 0, 0x7fffffff},  {"pad", 0, host::pad::kMaxControllers - 1},
        {"buttons", 0, 0xffff},    {"stick x", -128, 127},
        {"stick y", -128, 127},    {"C-stick x", -128, 127},
        {"C-stick y", -128, 127},  {"left trigger", 0, 255},
        {"right trigger", 0, 255},
    };
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        if (fields.empty() || fields[0][0] == '#') continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (fields.size() != 5 && fields.size() != 9) {
            error = where + "needs FRAME PAD BUTTONS STICKX STICKY [SUBSTICKX SUBSTICKY TRIGGERL TRIGGERR]";
            mSteps.clear();
            return false;
        }
        long values[9] = {};
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!ParseNumber(fields[i], kFields[i].low, kFields[i].high, values[i])) {
                error = where + kFields[i].name + " '" + fields[i] + "' is not a number from " +
                        std::to_string(kFields[i].low) + " to " + std::to_string(kFields[i].high);
                mSteps.clear();
                return false;
            }
        }
        if (!mSteps.empty() && values[0] < mSteps.back().frame) {
            error = where + "frame " + std::to_string(values[0]) + " comes before the line above it";
            mSteps.clear();
            return false;
        }
        Step step;
        step.frame = int(values[0]);
        step.pad = int(values[1]);
        step.status.button = uint16_t(values[2]);
        step.status.stickX = int8_t(values[3]);
        step.status.stickY = int8_t(values[4]);
        step.status.substickX = int8_t(values[5]);
        step.status.substickY = int8_t(values[6]);
        step.status.triggerL = uint8_t(values[7]);
        step.status.triggerR = uint8_t(values[8]);
        mSteps.push_back(step);
    }
    return true;
}

bool PadScript::Load(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!host::os::ReadHostFile(path, bytes, error)) return false;
    if (!Parse(std::string(bytes.begin(), bytes.end()), error)) {
        error = "pad script \"" + path + "\": " + error;
        return false;
    }
    return true;
}

void PadScript::Apply(int frame) {
    for (; mNext < mSteps.size() && mSteps[mNext].frame <= frame; ++mNext)
        host::pad::InjectStatus(mSteps[mNext].pad, mSteps[mNext].status);
}

} // namespace host::main
