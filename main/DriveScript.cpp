// Reading a drive file into its rules.
#include "main/DriveScript.h"

#include "host/os/HostFile.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace host::main {
namespace {

// Names the game looks up are at most this long; a longer one is a mistake in the file.
constexpr size_t kMaxName = 255;

// One field of a line. The text has its quotes taken off, while start and end are offsets into the
// raw line with the quotes counted and end one past the last character. So label:"the gate" gives
// a text of 14 characters over a span of 16, and ParseAction can cut the action out just as it was
// written.
struct Field {
    std::string text;
    size_t start = 0; // where the field begins and ends in its line
    size_t end = 0;
    // Set when some part of the field stood in quotes. ParseLine uses it to tell the syntax marks
    // ':', '...' and '+N' from the same characters meant as plain words.
    bool quoted = false;
};

// Walks the line once, building each field from plain and quoted pieces that touch. A carriage
// return counts as a blank, so files with CRLF line ends read the same. The comment test is made
// only where a field would begin, so a '#' inside a field stays part of it.
bool Split(const std::string& line, std::vector<Field>& fields, std::string& message) {
    fields.clear();
    for (size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // "# ..." ends the line; "#12" is a target.
        if (c == '#' &&
            (i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t' || line[i + 1] == '\r'))
            break;
        Field field;
        field.start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            if (line[i] != '"') {
                field.text += line[i++];
                continue;
            }
            // There is no escape character: the next quote closes the piece, so a field can never
            // hold a quote itself. Two quotes in a row give an empty piece, which still makes a
            // field.
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                message = "quote not closed";
                return false;
            }
            field.quoted = true;
            field.text.append(line, i + 1, close - i - 1);
            i = close + 1;
        }
        field.end = i;
        fields.push_back(std::move(field));
    }
    return true;
}

// Takes the text only if the whole of it is a decimal number in the range of int and not below
// low. "12x" fails because parsing stops before the end, and 99999999999 fails through the error
// code. A leading '+' or blank is refused too. On failure out keeps its old value, which is how
// defaults survive.
bool ParseInt(std::string_view text, int low, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low) return false;
    out = value;
    return true;
}

bool ParseFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // strtof also reads "nan" and "inf", and turns an overflow such as 1e99 into infinity; the
    // finite check refuses all three. The end check refuses trailing characters.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// Reads exactly three numbers with commas between them. For "1,-2.5,3e1" the commas are at 1 and
// 6, giving 1, -2.5 and 30. On failure the numbers before the bad one have already been written to
// out.
bool ParseVector(const std::string& text, float (&out)[3]) {
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        // The third number runs to the end of the text, so in "1,2,3,4" it would be "3,4", which
        // ParseFloat refuses.
        const size_t comma = i < 2 ? text.find(',', from) : text.size();
        if (comma == std::string::npos) return false;
        if (!ParseFloat(text.substr(from, comma - from), out[i])) return false;
        from = comma + 1;
    }
    return true;
}

// A target's form; its meaning is found when the action runs.
bool CheckTarget(const std::string& target, std::string& message) {
    // Only receives the parsed number; the target is kept as text and the value is dropped here.
    int number = 0;
    if (target.empty() || target.size() > kMaxName) {
        message = target.empty() ? "empty target" : "target longer than 255 characters";
        return false;
    }
    // Sequence numbers start at 1, while team numbers below may be 0. A lone '#' fails as well,
    // since ParseInt refuses empty text.
    if (target[0] == '#' && !ParseInt(std::string_view(target).substr(1), 1, number)) {
        message = "target '" + target + "' needs a sequence number of 1 or more after '#'";
        return false;
    }
    if (target.starts_with("team:") && !ParseInt(std::string_view(target).substr(5), 0, number)) {
        message = "target '" + target + "' needs a team number after 'team:'";
        return false;
    }
    // Six is the length of "label:", so this catches the prefix with nothing after it. Text with
    // none of these prefixes passes as a bare label.
    if (target.starts_with("label:") && target.size() == 6) {
        message = "target 'label:' needs a name";
        return false;
    }
    return true;
}

