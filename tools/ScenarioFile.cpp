// The scenario reader and the judge of a run's output.
#include "tools/ScenarioFile.h"

#include "tools/DescriptionLineReader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace scenario {
namespace {

// Turns `after` and `within` seconds into the turns that output lines carry: 1.05 seconds are 63
// turns.
constexpr int kTurnsPerSecond = 60;
// At 60 turns a second this is 60 million turns, which fits even a 32-bit long, so the rounding in
// Judge can't overflow. ReadScenario's message spells the limit out as 1000000, so change both
// together.
constexpr double kMaxSeconds = 1e6;
constexpr long kMaxFrames = 100000000;

// Splits at runs of blanks and tabs and knows no quotes, so no field is empty or holds a blank.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Leaves `out` alone on failure. The empty text is refused first because strtod would stop at its
// end at once and it would read as 0. errno is cleared beforehand, since strtod sets it on a range
// error but doesn't reset it on success.
bool Seconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (*end || errno == ERANGE || !std::isfinite(v) || v < 0.0 || v > kMaxSeconds) return false;
    out = v;
    return true;
}

// A line's turn and load: "event T ..." and "drive T ..." lines carry a turn; the turns restart
// from 0 with each load, so a turn below the one before starts the next load.
struct Turn {
    // Stays false for a line without a turn, such as "audit end 0"; such a line can't meet a
    // bounded expect.
    bool has = false;
    long turn = 0;
    int load = 0;
};

// Gives one entry for each line, so that Judge can use the same index for both. Turns 0, 60, 120,
// 0, 30 give loads 1, 1, 1, 2, 2; an equal turn stays in its load, and `last` starts at -1 so that
// the first turn opens no second load.
std::vector<Turn> Turns(const std::vector<std::string>& lines) {
    std::vector<Turn> out(lines.size());
    long last = -1;
    int load = 1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto f = Fields(lines[i]);
        if (f.size() < 2 || (f[0] != "event" && f[0] != "drive")) continue;
        char* end = nullptr;
        const long t = std::strtol(f[1].c_str(), &end, 10);
        if (*end || f[1].empty() || t < 0) continue;
        if (t < last) ++load;
        last = t;
        out[i] = {true, t, load};
    }
    return out;
}

} // namespace

// Fills `out` line by line, so after a false return it may hold part of a scenario and should not
// be used.
bool ReadScenario(const char* tool, const std::string& path, const std::string& text,
                  const std::string& folder, Scenario& out) {
    std::istringstream in(text);
    textdesc::LineReader r(tool, path.c_str(), in);
    r.AllowQuotes();
    r.NameToolBare();
    bool hasWorld = false, hasFrames = false;
    while (r.Next()) {
        const auto& w = r.Words();
        const std::string& word = w[0];
        if (word == "at" || word == "on" || word == "every") {
            continue; // the game's drive lines
        } else if (word == "world") {
            // Quotes can make an empty field, so counting the words isn't enough.
            if (w.size() != 2 || w[1].empty())
                r.Fail("\"world\" takes one file name");
            else if (hasWorld)
                r.Fail("a second \"world\"");
            // Also reached after a failure, when a bare "world" has no second word to read.
            out.world = w.size() > 1 ? w[1] : "";
            hasWorld = true;
        } else if (word == "frames") {
            char* end = nullptr;
            errno = 0;
            const long n = w.size() == 2 ? std::strtol(w[1].c_str(), &end, 10) : 0;
            // The word count must be tested first: `end` is still null when there is no single
            // number to parse.
            if (w.size() != 2 || w[1].empty() || *end || errno == ERANGE || n < 1 || n > kMaxFrames)
                r.Fail("\"frames\" takes a number of frames from 1 to " + std::to_string(kMaxFrames));
            else if (hasFrames)
                r.Fail("a second \"frames\"");
            out.frames = n;
            hasFrames = true;
        } else if (word == "option") {
            if (w.size() < 2) r.Fail("\"option\" needs an option");
            for (size_t i = 1; i < w.size(); ++i) {
                std::error_code ec;
                const std::filesystem::path beside = std::filesystem::path(folder) / w[i];
                // Fields such as "--print" and absolute paths go through unchanged. In folder "s",
                // "../run.out" becomes "s/../run.out" if that file exists. The error code overload
                // makes a failed lookup count as no file instead of throwing.
                const bool file = !w[i].empty() && w[i][0] != '-' &&
                                  std::filesystem::path(w[i]).is_relative() &&
                                  std::filesystem::is_regular_file(beside, ec);
                out.options.push_back(file ? beside.string() : w[i]);
            }
        } else if (word == "expect" || word == "forbid") {
            Expect e;
            std::vector<std::string> fields(w.begin() + 1, w.end());
            // The bounds come last, "after" before "within".
            if (word == "expect") {
                auto bound = [&](const char* key, bool& has, double& value) {
                    // Three fields are required so that a bound leaves at least one for the
                    // pattern: "expect after 1" looks for a line reading "after 1".
                    if (fields.size() >= 3 && fields[fields.size() - 2] == key) {
                        if (!Seconds(fields.back(), value))
                            r.Fail("\"" + fields.back() + "\" is not a number of seconds from 0 to 1000000");
                        has = true;
                        fields.resize(fields.size() - 2);
                    }
                };
                // Bounds are taken off the end, so the last one goes first: "x after 1 within 2"
                // loses "within 2", then "after 1", and leaves "x". In the other order "within 2"
                // would stay in the pattern.
                bound("within", e.hasWithin, e.within);
                bound("after", e.hasAfter, e.after);
            }
            if (fields.empty()) r.Fail("\"" + word + "\" needs a pattern");
            for (size_t i = 0; i < fields.size(); ++i) {
                if (fields[i] == "..." && i + 1 != fields.size())
                    r.Fail("\"...\" comes only last in a pattern");
                e.text += (i ? " " : "") + fields[i];
            }
            e.pattern = fields;
            (word == "expect" ? out.expects : out.forbids).push_back(e);
        } else {
            r.Fail("unknown word \"" + word + "\"");
        }
    }
    // Names only the world when both lines are missing, and adds nothing to a scenario that has
    // already failed.
    if (!r.Failed() && (!hasWorld || !hasFrames))
        r.Fail(std::string("the scenario has no \"") + (hasWorld ? "frames" : "world") + "\" line");
    return !r.Failed();
}

