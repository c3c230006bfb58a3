/*
 * Checks that the host's options are split cleanly from the game's command line, that the help
 * text agrees with the parser, and that the user folder and the card-fault specs come out as
 * promised. The command-line cases go through Parse, which turns a list of strings into an argc
 * and argv pair and returns the outcome by value, so cases share no state. The refusal, folder and
 * card-fault tests walk tables of inputs; the refusals look for a fragment of the message instead
 * of its full wording, which leaves the text free to change around it.
 */
#include "main/HostOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using host::main::DefaultUserDir;
using host::main::HostOptions;
using host::main::ParseHostOptions;

namespace {

// One parse and its outcome. When ok is false, rest stays empty, because argv may hold anything
// after a failed parse.
struct Parsed {
    bool ok;
    HostOptions options;
    std::vector<std::string> rest; // argv after parsing, argv[0] included
    std::string error;
};

// Takes its list by value because argv needs writable characters that outlive the call to the
// parser. The pointers are gathered only after "game" is inserted, since inserting can move the
// strings. The null entry is not counted in argc: Parse({}) passes argc 1 with a two-entry argv.
Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "game");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    Parsed p;
    p.ok = ParseHostOptions(argc, argv.data(), p.options, p.error);
    if (p.ok) {
        for (int i = 0; i < argc; ++i) p.rest.emplace_back(argv[static_cast<size_t>(i)]);
        // The terminator has to move down with the arguments: for "game --headless" argc goes from
        // 2 to 1 and argv[1] must be null.
        EXPECT_EQ(argv[static_cast<size_t>(argc)], nullptr);
    }
    return p;
}

// The user folder depends on the environment of whoever runs the test, so only its being filled in
// is checked; UserDirFollowsTheDataHomeConvention covers its value.
TEST(HostOptionsTest, DefaultsWithNoOptions) {
    Parsed p = Parse({});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.disc, "build/disc");
    EXPECT_FALSE(p.options.headless);
    EXPECT_EQ(p.options.frames, -1);
    EXPECT_EQ(p.options.traceObjects, 0);
    EXPECT_FALSE(p.options.traceEvents);
    EXPECT_TRUE(p.options.screenshots.empty());
    EXPECT_FALSE(p.options.userDir.empty());
    EXPECT_EQ(p.rest, std::vector<std::string>{"game"});
}

// Game arguments sit between host options, so a parser that stopped at the first one, or took a
// neighbour along with an option, would fail here. "/u" looks like a game option but follows
// --user-dir, so it must be consumed as that option's value and not turn up in rest.
TEST(HostOptionsTest, TakesHostOptionsOutAndLeavesTheGameCommandLineInOrder) {
    Parsed p = Parse({"/nosound",
                      "--disc",
                      "my disc",
                      "-windowed",
                      "--headless",
                      "+fast",
                      "--frames",
                      "120",
                      "mission01.wld",
                      "--screenshot",
                      "60:a.png",
                      "--screenshot",
                      "0:dir/b:c.png",
                      "--no-gpu",
                      "--draw-before-shots",
                      "5",
                      "--virtual-time",
                      "--checksums",
                      "--card-dir",
                      "cards",
                      "--user-dir",
                      "/u",
                      "--audio-out",
                      "out.wav",
                      "--journal-record",
                      "run.jnl",
                      "--trace-objects",
                      "60",
                      "--trace-events",
                      "--trace-shell",
                      "--pad-script",
                      "pads.txt",
                      "--drive",
                      "run.drive",
                      "--audit-names",
                      "--help"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.rest, (std::vector<std::string>{"game", "/nosound", "-windowed", "+fast", "mission01.wld"}));
    const HostOptions& o = p.options;
    EXPECT_EQ(o.disc, "my disc");
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.noGpu);
    EXPECT_EQ(o.drawBeforeShots, 5);
    EXPECT_TRUE(o.virtualTime);
    EXPECT_TRUE(o.checksums);
    EXPECT_EQ(o.frames, 120);
    // Repeated --screenshot options add up in the order given, not sorted by frame: 60 comes
    // before 0. The assertion ends the test before the indexing below could run past a shorter
    // list.
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[0].frame, 60);
    EXPECT_EQ(o.screenshots[0].file, "a.png");
    EXPECT_EQ(o.screenshots[1].frame, 0);
    EXPECT_EQ(o.screenshots[1].file, "dir/b:c.png"); // only the first ':' separates
    EXPECT_EQ(o.cardDir, "cards");
    EXPECT_EQ(o.userDir, "/u");
    EXPECT_EQ(o.audioOut, "out.wav");
    EXPECT_EQ(o.journalRecord, "run.jnl");
    // Recording and playing back are refused together, so this command line can only exercise one
    // of them.
    EXPECT_TRUE(o.journalPlay.empty());
    EXPECT_EQ(o.traceObjects, 60);
    EXPECT_TRUE(o.traceEvents);
    EXPECT_TRUE(o.traceShell);
    EXPECT_EQ(o.padScript, "pads.txt");
    EXPECT_EQ(o.drive, "run.drive");
    EXPECT_TRUE(o.auditNames);
    EXPECT_TRUE(o.help);
}

