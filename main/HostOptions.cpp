// Parsing of the host options.
#include "main/HostOptions.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace host::main {
namespace {

// The name of the game's own directory below the user's data directory, used by DefaultUserDir.
constexpr std::string_view kProgram = "kedo";

// Accepts a decimal number from 0 to the largest int, and only if the whole text belongs to it;
// "5x", "+5" and empty text are refused. On failure out is left alone.
bool ParseCount(std::string_view text, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0) return false;
    out = value;
    return true;
}

} // namespace

// The text is kept by hand beside the table in ParseHostOptions, so a new option needs an entry in
// both.
const char* const kHostOptionsHelp =
    "usage: game [HOST OPTIONS] [GAME OPTIONS] [MISSION.wld]\n"
    "host options:\n"
    "  --disc DIR                 the folder that stands for the disc (default build/disc)\n"
    "  --card-dir DIR             memory-card slots A and B are DIR/A and DIR/B\n"
    "  --user-dir DIR             where the game writes outside the memory card\n"
    "  --headless                 no window; deterministic virtual time\n"
    "  --no-gpu                   draw nothing; the game plays as it does drawn\n"
    "  --draw-before-shots N      draw only the screenshots' frames and the N before each; the game\n"
    "                             plays as it does drawn\n"
    "  --virtual-time             time moves one field a frame, in a window as headless\n"
    "  --frames N                 quit after N frames\n"
    "  --screenshot FRAME:FILE    write a PNG of frame FRAME\n"
    "  --audio-out FILE           write the mixed sound to a WAV file\n"
    "  --journal-record FILE      record the run's input journal\n"
    "  --journal-play FILE        replay a recorded input journal\n"
    "  --checksums                print the checksum of every lock-step turn\n"
    "  --trace-objects N          list the live objects after every N-th turn\n"
    "  --trace-events             print a line for every game event as it happens\n"
    "  --trace-shell              print a line for every shell happening (screens, sounds)\n"
    "  --pad-script FILE          drive the four pads from a script of timed states\n"
    "  --drive FILE               timed and triggered actions standing in for the player and the\n"
    "                             fight\n"
    "  --audit-names              at the end, list the names scripts asked for that the world never\n"
    "                             had\n"
    "  --card-fault SPEC          cut a memory-card write short: kill-during-write:K:N kills the\n"
    "                             process once the K-th card-file write has put N bytes in its new\n"
    "                             file; torn-write:K:N writes the K-th one's first N bytes in place\n"
    "                             and pulls the card\n"
    "  --help                     print this and exit\n";

// Splits KIND:K:N at its first two colons and fills fault only after all three parts have passed.
// For "torn-write:2:512" the colons are at 10 and 12, giving write 2 and 512 bytes.
// ParseHostOptions stores the text of --card-fault without checking it, so a bad one is found only
// when this is called.
bool ParseCardFault(const std::string& spec, CardFault& fault, std::string& message) {
    std::string_view text = spec;
    size_t first = text.find(':');
    // With no first colon, npos is passed on. Searching from first + 1 would wrap around to 0 and
    // start again at the beginning.
    size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos) {
        message = "needs KIND:K:N (kill-during-write or torn-write, the write's number from 1, a byte count)";
        return false;
    }
    std::string_view kind = text.substr(0, first);
    if (kind != "kill-during-write" && kind != "torn-write") {
        message = "unknown kind '" + std::string(kind) + "' (kill-during-write or torn-write)";
        return false;
    }
    int write = 0, bytes = 0;
    // Writes are counted from 1, so 0 is refused here although ParseCount accepts it.
    if (!ParseCount(text.substr(first + 1, second - first - 1), write) || write < 1) {
        message = "the write's number must be a whole number of 1 or more";
        return false;
    }
    // This part runs to the end of the text, so a third colon makes it fail as a number.
    if (!ParseCount(text.substr(second + 1), bytes)) {
        message = "the byte count must be a whole number of 0 or more";
        return false;
    }
    // Only the two known kinds get this far, so one flag tells them apart.
    fault.kill = kind == "kill-during-write";
    fault.write = write;
    fault.bytes = bytes;
    return true;
}

// XDG_DATA_HOME counts only as an absolute path; a relative one is passed over, as the XDG rules
// ask. Next comes HOME, so "/h" gives "/h/.local/share/kedo". With HOME unset or empty the result
// is relative to the working directory.
std::string DefaultUserDir(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/" + std::string(kProgram);
    std::string base = home && home[0] ? std::string(home) + "/.local/share" : std::string(".local/share");
    return base + "/" + std::string(kProgram);
}

