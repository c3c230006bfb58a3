// The storm worlds' weather in the game's own pictures, each frame against its committed golden
// picture within a tolerance: rain over the valley and a lightning bolt rising from the mast ahead
// of the player by day, the starry sky with the moon at night. Headless runs repeat exactly, so
// the bolts fire at the same moments every time; a frame without its bolt, its beads or its stars
// would not match.
#include "tests/GoldenPicture_test.h"
#include "tools/RunTool_test.h"

#include <string>

namespace {

class WeatherPictureTest : public tooltest::ToolFolderTest {
protected:
    WeatherPictureTest() : ToolFolderTest("weatherpictures") {}
};

std::string Golden(const char* name) {
    return std::string(KEDO_GOLDEN_DIR) + "/weather_" + name + ".png";
}

} // namespace

TEST_F(WeatherPictureTest, TheStormMatchesItsGoldenPictures) {
    const Run run =
        Tool(KEDO_GAME, "--disc '" KEDO_DEMO_DISC "' --headless " + picturetest::kDrawnNearShots +
                            " --frames 651 --screenshot 200:rain.png --screenshot 650:bolt.png storm.wld");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("rain.png"), Golden("storm_rain")));
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("bolt.png"), Golden("storm_bolt")));
    // The flash is what tells the two frames apart.
    EXPECT_FALSE(picturetest::MatchesGolden(Path("rain.png"), Golden("storm_bolt")));
}

TEST_F(WeatherPictureTest, TheNightMatchesItsGoldenPicture) {
    const Run run = Tool(KEDO_GAME, "--disc '" KEDO_DEMO_DISC "' --headless " + picturetest::kDrawnNearShots +
                                        " --frames 121 --screenshot 120:night.png storm_night.wld");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("night.png"), Golden("night")));
    EXPECT_FALSE(picturetest::MatchesGolden(Path("night.png"), Golden("storm_rain")));
}
