// Whole worlds of the demo disc run headless through the harness: what they build, how their
// objects move and end, and that a run repeats.
#include "game/app/loop/WorldHarness_test.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

class WorldRun : public WorldHarness {};

} // namespace

TEST_F(WorldRun, LoadingTheDemoWorldBuildsItsPropsAtTurnZero) {
    traceObjectsEvery = 30;
    Load("demo.wld");
    Run(30);
    const std::string lines = Lines();
    EXPECT_NE(lines.find("event 0 build 100 crate_small team 0\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("event 0 build 104 buggy_wreck team 1\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("objects 30 "), std::string::npos) << lines;
    EXPECT_NE(lines.find("  102 buggy_idle team 1 player -1 pos 0.00 0.00 16.00"), std::string::npos)
        << lines;
}

TEST_F(WorldRun, TheDebrisWorldBuildsItsRowOfChunks) {
    Load("debris.wld");
    const std::string lines = Lines();
    for (unsigned seq = 200; seq < 205; ++seq)
        EXPECT_NE(lines.find("event 0 build " + std::to_string(seq) + " debris_chunk team 0\n"),
                  std::string::npos)
            << lines;
    EXPECT_NE(Object("chunk3"), nullptr);
    EXPECT_TRUE(Drive("chunk3", {1.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}));
    EXPECT_FALSE(Drive("nosuchobject", {1.0f, 0.0f, 0.0f}));
}