// --help lists every option the parser takes.
TEST(HostOptionsTest, HelpNamesEveryOptionTheParserTakes) {
    const std::string help = host::main::kHostOptionsHelp;
    for (const char* option : {"--disc",           "--card-dir",
                               "--user-dir",       "--headless",
                               "--no-gpu",         "--draw-before-shots",
                               "--virtual-time",   "--frames",
                               "--screenshot",     "--audio-out",
                               "--journal-record", "--journal-play",
                               "--checksums",      "--trace-objects",
                               "--trace-events",   "--trace-shell",
                               "--pad-script",     "--drive",
                               "--audit-names",    "--help"}) {
        // The two spaces in front tie the match to an option's own entry, not to a mention inside
        // a sentence, and the space behind keeps a longer option with the same beginning from
        // matching.
        EXPECT_NE(help.find(std::string("  ") + option + " "), std::string::npos) << option;
        std::vector<std::string> args{option};
        // The placeholder right after the option in the help text decides which value it gets:
        // FILE or DIR gives "x", N gives "1", FRAME:FILE gives "1:x", and none of these leaves the
        // option alone. An option added with a new kind of placeholder needs a branch here, or it
        // is parsed without its value.
        if (help.find(std::string(option) + " FILE") != std::string::npos ||
            help.find(std::string(option) + " DIR") != std::string::npos)
            args.push_back("x");
        else if (help.find(std::string(option) + " N") != std::string::npos)
            args.push_back("1");
        else if (help.find(std::string(option) + " FRAME:FILE") != std::string::npos)
            args.push_back("1:x");
        // Each option is parsed by itself, so pairs that exclude each other, such as recording and
        // playback, do not clash.
        EXPECT_TRUE(Parse(args).ok) << option;
    }
}

