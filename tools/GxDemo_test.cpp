// The demonstration program renders its scene offscreen and its screenshot matches the committed
// golden picture within a tolerance (drivers may round a few pixels differently).
#include "RunTool_test.h"

#include "host/gx/GLPng.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

class GxDemoTest : public tooltest::ToolFolderTest {
protected:
    GxDemoTest() : ToolFolderTest("gxdemo") {}
};

TEST_F(GxDemoTest, HeadlessScreenshotMatchesTheGoldenPicture) {
    Run run = Tool(KEDO_GXDEMO, "--headless --frames 31 --screenshot 30:shot.png");
    // Machines without an offscreen context say so (every such message names EGL).
    if (run.status != 0 && run.err.find("EGL") != std::string::npos) GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uint32_t> shot, golden;
    int w = 0, h = 0, gw = 0, gh = 0;
    std::string error;
    ASSERT_TRUE(host::gx::ReadPng(Path("shot.png"), shot, w, h, error)) << error;
    ASSERT_TRUE(host::gx::ReadPng(KEDO_GXDEMO_GOLDEN, golden, gw, gh, error)) << error;
    ASSERT_EQ(w, gw);
    ASSERT_EQ(h, gh);
    // Mean absolute difference over all channels, and the share of pixels off by more than 24.
    double sum = 0;
    std::size_t outliers = 0;
    for (std::size_t i = 0; i < shot.size(); ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            int d = std::abs(int((shot[i] >> (8 * c)) & 0xFF) - int((golden[i] >> (8 * c)) & 0xFF));
            sum += d;
            worst = std::max(worst, d);
        }
        if (worst > 24) ++outliers;
    }
    double mean = sum / (3.0 * double(shot.size()));
    EXPECT_LT(mean, 1.5);
    EXPECT_LT(double(outliers) / double(shot.size()), 0.005);
}

TEST_F(GxDemoTest, RejectsBadArguments) {
    EXPECT_EQ(Tool(KEDO_GXDEMO, "--frames x").status, 2);
    EXPECT_EQ(Tool(KEDO_GXDEMO, "--screenshot nocolon").status, 2);
    EXPECT_EQ(Tool(KEDO_GXDEMO, "--bogus").status, 2);
}

} // namespace
