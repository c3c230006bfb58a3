/*
 * Feeds script text through PadScript and reads the ports back through the pad library, so most
 * checks cover the whole way from a written line to what a pad read returns. Those tests parse or
 * load first, then call Start, then Apply with rising read numbers, since a script only moves
 * forward. The ports belong to the pad library and not to the script, so the fixture resets them
 * around each test. The tests of refused input stop at the error text and never touch a port. The
 * last test plays the demo's own script file read by read.
 */
#include "main/PadScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using host::main::PadScript;
using host::pad::Status;

// The pad library's state outlives a test, so it is reset before as well as after: a test neither
// inherits injected readings nor leaves its own behind. Devices are started with false, as the
// program does for a headless run.
class PadScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::pad::ResetForTests();
        host::pad::StartDevices(false);
    }
    void TearDown() override { host::pad::ResetForTests(); }

    // Reads all ports, as the library does in one call, and returns one of them. No clamp is
    // applied, so the tests see the numbers as the script gave them.
    static Status ReadPad(int pad) {
        Status status[host::pad::kMaxControllers];
        host::pad::Read(status);
        return status[pad];
    }
};

// Fields persist per pad until a later line for that pad changes them; pads no line names stay
// connected and idle; a line applies from its own read on.
TEST_F(PadScriptTest, FieldsPersistPerPadFromTheirRead) {
    PadScript script;
    int line = 0;
    std::string message;
    // The comment, the empty line and the line of blanks must all be skipped. Read 10 has lines
    // for two pads, and read 20 has two lines for the same pad whose fields must add up.
    ASSERT_TRUE(script.Parse("# read pad fields\n"
                             "0 0 stick=0,127\n"
                             "\n"
                             "   \n"
                             "10 0 buttons=X+START cstick=-5,6\n"
                             "10 2 triggers=200,255 buttons=A\n"
                             "20 0 stick=-128,0 buttons=\n"
                             "20 0 triggers=1,2\n",
                             line, message))
        << line << ": " << message;
    script.Start();
    struct Expect {
        int read;
        int pad;
        uint16_t button;
        int8_t stickX, stickY, substickX, substickY;
        uint8_t triggerL, triggerR;
    };
    const uint16_t xStart = host::pad::kButtonX | host::pad::kButtonStart;
    // Rows must stay in rising order of read, as one script plays through them all. Read 9 shows
    // that the lines for 10 do not come early. At read 20 pad 0 has its new stick, no buttons and
    // triggers 1,2, but still the cstick -5,6 from read 10.
    const Expect expected[] = {
        {0, 0, 0, 0, 127, 0, 0, 0, 0},
        {0, 1, 0, 0, 0, 0, 0, 0, 0},
        {9, 0, 0, 0, 127, 0, 0, 0, 0},
        {9, 2, 0, 0, 0, 0, 0, 0, 0},
        {10, 0, xStart, 0, 127, -5, 6, 0, 0},
        {10, 2, host::pad::kButtonA, 0, 0, 0, 0, 200, 255},
        {19, 0, xStart, 0, 127, -5, 6, 0, 0},
        {20, 0, 0, -128, 0, -5, 6, 1, 2},
        {500, 2, host::pad::kButtonA, 0, 0, 0, 0, 200, 255},
        {500, 3, 0, 0, 0, 0, 0, 0, 0},
    };
    // Reads between rows are skipped; Apply catches up on any steps due in the gap, and a second
    // call for the same read changes nothing.
    for (const Expect& e : expected) {
        script.Apply(e.read);
        const Status s = ReadPad(e.pad);
        const std::string where = "read " + std::to_string(e.read) + " pad " + std::to_string(e.pad);
        // Checked for pads 1 and 3 as well, which no line names: Start alone must make them read
        // as connected.
        EXPECT_EQ(s.err, host::pad::kErrNone) << where;
        EXPECT_EQ(s.button, e.button) << where;
        EXPECT_EQ(s.stickX, e.stickX) << where;
        EXPECT_EQ(s.stickY, e.stickY) << where;
        EXPECT_EQ(s.substickX, e.substickX) << where;
        EXPECT_EQ(s.substickY, e.substickY) << where;
        EXPECT_EQ(s.triggerL, e.triggerL) << where;
        EXPECT_EQ(s.triggerR, e.triggerR) << where;
    }
}

