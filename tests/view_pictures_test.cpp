// The player's views in the game's own pictures, driven by the demo pad script: the chase camera
// draws the player's craft from behind over the valley, the camera toggle moves the view into the
// cockpit, later the craft's red bolts fly at the first enemy craft with their lights, and the
// first enemy walker's remains lie smoking where it fell. Each frame matches its committed golden
// picture within a tolerance; a camera that lost the craft or a scene that dropped its models or
// effects would not.
#include "tests/GoldenPicture_test.h"
#include "tools/RunTool_test.h"

#include <string>

namespace {

class ViewPictureTest : public tooltest::ToolFolderTest {
protected:
    ViewPictureTest() : ToolFolderTest("viewpictures") {}

    // Only the frames just before each screenshot are drawn: the others play as drawn ones do.
    Run Game(const std::string& arguments) const {
        return Tool(KEDO_GAME, "--disc '" KEDO_DEMO_DISC "' --headless --pad-script '" KEDO_PAD_SCRIPT "' " +
                                   picturetest::kDrawnNearShots + " " + arguments + " demo.wld");
    }
};

std::string Golden(const char* name) {
    return std::string(KEDO_GOLDEN_DIR) + "/" + name + ".png";
}

} // namespace

TEST_F(ViewPictureTest, TheChaseAndTheCockpitViewsMatchTheirGoldenPictures) {
    // Frames count from the start, loading included: 309 lies in the drive's chase span (before its
    // camera toggle at frame 620), 709 in its cockpit span (frames 624 to 774).
    const Run run = Game("--frames 729 --screenshot 309:third.png --screenshot 709:first.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("third.png"), Golden("third")));
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("first.png"), Golden("first")));
    // The two views differ: the check can tell the chase view from the cockpit.
    EXPECT_FALSE(picturetest::MatchesGolden(Path("third.png"), Golden("first")));
}

TEST_F(ViewPictureTest, BoltsInFlightMatchTheirGoldenPicture) {
    // A bolt of the first salvo at the enemy craft, half-way there.
    const Run run = Game("--frames 1270 --screenshot 1261:bolts.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("bolts.png"), Golden("bolts")));
}

TEST_F(ViewPictureTest, TheFirstWalkersRemainsMatchTheirGoldenPicture) {
    // The first enemy walker has just burst: its debris lies scattered on dark scorch marks ahead of
    // the craft while the next salvo flies on.
    const Run run = Game("--frames 2379 --screenshot 2369:remains.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("remains.png"), Golden("remains")));
}

TEST_F(ViewPictureTest, TheChaseViewInAWindowMatchesItsHeadlessGoldenPicture) {
    // The game in a window of a virtual X server, every frame drawn and shown there. In virtual time
    // the script drives the frames the headless runs have, so the frame is the golden one. A window
    // that cannot be opened fails, as does a missing X server.
    const Run run = Tool("xvfb-run", "-a -s '-screen 0 800x600x24' '" KEDO_GAME "' --disc '" KEDO_DEMO_DISC
                                     "' --virtual-time --pad-script '" KEDO_PAD_SCRIPT
                                     "' --frames 319 --screenshot 309:window.png demo.wld");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("running headless"), std::string::npos) << run.out;
    EXPECT_TRUE(picturetest::MatchesGolden(Path("window.png"), Golden("third")));
}
