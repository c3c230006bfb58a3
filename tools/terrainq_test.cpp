// terrainq on the demo disc's world-grid valley: the heights it answers are those of the valley's
// source height map, and its command line and failures are reported as documented.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/RunTool_test.h"
#include "tools/gctpack_image.h"

namespace {

class TerrainqTest : public tooltest::ToolFolderTest {
protected:
    TerrainqTest() : ToolFolderTest("kedo-terrainq") {}

    void SetUp() override {
        ToolFolderTest::SetUp();
        std::string error;
        ASSERT_TRUE(gctpack::ReadGreyPng(KEDO_VALLEY_HEIGHTS, width, height, samples, error)) << error;
        ASSERT_EQ(width, 121u);
        ASSERT_EQ(height, 121u);
    }

    Run Query(const std::string& arguments) const {
        return Tool(KEDO_TERRAINQ, "--disc '" KEDO_DEMO_DISC "' " + arguments);
    }
    // The source picture's height of sample (x, z) in metres: 16-bit samples v are the steps
    // v - 32768 of 0.01 m.
    double SampleHeight(int x, int z) const {
        return (int(samples[std::size_t(z) * width + x]) - 32768) * 0.01;
    }

    uint32_t width = 0, height = 0;
    std::vector<uint16_t> samples;
};

} // namespace

TEST_F(TerrainqTest, HeightsAreTheSourcePicturesOnTheWorldGrid) {
    // 121 samples centred on the origin, 8 m apart: sample s lies at (s - 60) * 8 m. The last row
    // and column lie beyond the stored square's highest bound and are never read.
    const int points[][2] = {{0, 0}, {60, 60}, {119, 3}, {7, 119}, {33, 81}, {90, 20}};
    for (const auto& p : points) {
        const std::string x = std::to_string((p[0] - 60) * 8), z = std::to_string((p[1] - 60) * 8);
        const Run run = Query("valley8 " + x + " " + z);
        ASSERT_EQ(run.status, 0) << run.err;
        double h = 0, nx = 0, ny = 0, nz = 0;
        ASSERT_EQ(std::sscanf(run.out.c_str(), "height %lf normal %lf %lf %lf", &h, &nx, &ny, &nz), 4)
            << run.out;
        EXPECT_NEAR(h, SampleHeight(p[0], p[1]), 1e-3) << x << " " << z;
        EXPECT_NEAR(nx * nx + ny * ny + nz * nz, 1.0, 1e-3);
        EXPECT_GT(ny, 0.0);
    }
    // Beyond the stored square the edge heights repeat.
    const Run far = Query("valley8.ter 2000 " + std::to_string((20 - 60) * 8));
    ASSERT_EQ(far.status, 0) << far.err;
    double h = 0;
    ASSERT_EQ(std::sscanf(far.out.c_str(), "height %lf", &h), 1);
    EXPECT_NEAR(h, SampleHeight(119, 20), 1e-3);
}

// A runaway body far beyond any world reads one height of the valley, the same however far it goes,
// never one extrapolated from a cell millions of cells away.
TEST_F(TerrainqTest, PositionsFarBeyondTheWorldReadTheGridsEdge) {
    double lowest = 1e9, highest = -1e9;
    for (uint32_t z = 0; z + 1 < height; ++z)
        for (uint32_t x = 0; x + 1 < width; ++x) {
            lowest = std::min(lowest, SampleHeight(int(x), int(z)));
            highest = std::max(highest, SampleHeight(int(x), int(z)));
        }
    for (const char* sign : {"", "-"}) {
        std::string answers[3];
        int i = 0;
        for (const char* far : {"3e8", "1e12", "3e38"}) {
            for (const std::string& at : {std::string(sign) + far + " 0", "0 " + std::string(sign) + far}) {
                const Run run = Query("valley8 " + at);
                ASSERT_EQ(run.status, 0) << run.err;
                double h = 0;
                ASSERT_EQ(std::sscanf(run.out.c_str(), "height %lf", &h), 1) << run.out;
                EXPECT_GE(h, lowest - 1e-3) << at;
                EXPECT_LE(h, highest + 1e-3) << at;
                if (at.front() != '0') {
                    if (i > 0) {
                        EXPECT_EQ(run.out, answers[0]) << at;
                    }
                    answers[i++] = run.out;
                }
            }
        }
    }
}

TEST_F(TerrainqTest, RaysHitTheGroundFromAbove) {
    const double ground = SampleHeight(60, 60);
    const Run down = Query("valley8 --ray 0 1000 0 0 -1000 0");
    ASSERT_EQ(down.status, 0) << down.err;
    double t = 0, nx = 0, ny = 0, nz = 0;
    ASSERT_EQ(std::sscanf(down.out.c_str(), "hit %lf normal %lf %lf %lf", &t, &nx, &ny, &nz), 4) << down.out;
    EXPECT_NEAR(t, (1000.0 - ground) / 2000.0, 1e-4);
    EXPECT_GT(ny, 0.0);
    EXPECT_EQ(Query("valley8 --ray 0 -1000 0 0 1000 0").out, "miss\n");
    EXPECT_EQ(Query("valley8 --ray 0 900 0 400 900 0").out, "miss\n");
}

TEST_F(TerrainqTest, FailuresSaySoAndExitNonZero) {
    const Run missing = Query("nowhere 0 0");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("nowhere"), std::string::npos);
    Put("broken.gxw", std::string(600, 'x'));
    const Run broken = Tool(KEDO_TERRAINQ, "broken.gxw 0 0");
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out, "");
    EXPECT_NE(broken.err.find("broken"), std::string::npos);
    for (const char* wrong :
         {"", "valley8", "valley8 1", "valley8 1 2 3", "valley8 x 2", "valley8 --ray 1 2 3",
          "valley8 --ray 1 2 3 4 5 6 7", "--ray valley8 1 2 3 4 5 6", "valley8 1 2 --frob"}) {
        const Run run = Query(wrong);
        EXPECT_EQ(run.status, 2) << wrong;
        EXPECT_EQ(run.out, "") << wrong;
        EXPECT_NE(run.err.find("usage"), std::string::npos) << wrong;
    }
}
