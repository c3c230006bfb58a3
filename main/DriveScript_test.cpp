/*
 * Checks the drive file parser through its public interface: text goes in, and the tests look at
 * the rules, the reported line and the message. Single statements go through a helper that parses
 * one line and returns its rule, which the tests of fields and of pattern matching build on.
 * Refusals are checked from a table, with each bad line set among good ones. The last test goes
 * through a real file in the temporary directory, so the path and line in the error are covered
 * too.
 */
#include "main/DriveScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using host::main::DriveAction;
using host::main::DriveRule;
using host::main::DriveScript;

// Parses a text that should hold exactly one rule and returns a copy, since the script ends with
// the call. The expectations do not stop the test, so a failed parse returns a default rule
// instead of indexing an empty list.
DriveRule One(const std::string& line) {
    DriveScript script;
    int at = 0;
    std::string message;
    EXPECT_TRUE(script.Parse(line, at, message)) << line << ": " << message;
    EXPECT_EQ(script.Rules().size(), 1u) << line;
    return script.Rules().empty() ? DriveRule{} : script.Rules()[0];
}

TEST(DriveScriptTest, ReadsEveryTriggerAndAction) {
    // Covers the load prefix, each form of target, a quote that opens in the middle of a field, a
    // source and a trailing comment in one line.
    DriveRule r = One("at 2:90 kill player raider #12 team:3 label:\"the gate\" by player1 # a note");
    EXPECT_EQ(r.trigger, DriveRule::At);
    EXPECT_EQ(r.load, 2);
    EXPECT_EQ(r.turn, 90);
    EXPECT_EQ(r.action.kind, DriveAction::Kill);
    EXPECT_EQ(r.action.targets,
              (std::vector<std::string>{"player", "raider", "#12", "team:3", "label:the gate"}));
    EXPECT_EQ(r.action.source, "player1");
    // The action as the file writes it, for the line the drive prints.
    EXPECT_EQ(r.action.text, "kill player raider #12 team:3 label:\"the gate\" by player1");

    // Without "R:" the load must stay at 1, and turn 0 must be accepted as the lowest turn.
    r = One("at 0 damage scout1 25.5 by player");
    EXPECT_EQ(r.load, 1);
    EXPECT_EQ(r.turn, 0);
    EXPECT_EQ(r.action.kind, DriveAction::Damage);
    EXPECT_FLOAT_EQ(r.action.value, 25.5f);
    EXPECT_EQ(r.action.source, "player");

    // The '...' must show up only as the rest flag and not as a fifth pattern word.
    r = One("on event * cin start ... : +30 skip");
    EXPECT_EQ(r.trigger, DriveRule::On);
    EXPECT_EQ(r.delay, 30);
    EXPECT_EQ(r.pattern, (std::vector<std::string>{"event", "*", "cin", "start"}));
    EXPECT_TRUE(r.rest);
    EXPECT_EQ(r.action.kind, DriveAction::Skip);

    // The counterpart without '...' and '+N': rest stays false and the delay stays 0.
    r = One("every event * wave north : savepoint 3");
    EXPECT_EQ(r.trigger, DriveRule::Every);
    EXPECT_EQ(r.delay, 0);
    EXPECT_FALSE(r.rest);
    EXPECT_EQ(r.action.kind, DriveAction::Savepoint);
    EXPECT_EQ(r.action.point, 3);

    r = One("at 5 move player to path patrol_loop 2");
    EXPECT_EQ(r.action.place, DriveAction::ToPath);
    EXPECT_EQ(r.action.where, "patrol_loop");
    EXPECT_EQ(r.action.point, 2);
    // Shows that negative, fractional and exponent forms are read; 3e1 must come out as 30.
    r = One("at 5 move player to at 1,-2.5,3e1");
    EXPECT_EQ(r.action.place, DriveAction::ToPoint);
    EXPECT_FLOAT_EQ(r.action.at[2], 30.0f);
    EXPECT_EQ(One("at 5 move #4 to region base").action.place, DriveAction::ToRegion);
    EXPECT_EQ(One("at 5 move #4 to object player").action.place, DriveAction::ToObject);

    r = One("at 1 pad 2 stick=10,-20 buttons=A+START");
    EXPECT_EQ(r.action.kind, DriveAction::Pad);
    EXPECT_EQ(r.action.pad.pad, 2);
    EXPECT_EQ(r.action.pad.values.stickY, -20);

    // Actions for which only the kind is compared. "reset" and "reset fresh" are both here because
    // one verb gives two kinds.
    struct Kind {
        const char* line;
        DriveAction::Kind kind;
    } kinds[] = {
        {"at 1 hull player 50", DriveAction::Hull},
        {"at 1 protect player on", DriveAction::Protect},
        {"at 1 land #5", DriveAction::Land},
        {"at 1 takeoff #5", DriveAction::Takeoff},
        {"at 1 take", DriveAction::Take},
        {"at 1 reset", DriveAction::Reset},
        {"at 1 reset fresh", DriveAction::ResetFresh},
        {"at 1 quit", DriveAction::Quit},
    };
    for (const Kind& k : kinds) EXPECT_EQ(One(k.line).action.kind, k.kind) << k.line;
}

// A scenario file is a drive file: its own statements and comments are passed over.
TEST(DriveScriptTest, SkipsCommentsAndScenarioStatements) {
    DriveScript script;
    int line = 0;
    std::string message;
    // Every kind of skipped row comes before the only rule: a comment, the five statements of a
    // scenario, an empty row and one with just blanks. The rule's own row ends in a comment and a
    // carriage return.
    ASSERT_TRUE(script.Parse("# a scenario\nworld tervo1.wld\nframes 600\noption --no-gpu\n\n"
                             "expect event * mission SUCCESS within 10\nforbid event * mission FAILURE\n"
                             "   \t\nat 10 quit   # and a note\r\n",
                             line, message))
        << message;
    ASSERT_EQ(script.Rules().size(), 1u);
    EXPECT_EQ(script.Rules()[0].line, 9);
    // The blanks, the note and the carriage return after the action must not end up in its text.
    EXPECT_EQ(script.Rules()[0].action.text, "quit");
}

