// scenario over a stand-in game (a shell script that prints a prepared output, exits with a code or
// kills itself): the command line it builds, its PASS and FAIL lines and its exit codes.
#include "tools/RunTool_test.h"
#include "tools/ScenarioFile.h"

#include <sys/stat.h>

namespace {

// Runs the scenario program in the test's folder against a shell script in the game's place. Tests
// write scenario files with Put, run them through Scenario, then compare the exit status, both
// outputs and the args.log that the script leaves behind, whose absence shows that no game was
// started.
class ScenarioTest : public tooltest::ToolFolderTest {
protected:
    ScenarioTest() : ToolFolderTest("kedo-scenario") {}

    void SetUp() override {
        // Must come first: it makes the empty folder that the files below are written to.
        ToolFolderTest::SetUp();
        // The stand-in game: its arguments go to args.log; "--print FILE" prints FILE, "--exit N"
        // exits with N and "--crash" kills it.
        Put("fake-game", "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.log\ncode=0\n"
                         "while [ $# -gt 0 ]; do\n  case \"$1\" in\n"
                         "    --print) cat \"$2\"; shift ;;\n    --exit) code=$2; shift ;;\n"
                         "    --crash) kill -SEGV $$ ;;\n  esac\n  shift\ndone\nexit $code\n");
        ::chmod(Path("fake-game").c_str(), 0755);
        // Two loads, as the turn falls from 120 back to 0 at the RESET line, and a last line
        // without a turn. The bounds in the tests below are worked out from these turns, so
        // changing one means checking them all.
        Put("run.out", "event 0 script harness\n"
                       "event 0 build 100 craft team 1\n"
                       "drive 60 skip\n"
                       "event 120 cin end 1 intro\n"
                       "event 0 mission RESET\n"
                       "event 30 checkpoint load 1\n"
                       "event 90 mission SUCCESS\n"
                       "audit end 0\n");
    }

    // `file` may be several names parted by blanks, as it goes into the shell command unquoted.
    // `extra` holds further options for the scenario program and comes before the files.
    Run Scenario(const std::string& file, const std::string& extra = "") const {
        return Tool(KEDO_SCENARIO, "--game ./fake-game --disc somedisc " + extra + " " + file);
    }
};

// Each bound is met by the prepared output. The skip is 60 turns after the start, where "after 1
// within 1" allows 59 to 61. The checkpoint is 30 turns after the reset, with 29 needed, and the
// success 60 turns after the checkpoint, with 64 allowed. The last expect has no bound because its
// line has no turn.
TEST_F(ScenarioTest, APassingScenarioRunsTheGameAsDescribed) {
    Put("s/pass.scn", "# set-up, skip, reset and the outcome\nworld harness.wld\nframes 600\n"
                      "option --print ../run.out\nat 60 skip\non event * cin end ... : reset\n"
                      "expect event 0 script harness\n"
                      "expect drive * skip after 1 within 1\n"
                      "expect event * cin ... within 1.0\n"
                      "expect event 0 mission RESET\n"
                      "expect event * checkpoint load * after 0.5\n"
                      "expect event * mission SUCCESS within 1.05\n"
                      "expect audit end 0\n"
                      "forbid event * mission FAILURE\nforbid audit missing ...\n");
    const Run run = Scenario("s/pass.scn");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "PASS s/pass.scn\n");
    // Pins the whole command line in order: the switches, disc, frames, the scenario itself as
    // drive file, its options and last the world. The option's file is given by its path beside
    // the scenario in "s", while the world's name is passed on as written.
    EXPECT_EQ(Get("args.log"), "--headless\n--no-gpu\n--trace-events\n--audit-names\n--disc\nsomedisc\n"
                               "--frames\n600\n--drive\n" +
                                   Path("s/pass.scn") + "\n--print\n" + Path("s/../run.out") +
                                   "\nharness.wld\n");
}

TEST_F(ScenarioTest, EachFailureGivesItsLineAndExitOne) {
    struct Case {
        const char* lines;
        const char* why;
    };
    // For the bounds, 1.1 seconds are 66 turns, so at least 65 are needed, and 0.9 are 54, so at
    // most 55 are allowed; the skip comes at 60. In the exit code case the expect itself is met,
    // so only the code can fail the run. Code 139 is the shell's 128 plus 11, the number of
    // SIGSEGV.
    const Case cases[] = {
        // The order counts: a line before the previous expect's does not meet it.
        {"expect event * mission SUCCESS\nexpect event * build ...\n", "expect not met: event * build ..."},
        {"expect event * nothing\n", "expect not met: event * nothing"},
        // Fields count: a pattern without "..." matches only lines of its length.
        {"expect event 0 build 100\n", "expect not met: event 0 build 100"},
        // Bounds: 60 turns from the script's line to the skip, one turn either way.
        {"expect event 0 script harness\nexpect drive 60 skip after 1.1\n", "expect not met: drive 60 skip"},
        {"expect event 0 script harness\nexpect drive 60 skip within 0.9\n", "expect not met: drive 60 skip"},
        // A bound never spans two loads.
        {"expect event * cin end ...\nexpect event * checkpoint ... within 100\n",
         "expect not met: event * checkpoint ..."},
        {"forbid event * mission SUCCESS\n", "forbidden line: event 90 mission SUCCESS"},
        {"option --exit 3\nexpect audit end 0\n", "game exited with code 3"},
        {"option --crash\n", "game exited with code 139"},
    };
    for (const Case& c : cases) {
        Put("f/fail.scn", std::string("world harness.wld\nframes 10\noption --print ../run.out\n") + c.lines);
        const Run run = Scenario("f/fail.scn", "--keep kept");
        EXPECT_EQ(run.status, 1) << c.lines;
        EXPECT_EQ(run.out, std::string("FAIL f/fail.scn: ") + c.why + "\n") << c.lines;
        // The output is kept for a failed run under the scenario's bare name, with ".out" for its
        // extension. The 22 characters are the length of the first line's text.
        EXPECT_EQ(Get("kept/fail.out").substr(0, 22), "event 0 script harness") << c.lines;
        // Cleared so that the next case can't pass on a file left by this one.
        std::filesystem::remove_all(Path("kept"));
    }
}