// The rows cover unknown names, missing and empty values, numbers with stray characters, below
// their range or too large for a 32-bit int, and pairs that exclude each other. The pad-script and
// playback pair appears in both orders with the same expected message, so the check must not
// depend on which option came first.
TEST(HostOptionsTest, RefusesUnknownOptionsAndMalformedValues) {
    struct Case {
        std::vector<std::string> args;
        // A fragment the error must contain, usually the offending option or value, so that a
        // refusal for some other reason does not pass.
        const char* mentions;
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--"}, "--"},
        {{"--disc=dir"}, "--disc=dir"},
        {{"--disc"}, "--disc"},
        {{"--disc", ""}, "--disc"},
        {{"--frames"}, "--frames"},
        {{"--frames", "abc"}, "abc"},
        {{"--frames", "-1"}, "-1"},
        {{"--frames", "12x"}, "12x"},
        {{"--draw-before-shots", "-5"}, "-5"},
        {{"--frames", "99999999999"}, "99999999999"},
        {{"--screenshot", "60"}, "60"},
        {{"--screenshot", "x:a.png"}, "x:a.png"},
        {{"--screenshot", "60:"}, "60:"},
        {{"--screenshot", ":a.png"}, ":a.png"},
        {{"--journal-record", "a", "--journal-play", "b"}, "together"},
        {{"--pad-script", "p.pad", "--journal-play", "b"}, "--pad-script and --journal-play cannot"},
        {{"--journal-play", "b", "--pad-script", "p.pad"}, "--pad-script and --journal-play cannot"},
        {{"--drive", "d", "--journal-play", "b"}, "--drive and --journal-play cannot"},
        {{"--drive"}, "--drive"},
        {{"--trace-objects"}, "--trace-objects"},
        {{"--trace-objects", "0"}, "'0'"},
        {{"--trace-objects", "-5"}, "-5"},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(c.args);
        EXPECT_FALSE(p.ok) << c.args[0];
        EXPECT_NE(p.error.find(c.mentions), std::string::npos) << p.error;
    }
}

// A null pointer stands for a variable that is not set. An empty or relative data home counts as
// not set, so the home folder decides; with neither, the path stays relative to the working
// folder.
TEST(HostOptionsTest, UserDirFollowsTheDataHomeConvention) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/data", "/home/p", "/data/kedo"},
        {nullptr, "/home/p", "/home/p/.local/share/kedo"},
        {"", "/home/p", "/home/p/.local/share/kedo"},
        {"relative", "/home/p", "/home/p/.local/share/kedo"}, // not absolute: ignored
        {nullptr, nullptr, ".local/share/kedo"},
    };
    for (const Case& c : cases) EXPECT_EQ(DefaultUserDir(c.xdg, c.home), c.expected);
}

// The write's number starts at 1 while the byte count may be 0, so "torn-write:2:0" is accepted
// and "torn-write:0:8192" is not. In "kill-during-write:1:3:4" the surplus part is reported as a
// bad byte count, not as a wrong shape.
TEST(HostOptionsTest, CardFaultSpecs) {
    struct Case {
        const char* spec;
        bool ok;
        bool kill;
        int write, bytes;
        // Read only for refused specs; the accepted rows leave it empty.
        const char* mentions;
    } cases[] = {
        {"kill-during-write:1:8192", true, true, 1, 8192, ""},
        {"torn-write:2:0", true, false, 2, 0, ""},
        {"torn-write:0:8192", false, false, 0, 0, "1 or more"},
        {"torn-write:2", false, false, 0, 0, "KIND:K:N"},
        {"tear:1:1", false, false, 0, 0, "unknown kind 'tear'"},
        {"kill-during-write:1:-3", false, false, 0, 0, "byte count"},
        {"kill-during-write:x:3", false, false, 0, 0, "write's number"},
        {"kill-during-write:1:3:4", false, false, 0, 0, "byte count"},
        {"", false, false, 0, 0, "KIND:K:N"},
    };
    for (const Case& c : cases) {
        // A fresh fault and message for each row, so that nothing left by an earlier spec can
        // satisfy a later check.
        host::main::CardFault fault;
        std::string message;
        EXPECT_EQ(host::main::ParseCardFault(c.spec, fault, message), c.ok) << c.spec;
        // After a refusal only the message counts. The false and zero fields in those rows are
        // fillers and say nothing about what fault then holds.
        if (c.ok) {
            EXPECT_EQ(fault.kill, c.kill) << c.spec;
            EXPECT_EQ(fault.write, c.write) << c.spec;
            EXPECT_EQ(fault.bytes, c.bytes) << c.spec;
        } else {
            EXPECT_NE(message.find(c.mentions), std::string::npos) << c.spec << ": " << message;
        }
    }
}

} // namespace
