// Every tool that writes a file writes it whole or not at all: a write that fails (a full disk, a
// folder where the file belongs) says so, exits 1 and leaves whatever was at the output path as it
// was, with nothing beside it.
#include "tools/RunTool_test.h"

namespace {

class ToolOutputTest : public tooltest::ToolFolderTest {
protected:
    ToolOutputTest() : ToolFolderTest("kedo-tooloutput") {}

    void SetUp() override {
        ToolFolderTest::SetUp();
        std::filesystem::create_directories(Path("in"));
        // Inputs: the valley's pictures and the demo's sounds, as the disc's build makes them.
        ASSERT_EQ(Tool(Bin("terrainpack_valley").c_str(), "in").status, 0);
        ASSERT_EQ(Tool(Bin("sndbank_gen").c_str(), "in").status, 0);
        std::filesystem::copy_file(KEDO_SOURCE_DIR "/data/src/terrain/valley.txt", Path("in/valley.txt"));
        std::filesystem::copy_file(KEDO_SOURCE_DIR "/data/src/fonts/pixel5.txt", Path("in/pixel5.txt"));
        std::filesystem::copy_file(KEDO_SOURCE_DIR "/data/src/hud/objective_arrow_1.mesh.txt",
                                   Path("in/arrow.txt"));
        std::string path = "path long 0 0 1\n";
        for (int i = 0; i < 100; ++i) path += "point " + std::to_string(i) + " 0 0\n";
        Put("in/path.txt", path);
        Put("in/list", "beep beep.wav\nnoise noise.wav pcm16\n");
        Put("in/crate.txt", "v -0.5 0 -0.5\nv 0.5 0 -0.5\nv 0.5 0 0.5\nv -0.5 0 0.5\n"
                            "v -0.5 1 -0.5\nv 0.5 1 -0.5\nv 0.5 1 0.5\nv -0.5 1 0.5\n"
                            "p 1 4 7 6 5\np 2 0 1 2 3\np 3 3 2 6 7\np 4 0 4 5 1\np 5 1 5 6 2\np 6 0 3 7 4\n");
    }

    static std::string Bin(const char* tool) { return std::string(KEDO_TOOL_BIN) + "/" + tool; }

    struct Writer {
        const char* tool;
        const char* input; // the arguments before the output path
        bool large;        // its output is larger than the full disk's 1 KiB
        const char* after; // the arguments after it

        std::string Arguments(const std::string& out) const { return std::string(input) + " " + out + after; }
    };
    static constexpr Writer kWriters[] = {
        {"aimpack", "in/valley_ai.png", true, ""},
        {"gctpack", "in/valley_rock.png", true, ""},
        {"terrainpack", "in/valley.txt", true, ""},
        {"fontpack", "in/pixel5.txt", true, ""},
        {"meshpack", "in/arrow.txt", true, ""},
        {"pthpack", "in/path.txt", true, ""},
        {"sndbank", "--adp in/theme.wav", true, ""},
        {"clsnpack", "in/crate.txt", false, ""},
        {"tplpack", "", true, " rgb5a3 in/valley_rock.png"},
    };
};

TEST_F(ToolOutputTest, EachWriterWritesItsFileWhole) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.tool);
        const Run run = Tool(Bin(w.tool).c_str(), w.Arguments("out"));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Names(), (std::vector<std::string>{"in", "out"}));
        std::filesystem::remove(Path("out"));
    }
}

TEST_F(ToolOutputTest, AFullDiskKeepsTheOldFile) {
    for (const Writer& w : kWriters) {
        if (!w.large) continue;
        SCOPED_TRACE(w.tool);
        Put("out", "the good file");
        const Run run = ToolOnFullDisk(Bin(w.tool).c_str(), w.Arguments("out"));
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("out"), std::string::npos) << run.err;
        EXPECT_EQ(Get("out"), "the good file");
        EXPECT_EQ(Names(), (std::vector<std::string>{"in", "out"}));
    }
}

TEST_F(ToolOutputTest, AFullDeviceIsAFailure) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.tool);
        const Run run = Tool(Bin(w.tool).c_str(), w.Arguments("/dev/full"));
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("/dev/full"), std::string::npos) << run.err;
    }
}

// A tool removes only what it made: an existing folder (empty or not) at the output path stays.
TEST_F(ToolOutputTest, AFolderAtTheOutputPathStays) {
    std::filesystem::create_directories(Path("empty"));
    std::filesystem::create_directories(Path("full"));
    Put("full/kept", "kept");
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.tool);
        for (const char* folder : {"empty", "full"}) {
            const Run run = Tool(Bin(w.tool).c_str(), w.Arguments(folder));
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find(folder), std::string::npos) << run.err;
            EXPECT_TRUE(std::filesystem::is_directory(Path(folder))) << folder;
        }
        EXPECT_EQ(Get("full/kept"), "kept");
        EXPECT_EQ(Names(), (std::vector<std::string>{"empty", "full", "in"}));
    }
}

// The bank's three files go the same way.
TEST_F(ToolOutputTest, TheSoundBankKeepsTheOldBankOnAFullDisk) {
    std::filesystem::create_directories(Path("bank"));
    Put("bank/sound.spd", "the good data");
    const Run run = ToolOnFullDisk(Bin("sndbank").c_str(), "in/list bank");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(Get("bank/sound.spd"), "the good data");
    // No part of the new bank replaced or joined the old one.
    EXPECT_EQ(Names("bank"), std::vector<std::string>{"sound.spd"});
}

} // namespace
