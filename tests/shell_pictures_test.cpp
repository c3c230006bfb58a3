// The front end's test screens in the game's own pictures: the shell harness shows each scene as
// the shell view would, driven only by its pad script, and its screenshots match their committed
// golden pictures; its shell trace lines match the committed ones and are the same on a second run.
#include "tests/GoldenPicture_test.h"
#include "tools/RunTool_test.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ShellPictureTest : public tooltest::ToolFolderTest {
protected:
    ShellPictureTest() : ToolFolderTest("shellpictures") {}

    Run Harness(const std::string& arguments) const { return Tool(KEDO_SHELL_HARNESS, arguments); }
};

std::string Golden(const std::string& name) {
    return std::string(KEDO_GOLDEN_DIR) + "/" + name;
}

// The "shell <frame> ..." lines of a run's output.
std::string ShellLines(const std::string& out) {
    std::istringstream in(out);
    std::string line, lines;
    while (std::getline(in, line))
        if (line.rfind("shell ", 0) == 0) lines += line + "\n";
    return lines;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One scene's run: its pad script, frame count and screenshots (frame and golden picture name).
struct SceneRun {
    const char* scene;
    int frames;
    std::vector<std::pair<int, std::string>> shots;
};

const SceneRun kRuns[] = {
    {"widgets", 150, {{40, "widgets_a"}, {140, "widgets_b"}}},
    {"keyboard", 150, {{40, "keyboard_a"}, {140, "keyboard_b"}}},
    {"stickmenu", 150, {{40, "stickmenu_a"}, {140, "stickmenu_b"}}},
};

} // namespace

TEST_F(ShellPictureTest, ScenesMatchTheirGoldenPicturesAndTraceAlikeTwice) {
    for (const SceneRun& run : kRuns) {
        SCOPED_TRACE(run.scene);
        std::string shots;
        for (const auto& [frame, name] : run.shots)
            shots += " --screenshot " + std::to_string(frame) + ":" + Path(name + ".png");
        const std::string arguments = "--disc '" KEDO_DEMO_DISC "' --headless " +
                                      picturetest::kDrawnNearShots + " --pad-script '" KEDO_DEMO_SOURCE "/" +
                                      run.scene + ".pad' --trace-shell --frames " +
                                      std::to_string(run.frames) + shots + " " + run.scene;
        const Run first = Harness(arguments);
        ASSERT_EQ(first.status, 0) << first.err;
        for (const auto& [frame, name] : run.shots)
            EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path(name + ".png"), Golden(name + ".png")));
        const std::string lines = ShellLines(first.out);
        const std::string traceFile = Golden(std::string(run.scene) + "_trace.txt");
        if (picturetest::UpdatingGolden()) std::ofstream(traceFile, std::ios::binary) << lines;
        EXPECT_EQ(lines, ReadFile(traceFile));
        const Run second = Harness(arguments);
        ASSERT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(ShellLines(second.out), lines);
    }
}

// A card whose two save copies are both damaged: the profile scene's load shows the damaged-save
// message (pictured), OK ends the load, and the save that follows asks before writing over the card
// and, answered Yes, makes both copies good again.
TEST_F(ShellPictureTest, BothCopiesDamagedShowTheDamagedSaveMessage) {
    const std::string disc = "--disc '" KEDO_DEMO_DISC "' --headless ";
    ASSERT_EQ(Harness(disc + "--no-gpu --card-dir card --frames 700 profile ACE 0").status, 0);
    int damaged = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Path("card/A"))) {
        if (entry.path().extension() != ".dat") continue;
        std::fstream file(entry.path(), std::ios::in | std::ios::out | std::ios::binary);
        char byte = 0;
        file.seekg(15000); // inside slot 0's record
        file.get(byte);
        file.seekp(15000);
        file.put(char(byte ^ 0x40));
        ++damaged;
    }
    ASSERT_EQ(damaged, 2);
    std::filesystem::copy(Path("card"), Path("card_b"), std::filesystem::copy_options::recursive);

    const std::string arguments = disc + picturetest::kDrawnNearShots +
                                  " --pad-script '" KEDO_DEMO_SOURCE
                                  "/profile.pad' --trace-shell --frames 700 --screenshot 70:" +
                                  Path("profile_damaged.png") + " profile BOB 1";
    const Run first = Harness("--card-dir card " + arguments);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(
        picturetest::MatchesOrUpdatesGolden(Path("profile_damaged.png"), Golden("profile_damaged.png")));
    const std::string lines = ShellLines(first.out);
    const std::string traceFile = Golden("profile_trace.txt");
    if (picturetest::UpdatingGolden()) std::ofstream(traceFile, std::ios::binary) << lines;
    EXPECT_EQ(lines, ReadFile(traceFile));
    EXPECT_NE(lines.find(" card -25\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" card finish save done\n"), std::string::npos) << lines;
    const Run second = Harness("--card-dir card_b " + arguments);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(ShellLines(second.out), lines);
    EXPECT_TRUE(picturetest::MatchesGolden(Path("profile_damaged.png"), Golden("profile_damaged.png")));
}

TEST_F(ShellPictureTest, TheHarnessRefusesABadCommandLine) {
    struct Case {
        std::string arguments;
        const char* message;
    } cases[] = {
        {"--headless", "no scene named"},
        {"--headless nosuch", "no scene \"nosuch\""},
        {"--headless widgets widgets", "one scene, and nothing else"},
        {"--frames x widgets", "--frames"},
        {"--no-such-option widgets", "--no-such-option"},
        {"--headless profile BOB", "the scene \"profile\" takes NAME SLOT after it"},
        {"--headless profile BOB 1 2", "the scene \"profile\" takes NAME SLOT after it"},
        {"--headless profile '' 1", "1 to 10 characters"},
        {"--headless profile ELEVENCHARS 1", "1 to 10 characters"},
        {"--headless profile BOB 5", "slot must be 0 to 4"},
        {"--headless profile BOB -1", "slot must be 0 to 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Run run = Harness(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage: shellharness"), std::string::npos);
    }
}
