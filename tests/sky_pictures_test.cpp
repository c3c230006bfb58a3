// The demo world's sky in the game's own pictures: driven by the demo pad script, the view from the
// valley floor first looks towards the sun's glow and later, turned, along the horizon; with the
// dome, the sun's light on the ground, the fog and the flat clouds each frame matches its committed
// golden picture within a tolerance. A sky that lost its textures or its light would not.
#include "tests/GoldenPicture_test.h"
#include "tools/RunTool_test.h"

#include <string>

namespace {

class SkyPictureTest : public tooltest::ToolFolderTest {
protected:
    SkyPictureTest() : ToolFolderTest("skypictures") {}
};

std::string Golden(const char* name) {
    return std::string(KEDO_GOLDEN_DIR) + "/sky_demo_" + name + ".png";
}

} // namespace

TEST_F(SkyPictureTest, TheDemoSkyMatchesItsGoldenPictures) {
    const Run run =
        Tool(KEDO_GAME, "--disc '" KEDO_DEMO_DISC "' --headless --pad-script '" KEDO_PAD_SCRIPT "' " +
                            picturetest::kDrawnNearShots +
                            " --frames 709 --screenshot 159:sun.png --screenshot 699:horizon.png demo.wld");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("sun.png"), Golden("towards_sun")));
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("horizon.png"), Golden("horizon")));
    // The two views differ: the check can tell one sky picture from another.
    EXPECT_FALSE(picturetest::MatchesGolden(Path("sun.png"), Golden("horizon")));
}
