// The demonstration program renders its scene offscreen and its screenshot matches the committed
// golden picture within a tolerance (drivers may round a few pixels differently).
#include "host/gx/PictureCompare_test.h"
#include "tools/RunTool_test.h"

namespace {

class GxDemoTest : public tooltest::ToolFolderTest {
protected:
    GxDemoTest() : ToolFolderTest("gxdemo") {}
};

TEST_F(GxDemoTest, HeadlessScreenshotMatchesTheGoldenPicture) {
    Run run = Tool(KEDO_GXDEMO, "--headless --frames 31 --screenshot 30:shot.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(picturetest::MatchesGolden(Path("shot.png"), KEDO_GXDEMO_GOLDEN));
}

TEST_F(GxDemoTest, RejectsBadArguments) {
    EXPECT_EQ(Tool(KEDO_GXDEMO, "--frames x").status, 2);
    EXPECT_EQ(Tool(KEDO_GXDEMO, "--screenshot nocolon").status, 2);
    EXPECT_EQ(Tool(KEDO_GXDEMO, "--bogus").status, 2);
}

} // namespace
