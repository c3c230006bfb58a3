#include "main/PadScript.h"

#include <gtest/gtest.h>

namespace {

using host::main::PadScript;

TEST(PadScriptTest, StatesTakeOverAtTheirFrameAndStayUntilReplaced) {
    host::pad::ResetForTests();
    host::pad::StartDevices(false);
    PadScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("# frame pad buttons x y\n"
                             "0 0 0 0 0\n"
                             "\n"
                             "10 0 0x0100 127 -128\n"
                             "10 2 0x1000 0 0 -5 6 200 255\n"
                             "20 0 0 0 0\n",
                             error))
        << error;
    ASSERT_EQ(script.Steps().size(), 4u);
    struct Expect {
        int frame;
        int pad;
        uint16_t button;
        int8_t stickX, stickY, substickX, substickY;
        uint8_t triggerL, triggerR;
    };
    const Expect expected[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {9, 0, 0, 0, 0, 0, 0, 0, 0},
        {10, 0, 0x0100, 127, -128, 0, 0, 0, 0},
        {10, 2, 0x1000, 0, 0, -5, 6, 200, 255},
        {19, 0, 0x0100, 127, -128, 0, 0, 0, 0},
        {25, 0, 0, 0, 0, 0, 0, 0, 0},
        {25, 2, 0x1000, 0, 0, -5, 6, 200, 255},
    };
    for (const Expect& e : expected) {
        script.Apply(e.frame);
        host::pad::Status status[host::pad::kMaxControllers];
        host::pad::Read(status);
        const host::pad::Status& s = status[e.pad];
        EXPECT_EQ(s.button, e.button) << "frame " << e.frame << " pad " << e.pad;
        EXPECT_EQ(s.stickX, e.stickX) << e.frame;
        EXPECT_EQ(s.stickY, e.stickY) << e.frame;
        EXPECT_EQ(s.substickX, e.substickX) << e.frame;
        EXPECT_EQ(s.substickY, e.substickY) << e.frame;
        EXPECT_EQ(s.triggerL, e.triggerL) << e.frame;
        EXPECT_EQ(s.triggerR, e.triggerR) << e.frame;
    }
    host::pad::ResetForTests();
}

TEST(PadScriptTest, RefusesMalformedLinesNamingThem) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"0 0 0 0\n", "line 1: needs FRAME PAD"},
        {"0 0 0 0 0 0\n", "line 1: needs FRAME PAD"},
        {"0 4 0 0 0\n", "line 1: pad '4' is not a number from 0 to 3"},
        {"# c\n0 0 0x10000 0 0\n", "line 2: buttons '0x10000'"},
        {"0 0 0 128 0\n", "line 1: stick x '128'"},
        {"0 0 0 0 -129\n", "line 1: stick y '-129'"},
        {"0 0 0 0 0 0 0 256 0\n", "line 1: left trigger '256'"},
        {"-1 0 0 0 0\n", "line 1: frame '-1'"},
        {"0 0 0 0 zero\n", "line 1: stick y 'zero'"},
        {"5 0 0 0 0\n4 0 0 0 0\n", "line 2: frame 4 comes before the line above it"},
    };
    for (const Case& c : cases) {
        PadScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
        EXPECT_TRUE(script.Steps().empty()) << c.text;
    }
}

TEST(PadScriptTest, LoadNamesTheFileThatCannotBeRead) {
    PadScript script;
    std::string error;
    EXPECT_FALSE(script.Load("/nonexistent/pads.txt", error));
    EXPECT_NE(error.find("/nonexistent/pads.txt"), std::string::npos) << error;
    EXPECT_FALSE(script.Load("/", error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
}

} // namespace