// The action in fields[at...]; false with a message.
bool ParseAction(const std::string& line, const std::vector<Field>& fields, size_t at, DriveAction& action,
                 std::string& message) {
    // This must come first: the code below reads fields[at] and w[0], which exist only if at least
    // one field is left.
    if (at >= fields.size()) {
        message = "an action is missing";
        return false;
    }
    std::vector<std::string> w;
    for (size_t i = at; i < fields.size(); ++i) w.push_back(fields[i].text);
    // Cut from the raw line, so quotes and inner spacing are kept. A trailing comment never became
    // a field and so falls outside: "at 10 quit   # and a note" yields offsets 6 to 10, "quit".
    action.text = line.substr(fields[at].start, fields.back().end - fields[at].start);
    const std::string& verb = w[0];
    const size_t n = w.size();
    // The counts include the verb, so a form with two operands asks for 3. Called with 99 and 0 no
    // count can fit, and it then serves to set the message and return false in one expression.
    auto fieldCount = [&](size_t low, size_t high, const char* form) {
        if (n >= low && n <= high) return true;
        message = std::string("'") + verb + "' needs " + form;
        return false;
    };
    // Checks a word and adds it to the action's targets, in the order of the calls.
    auto target = [&](size_t i) {
        if (!CheckTarget(w[i], message)) return false;
        action.targets.push_back(w[i]);
        return true;
    };
    if (verb == "kill") {
        size_t end = n;
        // "by" is looked for only in the next to last place, so the source is the last word and
        // the targets end before "by". In "kill a b by c" n is 6 and end becomes 3... the words
        // from 1 up to end are the targets.
        if (n >= 2 && w[n - 2] == "by") {
            if (!CheckTarget(w[n - 1], message)) return false;
            action.source = w[n - 1];
            end = n - 2;
        }
        // The verb is word 0, so an end below 2 means no target is left, as in "kill by player",
        // where n is 3 and end is 1.
        if (end < 2) return fieldCount(99, 0, "TARGET... [by SOURCE]");
        action.kind = DriveAction::Kill;
        for (size_t i = 1; i < end; ++i)
            if (!target(i)) return false;
        return true;
    }
    if (verb == "damage") {
        if (!fieldCount(3, 5, "TARGET AMOUNT [by SOURCE]")) return false;
        action.kind = DriveAction::Damage;
        if (!target(1)) return false;
        if (!ParseFloat(w[2], action.value)) {
            message = "damage amount '" + w[2] + "' is not a number";
            return false;
        }
        // Four words mean a lone extra word after the amount, and five are right only with "by"
        // before the source; fieldCount alone would let both through.
        if (n == 4 || (n == 5 && w[3] != "by")) return fieldCount(99, 0, "TARGET AMOUNT [by SOURCE]");
        if (n == 5) {
            if (!CheckTarget(w[4], message)) return false;
            action.source = w[4];
        }
        return true;
    }
    if (verb == "hull") {
        if (!fieldCount(3, 3, "TARGET VALUE")) return false;
        action.kind = DriveAction::Hull;
        if (!target(1)) return false;
        if (!ParseFloat(w[2], action.value)) {
            message = "hull value '" + w[2] + "' is not a number";
            return false;
        }
        return true;
    }
    if (verb == "protect") {
        if (!fieldCount(3, 3, "TARGET on|off")) return false;
        action.kind = DriveAction::Protect;
        if (!target(1)) return false;
        // With other words refused here, the single comparison below is enough to set the flag.
        if (w[2] != "on" && w[2] != "off") return fieldCount(99, 0, "TARGET on|off");
        action.on = w[2] == "on";
        return true;
    }
    if (verb == "move") {
        const char* form = "TARGET to path NAME [N] | region NAME | object TARGET | at X,Y,Z";
        // Each form has at least five words: move, target, to, kind and name. The check also makes
        // w[2] to w[4] readable below.
        if (n < 5 || w[2] != "to") return fieldCount(99, 0, form);
        action.kind = DriveAction::Move;
        if (!target(1)) return false;
        const std::string& kind = w[3];
        if (kind == "path" && (n == 5 || n == 6)) {
            action.place = DriveAction::ToPath;
            // The point is optional; without it action.point keeps its default of 0.
            if (n == 6 && !ParseInt(w[5], 0, action.point)) {
                message = "path point '" + w[5] + "' is not a whole number of 0 or more";
                return false;
            }
        } else if (kind == "region" && n == 5) {
            action.place = DriveAction::ToRegion;
        } else if (kind == "object" && n == 5) {
            action.place = DriveAction::ToObject;
            // The object to move to is held in where, not in targets, which keeps the one moved.
            // It must still have the form of a target.
            if (!CheckTarget(w[4], message)) return false;
        } else if (kind == "at" && n == 5) {
            action.place = DriveAction::ToPoint;
            if (!ParseVector(w[4], action.at)) {
                message = "point '" + w[4] + "' is not X,Y,Z";
                return false;
            }
            // A point has no name, so it returns before the name check and leaves where empty.
            return true;
        } else {
            return fieldCount(99, 0, form);
        }
        // Shared by path, region and object. Only the first 40 characters go into the message, to
        // keep it short when the name is too long.
        if (w[4].empty() || w[4].size() > kMaxName) {
            message = "name '" + w[4].substr(0, 40) + "' is empty or longer than 255 characters";
            return false;
        }
        action.where = w[4];
        return true;
    }
    if (verb == "land" || verb == "takeoff") {
        if (!fieldCount(2, 2, "TARGET")) return false;
        action.kind = verb == "land" ? DriveAction::Land : DriveAction::Takeoff;
        return target(1);
    }
    if (verb == "take" || verb == "skip" || verb == "quit") {
        if (!fieldCount(1, 1, "no fields")) return false;
        action.kind = verb == "take"   ? DriveAction::Take
                      : verb == "skip" ? DriveAction::Skip
                                       : DriveAction::Quit;
        return true;
    }
    if (verb == "reset") {
        // Handles a wrong second word; the count check below then only has to refuse three words
        // or more.
        if (n == 2 && w[1] != "fresh") return fieldCount(99, 0, "nothing or 'fresh'");
        if (!fieldCount(1, 2, "nothing or 'fresh'")) return false;
        action.kind = n == 2 ? DriveAction::ResetFresh : DriveAction::Reset;
        return true;
    }
    if (verb == "savepoint") {
        if (!fieldCount(2, 2, "N")) return false;
        action.kind = DriveAction::Savepoint;
        // INT_MIN as the lower limit leaves negative numbers allowed, unlike the other whole
        // numbers in a drive file.
        if (!ParseInt(w[1], INT_MIN, action.point)) {
            message = "save point '" + w[1] + "' is not a whole number";
            return false;
        }
        return true;
    }
    if (verb == "pad") {
        if (!fieldCount(3, 99, "P FIELD...")) return false;
        action.kind = DriveAction::Pad;
        int pad = 0;
        // ParseInt has no upper limit, so the port is compared with the controller count
        // separately. The message spells its range out by hand and has to follow if that count
        // changes.
        if (!ParseInt(w[1], 0, pad) || pad >= host::pad::kMaxControllers) {
            message = "pad '" + w[1] + "' is not a number from 0 to 3";
            return false;
        }
        action.pad.pad = pad;
        // Every field is parsed into the same step, so one action carries them all together.
        // PadScript fills the message when it refuses a field.
        for (size_t i = 2; i < n; ++i)
            if (!PadScript::ParseField(w[i], action.pad, message)) return false;
        return true;
    }
    message = "unknown action '" + verb + "'";
    return false;
}

