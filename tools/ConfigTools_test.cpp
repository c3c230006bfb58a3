// Runs the built cfgdump and cfgbin on files made in a temporary folder.
#include "engine/core/KedoCRC.h"
#include "tools/RunTool_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Passes small configs through the built cfgbin and cfgdump and compares exit status, stdout and
// stderr with exact expectations. Text written by Put is either dumped directly or first turned
// into the binary form by cfgbin and then dumped, and both ways should give the same scope tree
// apart from what the binary form leaves out. That form holds names only as CRCs, so Crc spells a
// name the way cfgdump prints it when the text is unknown. Status 1 stands for a file that failed
// and 2 for a wrong command line.
class ConfigToolsTest : public tooltest::ToolFolderTest {
protected:
    ConfigToolsTest() : ToolFolderTest("kedo-cfgtools") {}

    Run Dump(const std::string& arguments) { return Tool(KEDO_CFGDUMP, arguments); }
    Run Bin(const std::string& arguments) { return Tool(KEDO_CFGBIN, arguments); }

    static std::string Crc(const char* name) {
        char text[16];
        std::snprintf(text, sizeof(text), "#%08X", CalcLowerCRC(name, 0));
        return text;
    }
};

// Packs the syntax to be covered into one config: a comment, a variable, both kinds of quotes,
// nested scopes, a scope without arguments, and a number with both exponent and trailing point.
const char kWorld[] = "// a small world\n"
                      "gravity = 9.81;\n"
                      "World(\"demo\") {\n"
                      "    Object(\"tank\", 'say \"hi\"') { Position(1.5, -2, 1e3.); Team(2); }\n"
                      "    Empty();\n"
                      "}\n";