// Takes the host options out of argv and moves what is left to the front for the game, in the same
// order. "game --frames 10 a.wld" leaves "game a.wld" and an argc of 2. On an error it returns at
// once: argc is unchanged, but argv may be partly moved and options partly filled.
bool ParseHostOptions(int& argc, char** argv, HostOptions& options, std::string& error) {
    enum class Kind { Flag, Text, Count, Screenshot };
    // Joins a name to the place its value goes. Only the pointer that fits the kind is set; a
    // screenshot has none because it is added to a list.
    struct Option {
        std::string_view name;
        Kind kind;
        bool* flag = nullptr;
        std::string* text = nullptr;
        int* count = nullptr;
    };
    // Built anew in each call, since its entries point into the options object passed in.
    const Option table[] = {
        {"--disc", Kind::Text, nullptr, &options.disc},
        {"--card-dir", Kind::Text, nullptr, &options.cardDir},
        {"--user-dir", Kind::Text, nullptr, &options.userDir},
        {"--headless", Kind::Flag, &options.headless},
        {"--no-gpu", Kind::Flag, &options.noGpu},
        {"--draw-before-shots", Kind::Count, nullptr, nullptr, &options.drawBeforeShots},
        {"--virtual-time", Kind::Flag, &options.virtualTime},
        {"--frames", Kind::Count, nullptr, nullptr, &options.frames},
        {"--screenshot", Kind::Screenshot},
        {"--audio-out", Kind::Text, nullptr, &options.audioOut},
        {"--journal-record", Kind::Text, nullptr, &options.journalRecord},
        {"--journal-play", Kind::Text, nullptr, &options.journalPlay},
        {"--checksums", Kind::Flag, &options.checksums},
        {"--trace-objects", Kind::Count, nullptr, nullptr, &options.traceObjects},
        {"--trace-events", Kind::Flag, &options.traceEvents},
        {"--trace-shell", Kind::Flag, &options.traceShell},
        {"--pad-script", Kind::Text, nullptr, &options.padScript},
        {"--drive", Kind::Text, nullptr, &options.drive},
        {"--audit-names", Kind::Flag, &options.auditNames},
        {"--card-fault", Kind::Text, nullptr, &options.cardFault},
        {"--help", Kind::Flag, &options.help},
    };

    // The program's name stays in place; an argc of 0 has no name to keep.
    int kept = argc > 0 ? 1 : 0;
    for (int i = kept; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Only a leading "--" marks a host option. Anything else, a single dash included, goes on
        // to the game.
        if (!arg.starts_with("--")) {
            argv[kept++] = argv[i];
            continue;
        }
        const Option* option = nullptr;
        for (const Option& o : table) {
            if (o.name == arg) option = &o;
        }
        if (!option) {
            error = "unknown option '" + std::string(arg) + "'";
            return false;
        }
        // Flags take no value, so they are done before the next argument is looked at. --help is
        // only a flag as well: parsing goes on, and a mistake after it is still an error.
        if (option->kind == Kind::Flag) {
            *option->flag = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = std::string(arg) + " needs a value";
            return false;
        }
        // The next argument is the value whatever it looks like, even if it starts with "--".
        // Advancing i keeps it from being read as an option or passed to the game.
        std::string_view value = argv[++i];
        switch (option->kind) {
        // A text option given twice keeps its last value, whereas screenshots below add up.
        case Kind::Text:
            if (value.empty()) {
                error = std::string(arg) + " needs a non-empty value";
                return false;
            }
            *option->text = value;
            break;
        case Kind::Count:
            // A trace every 0 turns would be no trace at all.
            if (!ParseCount(value, *option->count) ||
                (option->count == &options.traceObjects && *option->count == 0)) {
                // The address of the count tells which option this is, so the lower limit named
                // here agrees with the one tested above.
                error = std::string(arg) + " needs a whole number of " +
                        (option->count == &options.traceObjects ? "1" : "0") + " or more, not '" +
                        std::string(value) + "'";
                return false;
            }
            break;
        case Kind::Screenshot: {
            // The first colon ends the frame number, so the file name may hold colons itself.
            // "600:out.png" gives frame 600 and "out.png".
            size_t colon = value.find(':');
            Screenshot shot;
            // The test for a missing colon has to come first, as the other two use its position.
            // The last one refuses an empty file name.
            if (colon == std::string_view::npos || !ParseCount(value.substr(0, colon), shot.frame) ||
                colon + 1 == value.size()) {
                error = "--screenshot needs FRAME:FILE, not '" + std::string(value) + "'";
                return false;
            }
            shot.file = value.substr(colon + 1);
            options.screenshots.push_back(std::move(shot));
            break;
        }
        // Flags were handled before the switch; the case is here so that every kind is named.
        case Kind::Flag:
            break;
        }
    }
    // These checks wait until all arguments are read, so the order of the options makes no
    // difference.
    if (!options.journalRecord.empty() && !options.journalPlay.empty()) {
        error = "--journal-record and --journal-play cannot be used together";
        return false;
    }
    // A replay takes its pads from the journal; a script would be a second source.
    if (!options.padScript.empty() && !options.journalPlay.empty()) {
        error = "--pad-script and --journal-play cannot be used together";
        return false;
    }
    // A replay repeats what was recorded; actions of a drive would change it.
    if (!options.drive.empty() && !options.journalPlay.empty()) {
        error = "--drive and --journal-play cannot be used together";
        return false;
    }
    // The environment is consulted only when no --user-dir was given.
    if (options.userDir.empty())
        options.userDir = DefaultUserDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    argc = kept;
    // Keeps the rule that argv ends with a null pointer. The slot exists because kept is never
    // more than the old argc.
    if (argv) argv[argc] = nullptr;
    return true;
}

} // namespace host::main
