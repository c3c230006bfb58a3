// The in-mission HUD in the game's own pictures, drawn by the HUD's test harness on the demo world
// with its own mission script: the forward view with the bars, the radar, the objective markers, the
// health bars, the centre message and the cross-hairs, and a two-player split screen with each
// player's HUD scaled for its half. Each frame matches its committed golden picture within a
// tolerance; a HUD part that went missing or moved would not.
#include "tests/GoldenPicture_test.h"
#include "tools/RunTool_test.h"

#include <string>

namespace {

class HudPictureTest : public tooltest::ToolFolderTest {
protected:
    HudPictureTest() : ToolFolderTest("hudpictures") {}

    Run Harness(const std::string& arguments) const {
        return Tool(KEDO_HUD_HARNESS, "'" KEDO_DEMO_DISC "' " + arguments);
    }
};

std::string Golden(const char* name) {
    return std::string(KEDO_GOLDEN_DIR) + "/" + name + ".png";
}

} // namespace

TEST_F(HudPictureTest, TheForwardViewAndATwoPlayerSplitScreenMatchTheirGoldenPictures) {
    // Two seconds in: the centre message has faded in and the cross-hairs have settled.
    const Run forward = Harness("130 120:" + Path("hud_forward.png"));
    ASSERT_EQ(forward.status, 0) << forward.err;
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("hud_forward.png"), Golden("hud_forward")));
    const Run split = Harness("130 --split 120:" + Path("hud_split.png"));
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("hud_split.png"), Golden("hud_split")));
    // The two layouts differ.
    EXPECT_FALSE(picturetest::MatchesGolden(Path("hud_split.png"), Golden("hud_forward")));
}

TEST_F(HudPictureTest, TheHarnessSaysWhatItCannotDo) {
    struct Case {
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"0 1:x.png", 2, "frame count"},
        {"10 x.png", 2, "FRAME:FILE"},
        {"10", 2, "at least one screenshot"},
        // A frame the run never reaches: no picture, and the run says so.
        {"10 100000:" + Path("late.png"), 1, "was not written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Run run = Harness(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}