// Every button name sets its own bit.
TEST_F(PadScriptTest, ButtonNamesMapToTheirBits) {
    // Written out a second time on purpose of comparison: a wrong bit in the parser's own table
    // shows up as a difference from this one.
    const struct {
        const char* name;
        uint16_t bit;
    } names[] = {
        {"A", host::pad::kButtonA},       {"B", host::pad::kButtonB},
        {"X", host::pad::kButtonX},       {"Y", host::pad::kButtonY},
        {"Z", host::pad::kTriggerZ},      {"L", host::pad::kTriggerL},
        {"R", host::pad::kTriggerR},      {"START", host::pad::kButtonStart},
        {"UP", host::pad::kButtonUp},     {"DOWN", host::pad::kButtonDown},
        {"LEFT", host::pad::kButtonLeft}, {"RIGHT", host::pad::kButtonRight},
    };
    for (const auto& n : names) {
        PadScript script;
        int line = 0;
        std::string message;
        // Uses port 1, so a reading that went to port 0 regardless of the line would fail.
        ASSERT_TRUE(script.Parse(std::string("0 1 buttons=") + n.name + "\n", line, message)) << message;
        script.Start();
        script.Apply(0);
        // Compares the whole mask, so an extra bit fails too. The button of the name before is
        // gone because Start puts each port back to idle.
        EXPECT_EQ(ReadPad(1).button, n.bit) << n.name;
    }
}

// The clamps of the pad library apply to scripted readings as to a device's.
TEST_F(PadScriptTest, ScriptedReadingsAreClampedLikeADevice) {
    PadScript script;
    int line = 0;
    std::string message;
    ASSERT_TRUE(script.Parse("0 0 stick=127,-128 cstick=5,-127 triggers=255,10\n", line, message)) << message;
    script.Start();
    script.Apply(0);
    Status status[host::pad::kMaxControllers];
    host::pad::Read(status);
    // Read leaves the values raw, so the clamp is a separate call here. Full readings come down to
    // the library's ranges, while the small ones, cstick 5 and trigger 10, fall to 0.
    host::pad::Clamp(status);
    EXPECT_EQ(status[0].stickX, host::pad::kStickRange);
    EXPECT_EQ(status[0].stickY, -host::pad::kStickRange);
    EXPECT_EQ(status[0].substickX, 0);
    EXPECT_EQ(status[0].substickY, -host::pad::kSubstickRange);
    EXPECT_EQ(status[0].triggerL, host::pad::kTriggerRange);
    EXPECT_EQ(status[0].triggerR, 0);
}

// Each case gives the line number expected and only the telling part of the message, which is
// searched for, so the rest of the wording may change.
TEST_F(PadScriptTest, RefusesMalformedLinesNamingLineAndFault) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"0 0\n", 1, "needs FRAME PAD FIELD"},
        {"0\n", 1, "needs FRAME PAD FIELD"},
        {"# c\n0 4 stick=0,0\n", 2, "pad '4' is not a number from 0 to 3"},
        {"0 -1 stick=0,0\n", 1, "pad '-1'"},
        {"-1 0 stick=0,0\n", 1, "frame '-1'"},
        {"x 0 stick=0,0\n", 1, "frame 'x'"},
        {"99999999999 0 stick=0,0\n", 1, "frame '99999999999'"},
        {"0 0 wheel=1\n", 1, "unknown field 'wheel=1'"},
        {"0 0 stick\n", 1, "unknown field 'stick'"},
        {"0 0 Stick=0,0\n", 1, "unknown field 'Stick=0,0'"},
        {"0 0 stick=128,0\n", 1, "stick needs X,Y from -128 to 127, not '128,0'"},
        {"0 0 stick=0,-129\n", 1, "stick needs X,Y"},
        {"0 0 stick=0\n", 1, "stick needs X,Y"},
        {"0 0 stick=0,0,0\n", 1, "stick needs X,Y"},
        {"0 0 stick=+1,0\n", 1, "stick needs X,Y"},
        {"0 0 cstick=0,200\n", 1, "cstick needs X,Y"},
        {"0 0 triggers=256,0\n", 1, "triggers needs L,R from 0 to 255, not '256,0'"},
        {"0 0 triggers=0,-1\n", 1, "triggers needs L,R"},
        {"0 0 buttons=A+\n", 1, "unknown button ''"},
        {"0 0 buttons=a\n", 1, "unknown button 'a'"},
        {"0 0 buttons=A+SELECT\n", 1, "unknown button 'SELECT'"},
        {"0 0 stick=0,0 stick=1,1\n", 1, "field 'stick' given twice"},
        {"5 0 stick=0,0\n5 1 stick=0,0\n4 0 stick=0,0\n", 3, "frame 4 comes before frame 5 above it"},
    };
    for (const Case& c : cases) {
        PadScript script;
        int line = 0;
        std::string message;
        EXPECT_FALSE(script.Parse(c.text, line, message)) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.text << " -> " << message;
        // Matters most for the last case, where two good lines were already stored when the third
        // was refused.
        EXPECT_TRUE(script.Steps().empty()) << c.text;
    }
}