// The failing scenario stands in the middle, so the second PASS line shows that the run went on
// after it, and the exit status that a later pass doesn't hide the failure.
TEST_F(ScenarioTest, OneFailureAmongPassesExitsOneAndEveryFileIsRun) {
    Put("a.scn", "world a.wld\nframes 1\noption --print run.out\nexpect audit end 0\n");
    Put("b.scn", "world b.wld\nframes 1\noption --print run.out\nexpect audit end 1\n");
    const Run run = Scenario("a.scn b.scn a.scn");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "PASS a.scn\nFAIL b.scn: expect not met: audit end 1\nPASS a.scn\n");
    // Without "--keep" no such folder appears, even though one scenario failed.
    EXPECT_FALSE(std::filesystem::exists(Path("kept")));
}

TEST_F(ScenarioTest, ABadScenarioGivesItsMessageAndNothingRuns) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Each message starts with the line number it is reported at. A missing "world" or "frames" is
    // known only at the end of the file, so it carries the last line's number. The twenty-digit
    // frame count is there for strtol's range error.
    const Case cases[] = {
        {"frames 10\n", "1: the scenario has no \"world\" line"},
        {"world a.wld\n", "1: the scenario has no \"frames\" line"},
        {"world a.wld\nframes ten\n", "2: \"frames\" takes a number of frames from 1 to 100000000"},
        {"world a.wld\nframes 0\n", "2: \"frames\" takes a number of frames from 1 to 100000000"},
        {"world a.wld\nframes 99999999999999999999\n",
         "2: \"frames\" takes a number of frames from 1 to 100000000"},
        {"world a.wld b.wld\nframes 1\n", "1: \"world\" takes one file name"},
        {"world a.wld\nframes 1\nworld b.wld\n", "3: a second \"world\""},
        {"world a.wld\nframes 1\nexpect\n", "3: \"expect\" needs a pattern"},
        {"world a.wld\nframes 1\nexpect x after soon\n",
         "3: \"soon\" is not a number of seconds from 0 to 1000000"},
        {"world a.wld\nframes 1\nexpect x within -1\n",
         "3: \"-1\" is not a number of seconds from 0 to 1000000"},
        {"world a.wld\nframes 1\nforbid ... x\n", "3: \"...\" comes only last in a pattern"},
        {"world a.wld\nframes 1\noption\n", "3: \"option\" needs an option"},
        {"world a.wld\nframes 1\nexpecting x\n", "3: unknown word \"expecting\""},
        {"world a.wld\nframes 1\nexpect \"x y\n", "3: a quote is not closed"},
    };
    Put("good.scn", "world a.wld\nframes 1\n");
    for (const Case& c : cases) {
        Put("bad.scn", c.text);
        // The good scenario comes first on purpose: if files were read and run one by one, it
        // would have started the game and left args.log before the bad one was reached.
        const Run run = Scenario("good.scn bad.scn");
        EXPECT_EQ(run.status, 2) << c.text;
        EXPECT_EQ(run.err, std::string("scenario bad.scn:") + c.message + "\n") << c.text;
        EXPECT_EQ(run.out, "") << c.text;
        EXPECT_FALSE(std::filesystem::exists(Path("args.log"))) << c.text;
    }
    // A scenario file that doesn't exist gives the same status as a malformed one.
    EXPECT_EQ(Scenario("missing.scn").status, 2);
}

TEST(ScenarioPattern, FieldsMatchExactlyAnyOneOrTheRest) {
    struct Case {
        std::vector<std::string> pattern;
        const char* line;
        bool matches;
    };
    // The less obvious cases: "..." accepts no fields, even on an empty line; blanks and tabs in a
    // row part fields once; and a pattern field holding a blank can't match, because the line is
    // split at its blanks.
    const Case cases[] = {
        {{"event", "*", "kill", "1", "2"}, "event 40 kill 1 2", true},
        {{"event", "*", "kill", "1", "2"}, "event 40 kill 1 2 3", false},
        {{"event", "*", "kill", "1", "2"}, "event 40 kill 1", false},
        {{"event", "*", "kill", "..."}, "event 40 kill", true},
        {{"event", "*", "kill", "..."}, "event 40 kills 1", false},
        {{"event", "*", "*"}, "event  40\tkill", true},
        {{"a b"}, "a b", false},
        {{"..."}, "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(scenario::Matches(c.pattern, c.line), c.matches) << c.line;
}

} // namespace
