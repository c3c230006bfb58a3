// The particle viewer steps the demo disc's descriptions to fixed times and draws them offscreen
// through the console renderer: the same line on every run, pictures that match the committed
// golden ones, and a clear refusal of a description that does not load.
#include "host/gx/PictureCompare_test.h"
#include "tools/RunTool_test.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

class PseViewTest : public tooltest::ToolFolderTest {
protected:
    PseViewTest() : ToolFolderTest("pseview") {}

    Run View(const std::string& arguments) {
        return Tool(KEDO_PSEVIEW, "--disc '" KEDO_DEMO_DISC "' " + arguments);
    }
};

struct Line {
    int drawn = -1, points = -1, finished = -1;
};

Line Parse(const std::string& out) {
    std::istringstream in(out);
    std::string a, b, c;
    Line l;
    in >> a >> l.drawn >> b >> l.points >> c >> l.finished;
    if (a != "drawn" || b != "points" || c != "finished") return Line{};
    return l;
}

TEST_F(PseViewTest, ALaserBoltPrintsTheSameLineOnEveryRun) {
    const Run first = View("redlaser --time 0.5");
    ASSERT_EQ(first.status, 0) << first.err;
    const Run second = View("redlaser --time 0.5");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(first.out, second.out);
    const Line line = Parse(first.out);
    // 60 a second living 0.25 s: 15 or 16 particles alive, handed over as one start and one end
    // record (the ends of a bolt share a record); the emitter at rest holds two points.
    EXPECT_EQ(line.drawn, 2) << first.out;
    EXPECT_EQ(line.points, 2) << first.out;
    EXPECT_EQ(line.finished, 0) << first.out;
}

TEST_F(PseViewTest, ABurstFinishesOnceItsLastParticleHasDied) {
    // Thirty clods at 300 a second, each living 1.2 s: the last is born at 0.097 s.
    const Run alive = View("dirtspray --time 0.5");
    ASSERT_EQ(alive.status, 0) << alive.err;
    EXPECT_EQ(Parse(alive.out).finished, 0) << alive.out;
    EXPECT_GT(Parse(alive.out).drawn, 0) << alive.out;
    const Run done = View("dirtspray --time 1.5 --step 0.05");
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(Parse(done.out).finished, 1) << done.out;
    EXPECT_EQ(Parse(done.out).drawn, 0) << done.out;
}

struct Shot {
    const char* name;
    const char* arguments;
};
constexpr Shot kShots[] = {
    {"laser", "redlaser --time 0.5"},
    {"smoke", "blacksmoke_medium --time 2 --camera 0 3 -16 0 0"},
    {"subemitter", "sparkburst --time 0.6 --step 0.02"},
};

// The golden pictures are written there instead when KEDO_UPDATE_GOLDEN=1.
TEST_F(PseViewTest, PicturesMatchTheGoldenOnes) {
    const char* update = std::getenv("KEDO_UPDATE_GOLDEN");
    for (const Shot& shot : kShots) {
        const std::string golden = std::string(KEDO_GOLDEN_DIR) + "/pseview_" + shot.name + ".png";
        const Run run = View(std::string(shot.arguments) + " --out shot.png");
        ASSERT_EQ(run.status, 0) << shot.name << ": " << run.err;
        if (update && std::string(update) == "1") {
            std::filesystem::copy_file(Path("shot.png"), golden,
                                       std::filesystem::copy_options::overwrite_existing);
            continue;
        }
        EXPECT_TRUE(picturetest::MatchesGolden(Path("shot.png"), golden)) << shot.name;
    }
    // A later time does not pass for the laser's picture.
    const Run run = View("redlaser --time 0.1 --out shot.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(
        picturetest::MatchesGolden(Path("shot.png"), std::string(KEDO_GOLDEN_DIR) + "/pseview_laser.png"));
}

TEST_F(PseViewTest, ADescriptionThatDoesNotLoadIsRefused) {
    Put("broken.pse", "NotAnEmitter(\"broken\")\n{\n}\n");
    for (const char* name : {"nosuchdescription", "broken"}) {
        const Run run =
            Tool(KEDO_PSEVIEW, std::string("--disc '") + mDir.string() + "' " + name + " --out x.png");
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.err.find("did not load"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_FALSE(std::filesystem::exists(Path("x.png"))) << name;
    }
}

} // namespace
