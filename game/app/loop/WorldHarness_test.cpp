// Whole worlds of the demo disc run headless through the harness: what they build, how their
// objects move and end, and that a run repeats.
#include "game/app/loop/WorldHarness_test.h"

#include <gtest/gtest.h>

#include <cmath>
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
    EXPECT_FALSE(Drive("nosuchobject", {1.0f, 0.0f, 0.0f}));
}

TEST_F(WorldRun, ChunksFallAndAreRemovedThreeSecondsLater) {
    traceObjectsEvery = 60;
    Load("debris.wld");
    // Sent sideways at 6 m/s: after 60 turns of 1/60 s it is 6 m along, as its trace line shows.
    ASSERT_TRUE(Drive("chunk3", {6.0f, 0.0f, 0.0f}, {0.0f, 50.0f, 0.0f}));
    Run(200);
    const std::string lines = Lines();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        lines, m, std::regex("\n  202 debris_chunk team 0 player -1 pos (-?[0-9.]+) (-?[0-9.]+) ")))
        << lines;
    EXPECT_NEAR(std::stof(m[1]), 6.0f, 0.15f);
    EXPECT_LT(std::stof(m[2]), 10.0f - 4.0f); // a second of falling takes it about 4.9 m down
    for (unsigned seq = 200; seq < 205; ++seq) {
        // Killed in the 180th step of 1/60 s (the 181st when the sum of steps rounds short), reaped
        // in the same turn; the clock may hold one step back.
        ASSERT_TRUE(
            std::regex_search(lines, m, std::regex("event ([0-9]+) remove " + std::to_string(seq) + "\n")))
            << lines;
        const int turn = std::stoi(m[1]);
        EXPECT_GE(turn, 180) << seq;
        EXPECT_LE(turn, 182) << seq;
    }
    EXPECT_EQ(Object("chunk1"), nullptr);
}

TEST_F(WorldRun, TwoBodiesDrivenAtEachOtherMeetAndLoseClosingSpeed) {
    traceObjectsEvery = 1;
    Load("collide.wld");
    // Two crates of radius 1, 20 m apart, closing at 10 m/s.
    ASSERT_TRUE(Drive("left", {5.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(Drive("right", {-5.0f, 0.0f, 0.0f}));
    Run(130);
    const std::string lines = Lines();
    // The first turn whose trace shows the left crate's driven velocity changed.
    const std::regex pair(
        "objects ([0-9]+) 2\\n"
        "  300 crate_rolling team 0 player -1 pos (-?[0-9.]+) 0.00 20.00 vel (-?[0-9.]+) 0.00 0.00 [^\\n]*\\n"
        "  301 crate_rolling team 0 player -1 pos (-?[0-9.]+) 0.00 20.00 vel (-?[0-9.]+) 0.00 0.00 ");
    bool met = false;
    for (std::sregex_iterator it(lines.begin(), lines.end(), pair), end; it != end; ++it) {
        const std::smatch& m = *it;
        // Loading ran one turn before the crates were driven.
        if (std::stof(m[3]) == 5.0f || std::stof(m[3]) == 0.0f) continue;
        met = true;
        // Put apart at the sum of the radii plus 0.02.
        EXPECT_NEAR(std::stof(m[4]) - std::stof(m[2]), 2.02f, 0.011f) << m.str();
        // Equal masses: j = -0.7 x (closing speed) / (2 / m), so every contact leaves 0.3 of the
        // closing speed, shared equally: 1.5 m/s each after the first, 0.45 after a second within
        // the same turn.
        const float left = std::stof(m[3]);
        EXPECT_EQ(std::stof(m[5]), -left) << m.str();
        EXPECT_TRUE(std::fabs(left - 1.5f) < 0.006f || std::fabs(left - 0.45f) < 0.006f) << m.str();
        // They meet after about (20 - 2.02) / 10 s.
        EXPECT_NEAR(std::stoi(m[1]), 108, 2) << m.str();
        break;
    }
    EXPECT_TRUE(met) << lines;
}
