// The cut-scene player runs the demo world's described cut-scenes headless: the same lines on every
// run, the fixed shot's timing and fade, a letterboxed picture, and its refusals.
#include "tests/GoldenPicture_test.h"
#include "tools/RunTool_test.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

class CinPlayTest : public tooltest::ToolFolderTest {
protected:
    CinPlayTest() : ToolFolderTest("cinplay") {}
    Run Play(const std::string& arguments) {
        return Tool(KEDO_CINPLAY, "--disc '" KEDO_DEMO_DISC "' " + arguments);
    }
};

struct FrameLine {
    int frame;
    float time, x, y, z, yaw, pitch, cover;
};

// The frame lines and the frame of the end line (-1 without one).
std::vector<FrameLine> Frames(const std::string& out, int& end) {
    std::vector<FrameLine> lines;
    end = -1;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        FrameLine f{};
        if (std::sscanf(line.c_str(), "frame %d time %f pos %f %f %f yaw %f pitch %f cover %f", &f.frame,
                        &f.time, &f.x, &f.y, &f.z, &f.yaw, &f.pitch, &f.cover) == 8)
            lines.push_back(f);
        else
            std::sscanf(line.c_str(), "end %d", &end);
    }
    return lines;
}

TEST_F(CinPlayTest, FixedShotReachesItsPointAtThreeSecondsAndEndsAfterTheHold) {
    const Run first = Play("demo.wld fixed");
    ASSERT_EQ(first.status, 0) << first.err;
    const Run second = Play("demo.wld fixed");
    EXPECT_EQ(first.out, second.out);
    int end = -1;
    const std::vector<FrameLine> frames = Frames(first.out, end);
    ASSERT_FALSE(frames.empty()) << first.out;
    ASSERT_GT(end, frames.back().frame);
    bool atThree = false;
    float lastCover = 0.0f;
    for (const FrameLine& f : frames) {
        if (std::fabs(f.time - 3.0f) < 0.009f) {
            atThree = true;
            EXPECT_NEAR(f.x, 10.0f, 0.01f);
            EXPECT_NEAR(f.y, 12.0f, 0.01f);
            EXPECT_NEAR(f.z, -10.0f, 0.01f);
        }
        // The fade out only rises, from clear before it starts to black at the end.
        if (f.time > 1.9f) {
            EXPECT_GE(f.cover, lastCover - 1e-3f) << f.frame;
        }
        if (f.time > 1.9f) lastCover = f.cover;
        if (f.time > 1.0f && f.time < 1.9f) {
            EXPECT_NEAR(f.cover, 0.0f, 1e-3f) << f.frame;
        }
    }
    EXPECT_TRUE(atThree) << first.out;
    EXPECT_NEAR(lastCover, 1.0f, 1e-3f);
    // The last frame shown is the one at 3.8 s, when the hold ends.
    EXPECT_NEAR(frames.back().time, 3.8f, 1.0f / 60.0f + 1e-3f);
    EXPECT_EQ(frames.size(), std::size_t(end - frames.front().frame));
}

TEST_F(CinPlayTest, LetterboxedFrameMatchesItsGoldenPicture) {
    // The frame 1.75 s into the scene, whatever the world's loading took before it.
    const Run first = Play("demo.wld twopath");
    ASSERT_EQ(first.status, 0) << first.err;
    int end = -1, frame = -1;
    for (const FrameLine& f : Frames(first.out, end))
        if (frame < 0 && std::fabs(f.time - 1.75f) < 0.005f) frame = f.frame;
    ASSERT_GE(frame, 0) << first.out;
    // Drawn up to the frame only; it plays as the run that drew nothing, line for line.
    const Run run = Play("demo.wld twopath --frames " + std::to_string(frame + 1) + " --screenshot " +
                         std::to_string(frame) + ":shot.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(
        picturetest::MatchesOrUpdatesGolden(Path("shot.png"), KEDO_GOLDEN_DIR "/cinplay_twopath.png"));
    ASSERT_NE(run.out.find("frame " + std::to_string(frame) + " "), std::string::npos) << run.out;
    EXPECT_EQ(first.out.substr(0, run.out.size()), run.out);
}

TEST_F(CinPlayTest, EveryDemoCutSceneEnds) {
    struct Case {
        const char* name;
        float end;
    };
    for (const Case c : {Case{"flyby", 12.0f}, Case{"twopath", 6.0f}, Case{"turn", 6.5f}}) {
        SCOPED_TRACE(c.name);
        const Run run = Play(std::string("demo.wld ") + c.name);
        ASSERT_EQ(run.status, 0) << run.err;
        int end = -1;
        const std::vector<FrameLine> frames = Frames(run.out, end);
        ASSERT_FALSE(frames.empty());
        EXPECT_GT(end, 0);
        EXPECT_NEAR(frames.back().time, c.end + 0.8f, 1.0f / 60.0f + 1e-3f);
    }
}

TEST_F(CinPlayTest, RefusesWhatItCannotPlay) {
    struct Case {
        const char* arguments;
        int status;
    };
    const Case cases[] = {
        {"", 2},
        {"demo.wld", 2},
        {"demo.wld fixed extra", 2},
        {"demo.wld fixed --frames", 2},
        {"demo.wld fixed --frames -3", 2},
        {"demo.wld fixed --screenshot 12", 2},
        {"demo.wld fixed --colour", 2},
        {"nosuch.wld fixed", 1},
        {"demo.wld nosuchscene", 1},
        {"demo.wld Fixed", 1},
        {"demo.wld fixed --screenshot 99999:never.png --frames 30", 1},
    };
    for (const Case& c : cases) {
        const Run run = Play(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        EXPECT_FALSE(run.err.empty()) << c.arguments;
        if (c.status == 1) {
            EXPECT_EQ(run.out.find("end "), std::string::npos) << c.arguments;
        }
    }
}

TEST_F(CinPlayTest, FrameLimitStopsTheRun) {
    const Run run = Play("demo.wld flyby --frames 120");
    ASSERT_EQ(run.status, 0) << run.err;
    int end = -1;
    const std::vector<FrameLine> frames = Frames(run.out, end);
    EXPECT_EQ(end, -1);
    ASSERT_FALSE(frames.empty());
    EXPECT_LT(frames.back().frame, 120);
}

} // namespace
