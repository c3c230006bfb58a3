// Every tool answers a command line it cannot take the same way: its usage line on stderr and exit
// status 2, with nothing made.
#include "tools/RunTool_test.h"

namespace {

// Three tests run the tool programs found under KEDO_TOOL_BIN and judge them by exit status and
// captured output. The first puts the same few bad command lines to each row of kTools and then
// looks through the test folder for leftovers. The other two have tables of their own, pairing a
// tool with arguments it must refuse, and check what stderr says. The tests create none of the
// input files they name, so the expected status 2 has to come from the command line itself.
class ToolCommandLineTest : public tooltest::ToolFolderTest {
protected:
    ToolCommandLineTest() : ToolFolderTest("kedo-toolcli") {}
};

// The name serves twice: as the program's file name under KEDO_TOOL_BIN and as the word expected
// right after "usage: ".
struct ToolInfo {
    const char* name;
    // True leaves the empty command line out of the first test, because for such a tool it is a
    // valid one.
    bool runsWithoutArguments; // gxdemo draws its scene
};

// Only the first test walks this table, so a new tool needs a row here to be covered by it; the
// case tables below are separate.
const ToolInfo kTools[] = {
    {"aimpack", false},     {"cinplay", false},     {"animpack", false},    {"animplay", false},
    {"cfgbin", false},      {"cfgdump", false},     {"clsnpack", false},    {"clsnray", false},
    {"crcforge", false},    {"fontpack", false},    {"gctpack", false},     {"gxdemo", true},
    {"meshinfo", false},    {"meshpack", false},    {"meshview", false},    {"meshview_textures", false},
    {"pseview", false},     {"scenedump", false},   {"sndbank", false},     {"sndbank_gen", false},
    {"sndscene", false},    {"terraininfo", false}, {"terrainpack", false}, {"terrainpack_valley", false},
    {"terrainview", false}, {"pthpack", false},     {"tplpack", false},     {"worldgen", false},
    {"scenario", false},    {"savedump", true},
};

// Where the first line starting "usage: " begins (a start-up figure such as "memory usage: " on the
// same output is no usage line).
std::size_t FirstUsageLine(const std::string& err) {
    // In "memory usage: 5\nusage: x " the first hit, at 7, follows a space and is passed over; the
    // next, at 16, follows a newline and is returned. Testing for position 0 first keeps err[at -
    // 1] inside the string.
    for (std::size_t at = err.find("usage: "); at != std::string::npos; at = err.find("usage: ", at + 1))
        if (at == 0 || err[at - 1] == '\n') return at;
    return std::string::npos;
}

TEST_F(ToolCommandLineTest, EveryToolGivesItsUsageAndTwoForACommandLineItCannotTake) {
    for (const ToolInfo& tool : kTools) {
        const std::string program = std::string(KEDO_TOOL_BIN) + "/" + tool.name;
        // The last line adds a plain word, so a tool that skipped the unknown option and took
        // "out" as its output would be caught by the folder check below.
        std::vector<std::string> lines = {"--no-such-option", "--help", "--no-such-option out"};
        if (!tool.runsWithoutArguments) lines.push_back("");
        for (const std::string& arguments : lines) {
            const Run run = Tool(program.c_str(), arguments);
            EXPECT_EQ(run.status, 2) << tool.name << " " << arguments << "\n" << run.err;
            // The last "usage: NAME " must be where the first usage line begins, so a usage
            // printed twice, or one that starts with another tool's name, fails. The trailing
            // space keeps meshview from matching meshview_textures.
            EXPECT_EQ(run.err.rfind(std::string("usage: ") + tool.name + " "), FirstUsageLine(run.err))
                << tool.name << " " << arguments << "\n"
                << run.err;
            // With no usage at all both positions above are npos and compare equal; this check
            // catches that case.
            EXPECT_NE(run.err.find(std::string("usage: ") + tool.name + " "), std::string::npos)
                << tool.name << " " << arguments << "\n"
                << run.err;
            EXPECT_EQ(run.out, "") << tool.name << " " << arguments;
            // The heap's start-up figure is the game's debug output, not a tool's.
            EXPECT_EQ(run.err.find("memory usage"), std::string::npos) << tool.name << " " << arguments;
        }
        // Nothing was made in the folder but the two captured outputs ("--help" is no output
        // folder either).
        std::vector<std::string> made;
        // The folder is looked at once per tool, after all its command lines, and is not emptied
        // in between, so a leftover is reported again for the tools that follow.
        for (const auto& entry : std::filesystem::directory_iterator(mDir)) {
            const std::string name = entry.path().filename().string();
            if (name != "stdout" && name != "stderr") made.push_back(name);
        }
        // The message is built only on failure, when the list has an entry, so front() is not
        // called on an empty vector.
        EXPECT_TRUE(made.empty()) << tool.name << " made " << made.front();
    }
}

// A refused command line says which argument was refused, before the usage line.
TEST_F(ToolCommandLineTest, ARefusedOptionIsNamed) {
    struct Case {
        const char* tool;
        const char* arguments;
        // Text that must stand before the usage, quotes included where the row has them. It need
        // not come from the arguments: the last row expects --patches.
        const char* named;
    };
    const Case cases[] = {
        {"pseview", "redlaser --no-such-option", "'--no-such-option'"},
        {"pseview", "redlaser --time soon", "'soon'"},
        {"pseview", "redlaser --step 0", "--step"},
        {"pseview", "redlaser --camera 0 0 -20 0 90", "--camera"},
        {"pseview", "redlaser bluelaser", "'bluelaser'"},
        {"cinplay", "demo.wld intro --no-such-option", "'--no-such-option'"},
        {"cinplay", "demo.wld intro --frames many", "'many'"},
        {"cinplay", "demo.wld intro --screenshot 3", "'3'"},
        {"meshview", "crate.gcm --no-such-option", "'--no-such-option'"},
        {"meshview", "crate.gcm --yaw east", "'east'"},
        {"meshview", "crate.gcm --pitch 90", "'90'"},
        {"meshview", "crate.gcm --distance -1", "'-1'"},
        {"meshview", "crate.gcm --light 0 0 0", "--light"},
        {"meshview", "crate.gcm --light 1 x 0", "'1 x 0'"},
        {"meshview", "crate.gcm barrel.gcm", "'barrel.gcm'"},
        {"meshview", "crate.gcm --out", "'--out'"},
        {"terrainview", "valley.gxw --out a.png --fly", "'--fly'"},
        {"terrainview", "valley.gxw --out a.png --camera 0 0 0 0 90", "--camera"},
        {"terrainview", "valley.gxw --out a.png --camera 0 0 0 0", "'--camera'"},
        {"terrainview", "valley.gxw hills.gxw --out a.png", "'hills.gxw'"},
        {"terrainview", "valley.gxw", "--patches"},
    };
    for (const Case& c : cases) {
        const std::string program = std::string(KEDO_TOOL_BIN) + "/" + c.tool;
        const Run run = Tool(program.c_str(), c.arguments);
        EXPECT_EQ(run.status, 2) << c.tool << " " << c.arguments;
        const std::size_t named = run.err.find(c.named), usage = run.err.find("usage: ");
        EXPECT_NE(named, std::string::npos) << c.tool << " " << c.arguments << "\n" << run.err;
        // An option's name could also appear in the usage text, so finding it is not enough; it
        // must come first. A name that is missing fails here too, since npos is the largest
        // position.
        EXPECT_LT(named, usage) << c.tool << " " << c.arguments << "\n" << run.err;
    }
}

// A wrong value of a known option is a wrong command line too.
TEST_F(ToolCommandLineTest, BadOptionValuesAreUsageErrors) {
    struct Case {
        const char* tool;
        const char* arguments;
    };
    // Some rows repeat the table above, but here the usage must also carry the tool's own name.
    // Positional values count as well, such as the "many" given to animplay.
    const Case cases[] = {
        {"fontpack", "in.txt out.fff --kind WIDE"},
        {"fontpack", "in.txt out.fff --scale 9"},
        {"gctpack", "in.png out.gct --format PAL8"},
        {"gctpack", "in.png out.gct --mips 12"},
        {"gctpack", "in.png out.gct --alpha-format X"},
        {"tplpack", "out.tpl rgba8 in.png"},
        {"gxdemo", "--frames many"},
        {"gxdemo", "--screenshot 3"},
        {"animplay", "a b c d many"},
        {"meshview", "crate.msh --pitch 90"},
        {"pseview", "redlaser --time soon"},
        {"pseview", "redlaser --step 0"},
        {"pseview", "redlaser --camera 0 0 -20 0 90"},
        {"terrainview", "valley.gxw"},
        {"sndscene", "--disc d --out o.wav --seconds 0"},
        {"clsnray", "f 0 0 0 1 1 x"},
        {"crcforge", "word 1x2"},
        {"crcforge", "word 123456789"},
    };
    for (const Case& c : cases) {
        const std::string program = std::string(KEDO_TOOL_BIN) + "/" + c.tool;
        const Run run = Tool(program.c_str(), c.arguments);
        EXPECT_EQ(run.status, 2) << c.tool << " " << c.arguments << "\n" << run.err;
        EXPECT_NE(run.err.find(std::string("usage: ") + c.tool + " "), std::string::npos)
            << c.tool << " " << c.arguments << "\n"
            << run.err;
    }
}

} // namespace