// Fills a fresh rule from one split line and leaves its defaults where the line is silent. It
// reads fields[0] unchecked; Parse guarantees it by skipping blank and comment rows before the
// call.
bool ParseLine(const std::string& line, const std::vector<Field>& fields, DriveRule& rule,
               std::string& message) {
    const std::string& word = fields[0].text;
    if (word == "at") {
        rule.trigger = DriveRule::At;
        if (fields.size() < 2) {
            message = "'at' needs [R:]T ACTION";
            return false;
        }
        const std::string_view when = fields[1].text;
        const size_t colon = when.find(':');
        // Without a colon the load keeps its default of 1. "2:90" means load 2 and turn 90, while
        // "0:5" is refused because loads count from 1.
        if (colon != std::string_view::npos && !ParseInt(when.substr(0, colon), 1, rule.load)) {
            message = "load '" + std::string(when.substr(0, colon)) + "' is not a whole number from 1 to " +
                      std::to_string(INT_MAX);
            return false;
        }
        const std::string_view turn = colon == std::string_view::npos ? when : when.substr(colon + 1);
        if (!ParseInt(turn, 0, rule.turn)) {
            message =
                "turn '" + std::string(turn) + "' is not a whole number from 0 to " + std::to_string(INT_MAX);
            return false;
        }
        return ParseAction(line, fields, 2, rule.action, message);
    }
    if (word == "on" || word == "every") {
        rule.trigger = word == "on" ? DriveRule::On : DriveRule::Every;
        size_t i = 1;
        // The pattern ends at the first unquoted ':' standing as a field of its own, so the colon
        // needs blanks around it. A quoted one is an ordinary pattern word.
        for (; i < fields.size() && !(fields[i].text == ":" && !fields[i].quoted); ++i) {
            // Tested before each further word: once '...' was seen, only the colon that ends the
            // loop may follow.
            if (rule.rest) {
                message = "'...' must end the pattern";
                return false;
            }
            if (fields[i].text == "..." && !fields[i].quoted)
                rule.rest = true;
            else
                rule.pattern.push_back(fields[i].text);
        }
        // The loop ran off the end without finding the colon.
        if (i == fields.size()) {
            message = "'" + word + "' needs PATTERN : [+N] ACTION";
            return false;
        }
        // A pattern of '...' alone is allowed and matches every line.
        if (rule.pattern.empty() && !rule.rest) {
            message = "empty pattern";
            return false;
        }
        ++i;
        // The delay is optional and stays 0 without it. If nothing follows, i reaches the field
        // count and ParseAction reports the missing action.
        if (i < fields.size() && fields[i].text.starts_with("+") && !fields[i].quoted) {
            if (!ParseInt(std::string_view(fields[i].text).substr(1), 0, rule.delay)) {
                message = "delay '" + fields[i].text + "' is not + and a whole number from 0 to " +
                          std::to_string(INT_MAX);
                return false;
            }
            ++i;
        }
        return ParseAction(line, fields, i, rule.action, message);
    }
    message = "unknown statement '" + word + "'";
    return false;
}

} // namespace

