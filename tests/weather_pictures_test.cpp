// The storm worlds' weather in the game's own pictures, each frame against its committed golden
// picture within a tolerance: rain over the valley and a lightning bolt rising from the mast ahead
// of the player by day, the starry sky with the moon at night. Headless runs repeat exactly, so
// the bolts fire at the same moments every time; a frame without its beads or its stars would not
// match. The bolt is a thin ribbon, too few pixels for the whole-picture tolerance, so its frame is
// also held against the same frame drawn with ribbons of no width, over the bolt's own region.
#include "tests/GoldenPicture_test.h"
#include "tools/RunTool_test.h"

#include <fstream>
#include <iterator>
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
    // Frame 391 is the first of a strike on the mast, at the flash's brightest.
    const std::string shots = " --frames 392 --screenshot 200:rain.png --screenshot 391:bolt.png storm.wld";
    const Run run =
        Tool(KEDO_GAME, "--disc '" KEDO_DEMO_DISC "' --headless " + picturetest::kDrawnNearShots + shots);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("rain.png"), Golden("storm_rain")));
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("bolt.png"), Golden("storm_bolt")));
    EXPECT_FALSE(picturetest::MatchesGolden(Path("rain.png"), Golden("storm_bolt")));

    // The same storm with bolts of no width, laid over the disc's sky from the user folder: the
    // bolts fire and flicker as before and take the same random draws, so frame 391 is the same
    // picture without the strike.
    std::ifstream in(std::string(KEDO_DEMO_DISC) + "/storm.sky", std::ios::binary);
    std::string sky((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string width = "StartWidth(0.800000);";
    const size_t at = sky.find(width);
    ASSERT_NE(at, std::string::npos) << "the storm's sky no longer sets its bolt width to 0.8";
    sky.replace(at, width.size(), "StartWidth(0.000000);");
    Put("user/storm.sky", sky);
    const Run unlit = Tool(KEDO_GAME, "--disc '" KEDO_DEMO_DISC "' --user-dir user --headless " +
                                          picturetest::kDrawnNearShots +
                                          " --frames 392 --screenshot 391:unlit.png storm.wld");
    ASSERT_EQ(unlit.status, 0) << unlit.err;
    // The strike rises from the mast at the middle of the view to the top edge, leaning right.
    const picturetest::Region strike{296, 0, 400, 136};
    EXPECT_TRUE(picturetest::DifferOnlyWithin(Path("bolt.png"), Path("unlit.png"), strike, 0.03, 0.0005));
    EXPECT_TRUE(picturetest::DifferOnlyWithin(Golden("storm_bolt"), Path("unlit.png"), strike, 0.03, 0.0005));
}

TEST_F(WeatherPictureTest, TheNightMatchesItsGoldenPicture) {
    const Run run = Tool(KEDO_GAME, "--disc '" KEDO_DEMO_DISC "' --headless " + picturetest::kDrawnNearShots +
                                        " --frames 121 --screenshot 120:night.png storm_night.wld");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("night.png"), Golden("night")));
    EXPECT_FALSE(picturetest::MatchesGolden(Path("night.png"), Golden("storm_rain")));
}