TEST(DriveScriptTest, PatternsMatchFieldByField) {
    // Pairs of rule and printed line. They cover a line one field too long and one too short, a
    // '...' that stands for several fields and for none, and a quoted pattern word that matches
    // the same word printed without quotes.
    struct Case {
        const char* rule;
        const char* line;
        bool matches;
    } cases[] = {
        {"on event * mission SUCCESS : quit", "event 120 mission SUCCESS", true},
        {"on event * mission SUCCESS : quit", "event 120 mission FAILURE", false},
        {"on event * mission SUCCESS : quit", "event 120 mission SUCCESS extra", false},
        {"on event * mission SUCCESS : quit", "event 120 mission", false},
        {"on event * cin ... : quit", "event 3 cin start 1 intro", true},
        {"on event * cin ... : quit", "event 3 cin", true},
        {"on event * cin ... : quit", "event 3 voice x", false},
        {"on drive * \"kill\" ... : quit", "drive 4 kill x", true},
        {"on ... : quit", "anything at all", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(One(c.rule).Matches(c.line), c.matches) << c.rule << " / " << c.line;
}

TEST(DriveScriptTest, RefusesMalformedLinesWithTheirLineNumber) {
    // One or more bad lines for each check in the parser, with a piece of the message each should
    // give. Only a piece is compared, so the rest of the wording can change freely.
    struct Case {
        const char* line;
        const char* mentions;
    } cases[] = {
        {"hover 10 quit", "unknown statement 'hover'"},
        {"at 10 jump", "unknown action 'jump'"},
        {"at x quit", "turn 'x'"},
        {"at -1 quit", "turn '-1'"},
        {"at 99999999999 quit", "turn '99999999999'"},
        {"at 0:5 quit", "load '0'"},
        {"at 10", "action is missing"},
        {"at", "'at' needs"},
        {"at 1 kill", "'kill' needs"},
        {"at 1 kill by player", "'kill' needs"},
        {"at 1 kill #x", "sequence number"},
        {"at 1 kill team:red", "team number"},
        {"at 1 kill label:", "needs a name"},
        {"at 1 damage player", "'damage' needs"},
        {"at 1 damage player lots", "'lots'"},
        {"at 1 damage player nan", "'nan'"},
        {"at 1 damage player 5 from x", "'damage' needs"},
        {"at 1 hull player", "'hull' needs"},
        {"at 1 protect player maybe", "on|off"},
        {"at 1 move player path a", "'move' needs"},
        {"at 1 move player to path a -1", "path point '-1'"},
        {"at 1 move player to at 1,2", "'1,2'"},
        {"at 1 move player to moon a", "'move' needs"},
        {"at 1 take now", "'take' needs"},
        {"at 1 reset later", "'reset' needs"},
        {"at 1 savepoint", "'savepoint' needs"},
        {"at 1 savepoint two", "'two'"},
        {"at 1 pad 4 buttons=A", "pad '4'"},
        {"at 1 pad 0 buttons=Q", "unknown button 'Q'"},
        {"at 1 pad 0", "'pad' needs"},
        {"on event * mission SUCCESS quit", "PATTERN : [+N] ACTION"},
        {"on : quit", "empty pattern"},
        {"on event ... x : quit", "'...' must end"},
        {"on event : +x quit", "delay '+x'"},
        {"on event : +5", "action is missing"},
        {"at 1 kill \"open", "quote not closed"},
    };
    // Each case gets a new script, and the bad line comes third, after a comment and a valid rule.
    for (const Case& c : cases) {
        DriveScript script;
        int line = 0;
        std::string message;
        EXPECT_FALSE(
            script.Parse(std::string("# first\nat 0 quit\n") + c.line + "\nat 1 quit\n", line, message))
            << c.line;
        EXPECT_EQ(line, 3) << c.line;
        EXPECT_NE(message.find(c.mentions), std::string::npos) << c.line << ": " << message;
        EXPECT_TRUE(script.Rules().empty()) << c.line;
    }
    DriveScript script;
    int line = 0;
    std::string message;
    // 300 characters are over the limit of 255 for a name. It stands apart from the table because
    // the line is built at run time.
    EXPECT_FALSE(script.Parse("at 1 kill " + std::string(300, 'x'), line, message));
    EXPECT_NE(message.find("longer than 255"), std::string::npos) << message;
}

TEST(DriveScriptTest, LoadNamesTheFileAndLine) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "drive_script_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "bad.drive").string();
    // The stream is a temporary that closes at the end of this statement, so the text is written
    // out before Load opens the file.
    std::ofstream(path) << "at 0 quit\nat 1 fly\n";
    DriveScript script;
    std::string error;
    // Expectations rather than assertions are used from here on, so a failure still reaches the
    // removal of the directory at the end.
    EXPECT_FALSE(script.Load(path, error));
    EXPECT_EQ(error, "drive " + path + ":2: unknown action 'fly'");
    EXPECT_FALSE(script.Load((dir / "missing.drive").string(), error));
    // Searching backwards from position 0 finds the text only at the very start, so this is a
    // prefix test. The reason that follows comes from the host and is not compared.
    EXPECT_EQ(error.rfind("drive " + (dir / "missing.drive").string() + ": ", 0), 0u) << error;
    std::filesystem::remove_all(dir);
}

} // namespace