TEST_F(ConfigToolsTest, DumpsTheScopeTree) {
    Put("world.cfg", kWorld);
    const Run run = Dump("'" + Path("world.cfg") + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Output is normalised, not echoed. 9.81 appears as 9.81000042, the nearest float to nine
    // digits; 1e3. becomes 1000.0, while the whole numbers -2 and 2 stay without a point. The
    // single-quoted string comes back in double quotes with its inner quotes escaped.
    EXPECT_EQ(run.out, "GlobalScope() {\n"
                       "  gravity = 9.81000042\n"
                       "  World(\"demo\") {\n"
                       "    Object(\"tank\", \"say \\\"hi\\\"\") {\n"
                       "      Position(1.5, -2, 1000.0)\n"
                       "      Team(2)\n"
                       "    }\n"
                       "    Empty()\n"
                       "  }\n"
                       "}\n");
}

TEST_F(ConfigToolsTest, ParseErrorsGoToStderrAndFailTheRun) {
    Put("bad.cfg", "Fine(1);\n#bogus");
    const Run run = Dump("'" + Path("bad.cfg") + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "bad.cfg(2): Error! (col 6) Unknown pre-processor directive 'bogus'\n");
    // What was parsed before the error is still printed, so a failed run shows up in the status
    // and on stderr, not as empty output.
    EXPECT_EQ(run.out, "GlobalScope() {\n  Fine(1)\n}\n");
}

TEST_F(ConfigToolsTest, BinaryFormRoundTrips) {
    Put("world.cfg", kWorld);
    const Run bin = Bin("'" + Path("world.cfg") + "' '" + Path("world.bin") + "'");
    ASSERT_EQ(bin.status, 0) << bin.err;
    EXPECT_EQ(bin.err, "");

    // Read after the text form, the names are known; variables are not part of the binary form.
    const Run both = Dump("'" + Path("world.cfg") + "' '" + Path("world.bin") + "'");
    EXPECT_EQ(both.status, 0) << both.err;
    const std::string binaryTree = "GlobalScope() {\n"
                                   "  World(\"demo\") {\n"
                                   "    Object(\"tank\", \"say \\\"hi\\\"\") {\n"
                                   "      Position(1.5, -2, 1000.0)\n"
                                   "      Team(2)\n"
                                   "    }\n"
                                   "    Empty()\n"
                                   "  }\n"
                                   "}\n";
    // The output holds two trees, text form first. Searching from position 1 skips the GlobalScope
    // at 0 and finds the start of the second tree.
    const size_t split = both.out.find("GlobalScope", 1);
    ASSERT_NE(split, std::string::npos);
    EXPECT_EQ(both.out.substr(split), binaryTree);

    // Alone, the binary form knows its names only as CRCs.
    const Run alone = Dump("'" + Path("world.bin") + "'");
    EXPECT_EQ(alone.status, 0);
    EXPECT_EQ(alone.out, "GlobalScope() {\n"
                         "  " +
                             Crc("World") +
                             "(\"demo\") {\n"
                             "    " +
                             Crc("Object") +
                             "(\"tank\", \"say \\\"hi\\\"\") {\n"
                             "      " +
                             Crc("Position") +
                             "(1.5, -2, 1000.0)\n"
                             "      " +
                             Crc("Team") +
                             "(2)\n"
                             "    }\n"
                             "    " +
                             Crc("Empty") +
                             "()\n"
                             "  }\n"
                             "}\n");
}

TEST_F(ConfigToolsTest, BadBinaryFilesAreReported) {
    Put("world.cfg", "A(1) { B(2); }\n");
    ASSERT_EQ(Bin("'" + Path("world.cfg") + "' '" + Path("world.bin") + "'").status, 0);
    const std::string bytes = Get("world.bin");

    std::string version2 = bytes;
    // The byte at index 4 is part of what the reader checks before it accepts the file. With
    // another value there it refuses the whole file and prints no tree.
    version2[4] = 2;
    Put("v2.bin", version2);
    Run run = Dump("'" + Path("v2.bin") + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Unsupported binary PTree type 'v2.bin'\n");
    EXPECT_EQ(run.out, "");

    // Cut inside B's child count: A and B are kept.
    Put("cut.bin", bytes.substr(0, bytes.size() - 2));
    run = Dump("'" + Path("cut.bin") + "'");
    EXPECT_EQ(run.status, 1);
    // Two of the count's four bytes are left, so the four-byte read fails. B's argument was read
    // before that, which is why it is still in the tree.
    EXPECT_EQ(run.err, "Failed reading 4 bytes from binary data\n");
    EXPECT_EQ(run.out, "GlobalScope() {\n  " + Crc("A") + "(1) {\n    " + Crc("B") + "(2)\n  }\n}\n");
}

TEST_F(ConfigToolsTest, DiscNamesResolveFromTheRoot) {
    Put("disc/top.cfg", "Top(1);\n");
    Put("disc/Data/inner.cfg", "Inner(2);\n");
    const Run run = Dump("--disc '" + Path("disc") + "' top.cfg Data/inner.cfg");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "GlobalScope() {\n  Top(1)\n}\nGlobalScope() {\n  Inner(2)\n}\n");

    // The same file was found above as Data/inner.cfg. Its bare name is looked for in the root
    // only and fails.
    const Run missing = Dump("--disc '" + Path("disc") + "' inner.cfg");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Unable to open file 'inner.cfg'\n");
}

TEST_F(ConfigToolsTest, CfgbinRefusesWhatItCannotWrite) {
    // The semicolon between A(1) and B() is left out on purpose, to make the text fail to parse.
    Put("bad.cfg", "A(1) B();\n");
    const Run run = Bin("'" + Path("bad.cfg") + "' '" + Path("bad.bin") + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Error!"), std::string::npos);
    // A refused input must not leave an output file behind, since a later step could take it for a
    // good one.
    EXPECT_FALSE(fs::exists(Path("bad.bin")));

    // One zero here and 255 from the loop make the 256 arguments that the message counts.
    std::string many = "Many(0";
    for (int i = 1; i < 256; ++i) many += ",0";
    Put("many.cfg", many + ");\n");
    const Run over = Bin("'" + Path("many.cfg") + "' '" + Path("many.bin") + "'");
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find("has 256 arguments"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("many.bin")));
}

TEST_F(ConfigToolsTest, WrongCommandLines) {
    struct Case {
        bool dump;
        const char* arguments;
        const char* usage;
    };
    const Case cases[] = {
        {false, "", "usage: cfgbin IN OUT\n"},
        {false, "one", "usage: cfgbin IN OUT\n"},
        {false, "one two three", "usage: cfgbin IN OUT\n"},
        {true, "", "usage: cfgdump [--disc DIR] FILE...\n"},
        {true, "--disc", "usage: cfgdump [--disc DIR] FILE...\n"},
        {true, "--verbose x.cfg", "usage: cfgdump [--disc DIR] FILE...\n"},
    };
    // The flag picks the tool. The usage text must be all of stderr, so a further message would
    // fail the check.
    for (const Case& c : cases) {
        const Run run = c.dump ? Dump(c.arguments) : Bin(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(run.err, c.usage) << c.arguments;
    }
    // A well-formed command line with a missing file gives status 1 rather than 2, and the message
    // repeats the path as it was passed.
    const Run missing = Dump("'" + Path("nothing.cfg") + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Unable to open file '" + Path("nothing.cfg") + "'\n");
}

} // namespace
