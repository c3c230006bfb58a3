// The armies world's battle in the game's own picture, drawn by its harness: soldier sprites of both
// sides on the valley floor, laser bolts between them and flyers overhead. The frame matches its
// committed golden picture within a tolerance; armies, bolts or craft that went missing would not.
#include "tests/GoldenPicture_test.h"
#include "tools/RunTool_test.h"

#include <string>

namespace {

class ArmiesPictureTest : public tooltest::ToolFolderTest {
protected:
    ArmiesPictureTest() : ToolFolderTest("armiespictures") {}
};

std::string Golden(const char* name) {
    return std::string(KEDO_GOLDEN_DIR) + "/" + name + ".png";
}

} // namespace

TEST_F(ArmiesPictureTest, TheBattleMatchesItsGoldenPicture) {
    const Run run = Tool(KEDO_ARMIES_HARNESS, "'" KEDO_DEMO_DISC "' 91 90:" + Path("armies.png"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("armies.png"), Golden("armies_battle")));
    // A frame of the empty valley is not the battle.
    EXPECT_FALSE(picturetest::MatchesGolden(Path("armies.png"), Golden("hud_forward")));
}