bool Matches(const std::vector<std::string>& pattern, const std::string& line) {
    const auto fields = Fields(line);
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Tested before the field count, so that "..." also matches no fields at all: "event *
        // kill ..." accepts "event 40 kill".
        if (pattern[i] == "..." && i + 1 == pattern.size()) return true;
        if (i >= fields.size()) return false;
        if (pattern[i] != "*" && pattern[i] != fields[i]) return false;
    }
    return fields.size() == pattern.size();
}

// Forbidden lines are looked for first, in the whole output, so one of them is reported even when
// an expect fails too. Each expect then takes the first line that fits after the previous one's;
// that choice is not revisited if a later expect finds nothing.
std::string Judge(const Scenario& s, const std::string& output) {
    std::vector<std::string> lines;
    {
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    for (const Expect& f : s.forbids)
        for (const std::string& line : lines)
            if (Matches(f.pattern, line)) return "forbidden line: " + line;
    const std::vector<Turn> turns = Turns(lines);
    size_t from = 0;
    Turn previous{true, 0, 1}; // the run's start: turn 0 of its first load
    for (const Expect& e : s.expects) {
        bool met = false;
        for (size_t i = from; i < lines.size() && !met; ++i) {
            if (!Matches(e.pattern, lines[i])) continue;
            // A matching line outside the bounds is passed over, not failed: the search goes on to
            // later lines.
            if (e.hasAfter || e.hasWithin) {
                const Turn& t = turns[i];
                // If the previous expect matched a line without a turn, there is nothing to
                // measure from and a bounded expect can't be met.
                if (!t.has || !previous.has || t.load != previous.load) continue;
                const long difference = t.turn - previous.turn;
                // One turn of slack either way: "after 1" accepts a difference of 59 turns or
                // more, and "within 1" one of 61 or fewer.
                if (e.hasAfter && difference < std::lround(e.after * kTurnsPerSecond) - 1) continue;
                if (e.hasWithin && difference > std::lround(e.within * kTurnsPerSecond) + 1) continue;
            }
            met = true;
            // Unbounded expects move the starting point too, so a bound counts from the expect
            // just before it.
            previous = turns[i];
            from = i + 1;
        }
        if (!met) return "expect not met: " + e.text;
    }
    return {};
}

} // namespace scenario
