/*
 * Drives the console through its public functions and the variable tree, then compares the lines
 * that come out. A capturing writer appends text and colour to one global list, so a test has to
 * clear that list or count what it already holds. The fixture starts the variable system before
 * the console and stops them in reverse. The lifetime test runs both itself, because it needs
 * orders of calls the fixture rules out.
 */
#include "engine/config/Console.h"

#include "engine/config/ConsoleOutput.h"
#include "engine/core/KedoCRC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Line {
    std::string text;
    unsigned int colour;
    // Text and colour compare together, so the right words in the wrong colour still fail.
    bool operator==(const Line& o) const { return text == o.text && colour == o.colour; }
};

// gtest prints mismatching lines through this operator; eight hex digits and the terminator fit
// the buffer easily.
std::ostream& operator<<(std::ostream& out, const Line& line) {
    char colour[16];
    std::snprintf(colour, sizeof colour, "%08X", line.colour);
    return out << '"' << line.text << "\" " << colour;
}

std::vector<Line> gLines;

// Gives the whole int range as limits. The minimum is a subtraction because 2147483648 does not
// fit an int, so it cannot be written as a negated int literal.
VarSys::VarItemInteger* CreateInteger(const char* path, int value, unsigned int flags) {
    return VarSys::CreateInteger(path, value, flags, -2147483647 - 1, 2147483647);
}

void Capture(const char* text, unsigned int colour) {
    // Line copies the text into its own string, since the pointer is good only during the call.
    gLines.push_back({text, colour});
}

// Written out again instead of taken from Console, so a changed default colour there fails the
// expectations.
constexpr unsigned int kYellow = 0xFFFF00FFu, kRed = 0xFF0000FFu, kCyan = 0x00FFFFFFu,
                       kDarkCyan = 0x00A0A0FFu;

class ConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        gLines.clear();
        // Capturing starts before either system does, so lines written during start-up land in
        // gLines and not in the debug output.
        ConsoleOutput::SetWriter(Capture);
        VarSys::Init();
        Console::Init();
    }
    void TearDown() override {
        Console::Done();
        VarSys::Done();
        // The level is static and outlives the test; left at 1, it would make the next test read
        // the wrong argument variables.
        Console::CmdParse::stackLevel = 0;
        ConsoleOutput::SetWriter(nullptr);
    }
};

TEST_F(ConsoleTest, InitPublishesTheConsoleVariables) {
    struct Case {
        const char* path;
        int type;
        unsigned int value;
        unsigned int flags;
        // The pointer Console holds for this item; null for the command, which has none.
        VarSys::VarItemInteger* kept;
    };
    const Case cases[] = {
        {"console.log", VarSys::kInteger, 0, 1, Console::logOutput},
        {"console.dump", VarSys::kCmd, 0, 1, nullptr},
        {"console.clrmsg", VarSys::kInteger, kYellow, 2, Console::clrMsg},
        {"console.clrerr", VarSys::kInteger, kRed, 2, Console::clrErr},
        {"console.clrvar", VarSys::kInteger, kCyan, 2, Console::clrVar},
        {"console.clrcmd", VarSys::kInteger, kDarkCyan, 2, Console::clrCmd},
        {"console.clrscope", VarSys::kInteger, kYellow, 2, Console::clrScope},
    };
    EXPECT_TRUE(Console::sysInit);
    auto* scope = static_cast<VarSys::VarScope*>(VarSys::FindVarItem("console"));
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->GetHandler(), &Console::CmdHandler);
    // Created in the table's order.
    VarSys::VarItem* child = scope->GetChild();
    // Finds each item by path while stepping along the sibling chain, so a missing, extra or
    // reordered item before the last row shows up as a mismatch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        VarSys::VarItem* item = VarSys::FindVarItem(c.path);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item, child);
        child = child ? child->GetSibling() : nullptr;
        EXPECT_EQ(item->GetType(), c.type);
        EXPECT_EQ(item->GetFlags(), c.flags);
        // The id is the CRC of the full path, "console.log" and not just "log".
        EXPECT_EQ(item->GetId(), CalcLowerCRC(c.path, 0));
        if (c.type == VarSys::kInteger) {
            auto* integer = static_cast<VarSys::VarItemInteger*>(item);
            // Colours are stored as int, so 0xFFFF00FF reads back negative; the conversion to
            // unsigned restores the packed value.
            EXPECT_EQ(unsigned(integer->GetInteger()), c.value);
            EXPECT_EQ(integer->GetMinimum(), -2147483647 - 1);
            EXPECT_EQ(integer->GetMaximum(), 2147483647);
            EXPECT_EQ(integer, c.kept);
        }
    }
    // The header holds these CRCs as plain literals; a renamed path would leave them matching no
    // item.
    EXPECT_EQ(Console::kDumpId, CalcLowerCRC("console.dump", 0));
    EXPECT_EQ(Console::kLogId, CalcLowerCRC("console.log", 0));
}