// Splits the printed line on blanks in place and compares it field by field with the pattern.
// Quotes and '#' have no meaning in a printed line, so Split is not used here.
bool DriveRule::Matches(const std::string& line) const {
    size_t field = 0;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        // The line has more fields than the pattern, which is a match only when the pattern ended
        // with '...'.
        if (field == pattern.size()) return rest;
        const std::string& want = pattern[field++];
        if (want != "*" && line.compare(i, end - i, want) != 0) return false;
        i = end;
    }
    // The line ran out first: every pattern field must have been used. A final '...' may stand for
    // nothing, so "event * cin ..." matches "event 3 cin".
    return field == pattern.size();
}

// Gives other code the same splitting that rules get, with the offsets and quote flags dropped. On
// failure out is left as it was.
bool DriveScript::SplitFields(const std::string& line, std::vector<std::string>& out, std::string& message) {
    std::vector<Field> fields;
    if (!Split(line, fields, message)) return false;
    out.clear();
    for (Field& f : fields) out.push_back(std::move(f.text));
    return true;
}

// Goes through the text row by row, splitting each row and turning it into a rule. Skipped rows
// still count, so line matches what an editor shows. On success line is set back to 0.
bool DriveScript::Parse(const std::string& text, int& line, std::string& message) {
    mRules.clear();
    line = 0;
    std::vector<Field> fields;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        // The last row may lack its newline. Either way at then moves past the end and stops the
        // loop, and a final newline adds no extra row.
        if (end == std::string::npos) end = text.size();
        const std::string row = text.substr(at, end - at);
        at = end + 1;
        ++line;
        const size_t first = row.find_first_not_of(" \t\r");
        if (first == std::string::npos || row[first] == '#') continue;
        // Splitting comes before the check for a scenario's statements, so an open quote in one of
        // those is an error here too.
        if (!Split(row, fields, message)) {
            mRules.clear();
            return false;
        }
        const std::string& word = fields[0].text;
        // A scenario's own statements: the runner reads them.
        if (word == "world" || word == "frames" || word == "option" || word == "expect" || word == "forbid")
            continue;
        DriveRule rule;
        rule.line = line;
        if (!ParseLine(row, fields, rule, message)) {
            // Drops the rules already read, so a caller never gets the first part of a bad file.
            mRules.clear();
            return false;
        }
        mRules.push_back(std::move(rule));
    }
    line = 0;
    return true;
}

// Reads the whole file as bytes and hands it to Parse as text. If reading fails, Parse is not
// reached and the rules from an earlier load stay.
bool DriveScript::Load(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!host::os::ReadHostFile(path, bytes, reason)) {
        error = "drive " + path + ": " + reason;
        return false;
    }
    int line = 0;
    std::string message;
    if (!Parse(std::string(bytes.begin(), bytes.end()), line, message)) {
        error = "drive " + path + ":" + std::to_string(line) + ": " + message;
        return false;
    }
    return true;
}

} // namespace host::main
