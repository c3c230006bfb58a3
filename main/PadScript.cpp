// Reading a pad script and feeding it to the ports read by read.
#include "main/PadScript.h"

#include "host/os/HostFile.h"

#include <charconv>
#include <climits>
#include <sstream>
#include <string_view>

namespace host::main {
namespace {

// Succeeds only when the whole text is one decimal number in low..high; "12x" fails because the
// parse stops before the end. std::from_chars takes a leading minus but no plus and no spaces, so
// "+1" is refused. A number too big for long comes back as an error code, and out is left alone on
// each failure.
bool ParseInt(std::string_view text, long low, long high, long& out) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

// "A,B" with both parts in low..high.
bool ParsePair(std::string_view text, long low, long high, long& a, long& b) {
    // Splits at the first comma only, so for "0,0,0" the second part is "0,0", which ParseInt
    // refuses. When only the second part is bad, a has already been written: use the results only
    // on true.
    const size_t comma = text.find(',');
    return comma != std::string_view::npos && ParseInt(text.substr(0, comma), low, high, a) &&
           ParseInt(text.substr(comma + 1), low, high, b);
}

struct ButtonName {
    std::string_view name;
    uint16_t bit;
};
// Names match exactly, in upper case. The message in ParseButtons repeats this list by hand, so a
// new name belongs in both.
constexpr ButtonName kButtons[] = {
    {"A", host::pad::kButtonA},       {"B", host::pad::kButtonB},         {"X", host::pad::kButtonX},
    {"Y", host::pad::kButtonY},       {"Z", host::pad::kTriggerZ},        {"L", host::pad::kTriggerL},
    {"R", host::pad::kTriggerR},      {"START", host::pad::kButtonStart}, {"UP", host::pad::kButtonUp},
    {"DOWN", host::pad::kButtonDown}, {"LEFT", host::pad::kButtonLeft},   {"RIGHT", host::pad::kButtonRight},
};

// The mask starts at zero, so an empty value succeeds as "release all". On failure it may hold the
// buttons found before the bad name.
bool ParseButtons(std::string_view text, uint16_t& mask, std::string& message) {
    mask = 0;
    if (text.empty()) return true;
    // One name per pass, the last one ending at npos. For "A+" the second pass starts at 2, the
    // text's end, where substr still works and gives an empty name, refused as ''.
    for (size_t start = 0;;) {
        const size_t plus = text.find('+', start);
        const std::string_view name =
            text.substr(start, plus == std::string_view::npos ? plus : plus - start);
        const ButtonName* found = nullptr;
        for (const ButtonName& b : kButtons)
            if (b.name == name) found = &b;
        if (!found) {
            message = "unknown button '" + std::string(name) +
                      "' (buttons are A B X Y Z L R START UP DOWN LEFT RIGHT joined by '+')";
            return false;
        }
        mask |= found->bit;
        if (plus == std::string_view::npos) return true;
        start = plus + 1;
    }
}

} // namespace

// Adds one word to a step that earlier words may have partly filled. A bad value is found after
// the field's bit is set, so a step is of no use once this returns false.
bool PadScript::ParseField(const std::string& text, Step& step, std::string& message) {
    const std::string_view word = text;
    const size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
    unsigned field = 0;
    if (name == "stick")
        field = PadScript::kStick;
    else if (name == "cstick")
        field = PadScript::kSubstick;
    else if (name == "triggers")
        field = PadScript::kTriggers;
    else if (name == "buttons")
        field = PadScript::kButtons;
    // A word without '=' leaves its whole text in name, so a bare "stick" does find its field; the
    // test of equals is what refuses it.
    if (equals == std::string_view::npos || field == 0) {
        message = "unknown field '" + std::string(word) +
                  "' (fields are stick=X,Y cstick=X,Y triggers=L,R buttons=NAMES)";
        return false;
    }
    // Each field is one bit, so a bit already set means a repeat within this step. Parse starts a
    // new step per line, so the same field may come again on the next line, even for the same
    // frame.
    if (step.fields & field) {
        message = "field '" + std::string(name) + "' given twice";
        return false;
    }
    step.fields |= field;
    long a = 0, b = 0;
    host::pad::Status& s = step.values;
    switch (field) {
    case PadScript::kStick:
    case PadScript::kSubstick:
        // The range is exactly that of int8_t, so the casts below lose nothing.
        if (!ParsePair(value, -128, 127, a, b)) {
            message = std::string(name) + " needs X,Y from -128 to 127, not '" + std::string(value) + "'";
            return false;
        }
        (field == PadScript::kStick ? s.stickX : s.substickX) = int8_t(a);
        (field == PadScript::kStick ? s.stickY : s.substickY) = int8_t(b);
        return true;
    case PadScript::kTriggers:
        if (!ParsePair(value, 0, 255, a, b)) {
            message = "triggers needs L,R from 0 to 255, not '" + std::string(value) + "'";
            return false;
        }
        s.triggerL = uint8_t(a);
        s.triggerR = uint8_t(b);
        return true;
    // Only kButtons gets here: zero was refused above and the other fields have their own cases.
    default:
        return ParseButtons(value, s.button, message);
    }
}

bool PadScript::Parse(const std::string& text, int& line, std::string& message) {
    mSteps.clear();
    mNext = 0;
    std::istringstream lines(text);
    std::string row;
    line = 0;
    while (std::getline(lines, row)) {
        ++line;
        std::istringstream words(row);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // Words read with >> are never empty, so w[0][0] exists once w is not empty. Only a '#'
        // that opens the first word makes a comment; later in a line it is read as a field.
        if (w.empty() || w[0][0] == '#') continue;
        Step step;
        long frame = 0, pad = 0;
        bool ok = true;
        if (w.size() < 3) {
            message = "needs FRAME PAD FIELD...";
            ok = false;
        } else if (!ParseInt(w[0], 0, INT_MAX, frame)) {
            message = "frame '" + w[0] + "' is not a whole number from 0 to " + std::to_string(INT_MAX);
            ok = false;
        } else if (!ParseInt(w[1], 0, host::pad::kMaxControllers - 1, pad)) {
            message = "pad '" + w[1] + "' is not a number from 0 to 3";
            ok = false;
        } else if (!mSteps.empty() && frame < mSteps.back().frame) {
            // Equal frames are allowed and keep their file order, so the lower line wins. A
            // falling frame must be refused because Apply stops at the first step still to come
            // and would hold back the ones behind it.
            message =
                "frame " + w[0] + " comes before frame " + std::to_string(mSteps.back().frame) + " above it";
            ok = false;
        }
        // Stops at the first bad field, so the message tells of that one.
        for (size_t i = 2; ok && i < w.size(); ++i) ok = ParseField(w[i], step, message);
        if (!ok) {
            // Good lines above the bad one are dropped too, while line keeps the bad line's number
            // for the caller.
            mSteps.clear();
            return false;
        }
        step.frame = int(frame);
        step.pad = int(pad);
        mSteps.push_back(step);
    }
    line = 0;
    return true;
}

bool PadScript::Load(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    std::string reason;
    // An unreadable file returns before Parse, so steps loaded earlier stay as they were.
    if (!host::os::ReadHostFile(path, bytes, reason)) {
        error = "pad script " + path + ": " + reason;
        return false;
    }
    int line = 0;
    std::string message;
    if (!Parse(std::string(bytes.begin(), bytes.end()), line, message)) {
        error = "pad script " + path + ":" + std::to_string(line) + ": " + message;
        return false;
    }
    return true;
}

// Rewinds to the first step without parsing again, and injects the idle state at once so that
// ports without lines get one too.
void PadScript::Start() {
    mNext = 0;
    for (int p = 0; p < host::pad::kMaxControllers; ++p) {
        mPads[p] = host::pad::Status();
        host::pad::InjectStatus(p, mPads[p]);
    }
}

// Takes every step not yet applied up to this read, so a jump from read 0 to 9 loses none in
// between. mNext only moves forward: reads must not go down without a new Start.
void PadScript::Apply(int read) {
    // Points into mSteps and mOverrides, so neither may change until the loop below is done.
    std::vector<const Step*> due;
    for (; mNext < mSteps.size() && mSteps[mNext].frame <= read; ++mNext) due.push_back(&mSteps[mNext]);
    for (const Step& step : mOverrides) due.push_back(&step);
    for (const Step* next : due) {
        const Step& step = *next;
        // The port's lasting state: only the fields named by the step are overwritten, then the
        // whole state is injected. The pad number is used as an index unchecked; Parse keeps it in
        // 0 to 3, and an override must too.
        host::pad::Status& pad = mPads[step.pad];
        if (step.fields & kStick) {
            pad.stickX = step.values.stickX;
            pad.stickY = step.values.stickY;
        }
        if (step.fields & kSubstick) {
            pad.substickX = step.values.substickX;
            pad.substickY = step.values.substickY;
        }
        if (step.fields & kTriggers) {
            pad.triggerL = step.values.triggerL;
            pad.triggerR = step.values.triggerR;
        }
        if (step.fields & kButtons) pad.button = step.values.button;
        host::pad::InjectStatus(step.pad, pad);
    }
    // Each override is applied once, but its values stay in mPads until a later step sets those
    // fields.
    mOverrides.clear();
}

} // namespace host::main