TEST_F(ConsoleTest, DumpListsTheRootCommandsVariablesThenScopeNames) {
    CreateInteger("x", 3, 0);
    VarSys::CreateCmd("quit", 0);
    CreateInteger("view.fov", 60, 0);
    // Runs the command through its item instead of calling CmdHandler. "x" was created before
    // "quit" but is expected after it, since commands are listed before variables.
    VarSys::FindVarItem("console.dump")->TriggerCallBack();
    // Scopes of the root show by name only: their items are listed by dumping them.
    const std::vector<Line> expected = {
        {"Cmd quit", kDarkCyan},
        {"x = 3", kCyan},
        {"[console]", kYellow},
        {"[view]", kYellow},
    };
    EXPECT_EQ(gLines, expected);
}

TEST_F(ConsoleTest, ListingShowsEveryKindInItsColour) {
    VarSys::CreateString("s.text", "hello", 0);
    VarSys::CreateFloat("s.speed", 2.5f, 0, 0.0f, 10.0f);
    // Hidden, so it is missing from the expected lines even though the listing asks for variables.
    CreateInteger("s.secret", 1, VarSys::kHidden);
    VarSys::CreateCmd("s.go", 0);
    CreateInteger("s.inner.deep", 4, 0); // a child scope shows by name only
    VarSys::CreateCmd("s.inner.cmd", 0);
    gLines.clear();
    // 7 is scopes, commands and variables together. The scope stands at indent 4 and its children
    // two further in, at 6.
    Console::DisplayVarItem(VarSys::FindVarItem("s"), 4, 7);
    const std::vector<Line> expected = {
        {"    [s]", kYellow},          {"      Cmd go", kDarkCyan}, {"      text = \"hello\"", kCyan},
        {"      speed = 2.50", kCyan}, {"      [inner]", kYellow},
    };
    EXPECT_EQ(gLines, expected);

    struct Case {
        unsigned int what;
        std::vector<std::string> lines;
    };
    // The scope's own line appears whatever the bits. In the second row kNameOnly overrides the
    // three show bits, leaving the same single line as 0.
    const Case cases[] = {
        {0, {"[s]"}},
        {8 | 7, {"[s]"}},
        {1, {"[s]", "  [inner]"}},
        {2, {"[s]", "  Cmd go"}},
        {4, {"[s]", "  text = \"hello\"", "  speed = 2.50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gLines.clear();
        Console::DisplayVarItem(VarSys::FindVarItem("s"), 0, c.what);
        std::vector<std::string> texts;
        // Colours were checked above, so only the texts are compared here.
        for (const Line& l : gLines) texts.push_back(l.text);
        EXPECT_EQ(texts, c.lines);
    }
}

TEST_F(ConsoleTest, BinaryShowsItsSizeAndAtMostTwelveBytes) {
    auto* item = new (false) VarSys::VarItemBinary("blob", CalcLowerCRC("blob", 0), 0);
    item->Attach(VarSys::gScope);
    // Drops the creator's reference; the scope's own keeps the item alive, so the raw pointer
    // stays usable while it is attached.
    item->Release();
    struct Case {
        std::vector<unsigned char> bytes;
        const char* line;
    };
    // The number in brackets is the full size even when the bytes are cut: 14 bytes print "(14)"
    // but stop at 0C. Each byte is followed by a space, the last one too.
    const Case cases[] = {
        {{}, "Binary (0) "},
        {{0x00, 0xAB, 0x7F}, "Binary (3) 00 AB 7F "},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, "Binary (14) 01 02 03 04 05 06 07 08 09 0A 0B 0C "},
    };
    for (const Case& c : cases) {
        item->SetBinary(unsigned(c.bytes.size()), c.bytes.data());
        gLines.clear();
        Console::DisplayVarItem(item, 0, 7);
        // Stops the test here if nothing was written, since the next line indexes the list.
        ASSERT_EQ(gLines.size(), 1u);
        EXPECT_EQ(gLines[0], (Line{c.line, kCyan}));
    }
}

TEST_F(ConsoleTest, UnknownAndNamelessItems) {
    // A plain item has no type of its own; the root scope has no name.
    VarSys::VarItem plain("plain", 0, 0);
    Console::DisplayVarItem(&plain, 2, 7);
    Console::DisplayVarItem(nullptr, 0, 7);
    auto* root = VarSys::gScope;
    // Marks the place after the null item, so a line written for it would show up before the
    // marker.
    gLines.push_back({"--", 0});
    Console::DisplayVarItem(root, 0, 8);
    const std::vector<Line> expected = {
        {"  ** Uninitialized item **", kRed},
        {"--", 0},
        {"[]", kYellow},
    };
    EXPECT_EQ(gLines, expected);
}

TEST_F(ConsoleTest, LogChangesAreAnnouncedInTheMessageColour) {
    Console::logOutput->SetInteger(1);
    // Changing a colour writes no line of its own; it only shows in the next message. That is why
    // three changes give two lines.
    Console::clrMsg->SetInteger(0x11223344);
    Console::logOutput->SetInteger(0);
    const std::vector<Line> expected = {
        {"Console file logging is now ON", kYellow},
        {"Console file logging is now OFF", 0x11223344u},
    };
    EXPECT_EQ(gLines, expected);
    // Ids that match neither the dump nor the log command write nothing, so the count stays at 2.
    Console::CmdHandler(0x12345678u);
    Console::CmdHandler(0);
    EXPECT_EQ(gLines.size(), 2u);
}

TEST_F(ConsoleTest, MessagesAreShownUnchanged) {
    Console::Message("100%% sure");
    // The percent signs arrive as an argument and must come out as they are. Formatting the
    // finished line a second time would read arguments that do not exist, and %n would write
    // through one.
    Console::Message("%s", "50%d %s %n");
    Console::Message("%d of %d", 3, 10);
    Console::Display(0x01020304u, "[%s]", "x");
    const std::vector<Line> expected = {
        {"100% sure", kYellow},
        {"50%d %s %n", kYellow},
        {"3 of 10", kYellow},
        {"[x]", 0x01020304u},
    };
    EXPECT_EQ(gLines, expected);
}

// Every line is cut to the 512-byte buffer, whatever makes it long.
TEST_F(ConsoleTest, LongLinesAreCutToTheBuffer) {
    // Far longer than the buffer: 511 characters survive, and the terminator takes the last of the
    // 512 bytes.
    const std::string longText(5000, 'z');
    VarSys::CreateString("long", longText.c_str(), 0);
    Console::Message("%s", longText.c_str());
    Console::Display(kRed, "%s%s", longText.c_str(), longText.c_str());
    Console::DisplayVarItem(VarSys::FindVarItem("long"), 0, 7);
    // The indent alone overfills the line, so the scope's name is cut off and 511 spaces remain.
    Console::DisplayVarItem(VarSys::FindVarItem("console"), 100000, 7);
    // The largest indent: two more for the children would wrap round to 1 in unsigned arithmetic.
    // Only the length of these lines is checked.
    Console::DisplayVarItem(VarSys::FindVarItem("console"), 0xFFFFFFFFu, 7);
    ASSERT_GE(gLines.size(), 5u);
    for (const Line& line : gLines) EXPECT_LE(line.text.size(), Console::kBufferSize - 1);
    // Index 0 is the Message, 1 the Display, 2 the string variable and 3 the first line of the
    // listing at indent 100000.
    EXPECT_EQ(gLines[0].text, longText.substr(0, 511));
    EXPECT_EQ(gLines[2].text.substr(0, 8), "long = \"");
    EXPECT_EQ(gLines[3].text, std::string(511, ' '));
}

TEST_F(ConsoleTest, ArgumentsOfTheCommandBeingRun) {
    // No count variable exists yet, so the result is 1, and each getter below refuses argument 1.
    EXPECT_EQ(Console::ArgCount(), 1u);
    int i = -1;
    float f = -1.0f;
    const char* s = nullptr;
    EXPECT_FALSE(Console::GetArgInteger(1, i));
    EXPECT_FALSE(Console::GetArgFloat(1, f));
    EXPECT_FALSE(Console::GetArgString(1, s));

    // A count of 7 goes with arg1 to arg6, one more than the number of arguments.
    CreateInteger("console.stack0.argc", 7, 0);
    CreateInteger("console.stack0.arg1", 5, 0);
    VarSys::CreateFloat("console.stack0.arg2", -2.75f, 0, -10.0f, 10.0f);
    VarSys::CreateString("console.stack0.arg3", "abc", 0);
    VarSys::CreateFloat("console.stack0.arg4", 1e20f, 0, -1e30f, 1e30f);
    VarSys::CreateFloat("console.stack0.arg5", -1e20f, 0, -1e30f, 1e30f);
    VarSys::CreateCmd("console.stack0.arg6", 0);
    EXPECT_EQ(Console::ArgCount(), 7u);

    struct Case {
        unsigned int n;
        bool isInt;
        int intValue;
        bool isFloat;
        float floatValue;
        const char* text;
    };
    // Numbers convert both ways: 5 reads as 5.0, and -2.75 is cut towards zero to -2. Floats
    // beyond the int range stop at its ends, so 1e20 gives 2147483647. Strings and commands are
    // not numbers, and the last two rows name arguments that do not exist.
    const Case cases[] = {
        {1, true, 5, true, 5.0f, nullptr},
        {2, true, -2, true, -2.75f, nullptr},
        {3, false, 0, false, 0.0f, "abc"},
        {4, true, 2147483647, true, 1e20f, nullptr},
        {5, true, -2147483647 - 1, true, -1e20f, nullptr},
        {6, false, 0, false, 0.0f, nullptr},
        {7, false, 0, false, 0.0f, nullptr},
        {0xFFFFFFFFu, false, 0, false, 0.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Start values that match no row, so a getter that reports success without storing
        // anything is caught.
        int iv = 12345;
        float fv = 123.0f;
        const char* sv = nullptr;
        EXPECT_EQ(Console::GetArgInteger(c.n, iv), c.isInt);
        if (c.isInt) {
            EXPECT_EQ(iv, c.intValue);
        }
        EXPECT_EQ(Console::GetArgFloat(c.n, fv), c.isFloat);
        if (c.isFloat) {
            EXPECT_EQ(fv, c.floatValue);
        }
        EXPECT_EQ(Console::GetArgString(c.n, sv), c.text != nullptr);
        if (c.text) {
            EXPECT_STREQ(sv, c.text);
        }
    }

    // Another nesting level reads its own variables.
    Console::CmdParse::stackLevel = 1;
    EXPECT_EQ(Console::ArgCount(), 1u);
    EXPECT_FALSE(Console::GetArgInteger(1, i));
    CreateInteger("console.stack1.argc", -3, 0); // a count below 0 counts as none
    EXPECT_EQ(Console::ArgCount(), 1u);
    Console::CmdParse::stackLevel = 0;
    // The integer has to go first so that the same path can be created again as a float.
    VarSys::DeleteItem("console.stack0.argc");
    VarSys::CreateFloat("console.stack0.argc", 3.0f, 0, 0.0f, 9.0f); // not an integer: no count
    EXPECT_EQ(Console::ArgCount(), 1u);
}

TEST_F(ConsoleTest, DoneRemovesTheScope) {
    Console::Done();
    EXPECT_FALSE(Console::sysInit);
    EXPECT_EQ(VarSys::FindVarItem("console"), nullptr);
    EXPECT_EQ(Console::logOutput, nullptr);
    EXPECT_EQ(Console::clrMsg, nullptr);
    Console::Message("after");
    // With the console's variables gone, the message colour falls back to the default yellow.
    EXPECT_EQ(gLines.back(), (Line{"after", kYellow}));
    Console::Init();
    // The last item Init creates, so finding it shows the later part of the table was published
    // again too. TearDown then stops a running console as usual.
    EXPECT_NE(VarSys::FindVarItem("console.clrscope"), nullptr);
}

// Lifetimes the console does not control: it must neither crash nor read freed items.
TEST(ConsoleLifetimeTest, OutOfOrderUseIsHarmless) {
    gLines.clear();
    ConsoleOutput::SetWriter(Capture);
    // Without the variable system.
    Console::Message("early %d", 1);
    // With no variable tree the dump writes nothing, while the log id still reports OFF because
    // there is no variable to read.
    Console::CmdHandler(Console::kDumpId);
    Console::CmdHandler(Console::kLogId);
    int i = 0;
    EXPECT_FALSE(Console::GetArgInteger(1, i));
    EXPECT_EQ(Console::ArgCount(), 1u);
    Console::Init(); // nothing to publish into: the colours stay the defaults
    EXPECT_EQ(Console::clrMsg, nullptr);
    Console::Done();

    VarSys::Init();
    Console::Init();
    Console::Init();
    // Differs from the default, so the later lines show whether the colour came from the kept item
    // or the fallback.
    Console::clrMsg->SetInteger(0x0A0B0C0D);
    // The scope deleted behind the console's back, then the whole variable system.
    VarSys::DeleteItem("console");
    Console::Message("detached");
    VarSys::Done();
    // The console's own reference keeps the detached colour item readable even after the variable
    // system has stopped.
    Console::Message("gone");
    Console::CmdHandler(Console::kDumpId);
    Console::CmdHandler(Console::kLogId);
    // Gives up the kept items, so the last message is back in the default yellow.
    Console::Done();
    Console::Message("done");
    ConsoleOutput::SetWriter(nullptr);
    const std::vector<Line> expected = {
        {"early 1", kYellow},  {"Console file logging is now OFF", kYellow},     {"detached", 0x0A0B0C0Du},
        {"gone", 0x0A0B0C0Du}, {"Console file logging is now OFF", 0x0A0B0C0Du}, {"done", kYellow},
    };
    EXPECT_EQ(gLines, expected);
}

TEST(ConsoleOutputTest, TheStandInWritesToTheDebugOutput) {
    ConsoleOutput::SetWriter(nullptr);
    EXPECT_EQ(ConsoleOutput::GetWriter(), &ConsoleOutput::DebugWrite);
    testing::internal::CaptureStderr();
    // DebugWrite passes the text as an argument and not as the format, so "%s" comes out
    // literally.
    ConsoleOutput::Write("hello 100%s", 0xFFFFFFFFu);
    // Null text still ends its line, which accounts for the second newline expected below.
    ConsoleOutput::Write(nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "hello 100%s\n\n");
    ConsoleOutput::SetWriter(Capture);
    EXPECT_EQ(ConsoleOutput::GetWriter(), &Capture);
    ConsoleOutput::SetWriter(nullptr);
}

} // namespace