TEST_F(PadScriptTest, LoadNamesFileAndLine) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kedo_pad_script_test";
    std::filesystem::create_directories(dir);
    const std::string bad = (dir / "bad.pad").string();
    std::ofstream(bad) << "0 0 stick=0,0\n\n12 3 buttons=Q\n";
    PadScript script;
    std::string error;
    EXPECT_FALSE(script.Load(bad, error));
    EXPECT_EQ(error, "pad script " + bad +
                         ":3: unknown button 'Q' (buttons are A B X Y Z L R START UP DOWN LEFT "
                         "RIGHT joined by '+')");

    EXPECT_FALSE(script.Load((dir / "missing.pad").string(), error));
    // rfind with position 0 can match only at the start, so this tests the prefix. An unreadable
    // file has no line number, so the reason follows the path directly.
    EXPECT_EQ(error.rfind("pad script " + (dir / "missing.pad").string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_FALSE(script.Load(dir.string(), error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    // Reached even when a check above fails, since they are EXPECTs, which do not leave the test.
    std::filesystem::remove_all(dir);
}

// The demo drive: 2 s at rest, 4 s of full throttle, 3 s of full throttle and full steer, 2 s of full
// throttle and full strafe, then presses of the target-lock button (X in the default bindings), at
// 60 reads a second.
TEST_F(PadScriptTest, DemoDriveFollowsItsTimetable) {
    PadScript script;
    std::string error;
    ASSERT_TRUE(script.Load(KEDO_DEMO_SOURCE "/drive.pad", error)) << error;
    script.Start();
    struct Phase {
        int first, last;
        int8_t stickX, stickY, substickX;
    };
    // At 60 reads a second, 2 s are reads 0 to 119, the next 4 s end at 359, 3 s more at 539 and
    // the last 2 s at 659. Both ends are included.
    const Phase phases[] = {
        {0, 119, 0, 0, 0},
        {120, 359, 0, 127, 0},
        {360, 539, 127, 127, 0},
        {540, 659, 0, 127, 127},
    };
    for (const Phase& p : phases) {
        for (int read = p.first; read <= p.last; ++read) {
            script.Apply(read);
            const Status s = ReadPad(0);
            // ASSERT ends the test at the first wrong read; a shifted phase would otherwise report
            // the same fault for each read after it.
            ASSERT_EQ(s.stickX, p.stickX) << read;
            ASSERT_EQ(s.stickY, p.stickY) << read;
            ASSERT_EQ(s.substickX, p.substickX) << read;
            ASSERT_EQ(s.substickY, 0) << read;
            // The camera toggle (Y) is pressed once on the strafing stretch.
            const bool toggle = read >= 620 && read < 624;
            // Equality on the whole mask also proves that no other button is down in these phases.
            ASSERT_EQ(s.button, toggle ? host::pad::kButtonY : 0) << read;
        }
    }
    int presses = 0;
    bool held = false;
    // Reads 660 to 899 are 4 s. A press is counted where the button goes from up to down, so
    // holding it for several reads counts once. Starting with held false is right because the loop
    // above found X up at read 659.
    for (int read = 660; read < 900; ++read) {
        script.Apply(read);
        const bool down = (ReadPad(0).button & host::pad::kButtonX) != 0;
        if (down && !held) ++presses;
        held = down;
    }
    EXPECT_GE(presses, 2);
    // The last press must be released before read 900, or the button would stay down, as fields
    // persist after the script's end.
    EXPECT_FALSE(held);
}

} // namespace
