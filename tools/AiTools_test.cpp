// The AI grid writer and the planner run over a world's grid.
#include "game/ai/AiMap.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathList.h"
#include "tools/RunTool_test.h"
#include "tools/gctpack_image.h"

#include <vector>

namespace {

class AiToolsTest : public tooltest::ToolFolderTest {
protected:
    AiToolsTest() : ToolFolderTest("kedo-aitools") {}

    // A grey picture of w x h pixels, each the value given by `grey(x, z)`.
    template <class F>
    void Picture(const std::string& name, uint32_t w, uint32_t h, F grey) const {
        std::vector<uint16_t> samples(std::size_t(w) * h);
        for (uint32_t z = 0; z < h; ++z)
            for (uint32_t x = 0; x < w; ++x) samples[std::size_t(z) * w + x] = uint16_t(grey(x, z) * 257);
        std::string error;
        ASSERT_TRUE(gctpack::WriteGreyPng(Path(name), w, h, samples, 8, error)) << error;
    }
};

TEST_F(AiToolsTest, AimpackPacksTheNearestCellValues) {
    // Greys on both sides of each midpoint between 0, 85, 170 and 255.
    const int greys[] = {0, 42, 43, 85, 127, 128, 170, 212, 213, 255};
    const int values[] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3};
    Picture("in.png", 5, 2, [&](uint32_t x, uint32_t z) { return greys[z * 5 + x]; });
    const Run run = Tool(KEDO_AIMPACK, "in.png out.AIM");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = Get("out.AIM");
    ASSERT_EQ(bytes.size(), std::size_t(AiMap::kBytes));
    // Read back as the game reads it: row 0 of the picture is the grid's first row.
    ASSERT_TRUE(AiMap::LoadBytes(0, 5, 0, 2, 8.0f, reinterpret_cast<const uint8_t*>(bytes.data()),
                                 int(bytes.size())));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(AiMap::GetCellValue(i % 5, i / 5), values[i]) << "grey " << greys[i];
    EXPECT_EQ(bytes[0], char(0x05)); // 00 00 01 01: the first cell in the high bits
    for (std::size_t i = 3; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
    AiMap::Clear();
}

TEST_F(AiToolsTest, AimpackRefusesWhatItCannotPack) {
    Picture("big.png", 1025, 1024, [](uint32_t, uint32_t) { return 0; });
    Put("bad.png", "not a picture");
    for (const char* in : {"big.png", "bad.png", "missing.png"}) {
        const Run run = Tool(KEDO_AIMPACK, std::string(in) + " out.AIM");
        EXPECT_EQ(run.status, 1) << in;
        EXPECT_NE(run.err, "") << in;
        EXPECT_FALSE(std::filesystem::exists(Path("out.AIM"))) << in;
    }
    // A picture too large is refused from its header's size, before any of it is decoded (the
    // file claims 900 million pixels).
    Put("huge.png", tooltest::PngClaiming(30000, 30000));
    const Run huge = Tool(KEDO_AIMPACK, "huge.png out.AIM");
    EXPECT_EQ(huge.status, 1);
    EXPECT_NE(huge.err.find("30000 x 30000 pixels"), std::string::npos) << huge.err;
    // The largest grid there is fits.
    Picture("full.png", 1024, 1024, [](uint32_t, uint32_t) { return 255; });
    EXPECT_EQ(Tool(KEDO_AIMPACK, "full.png out.AIM").status, 0);
    EXPECT_EQ(Get("out.AIM"), std::string(std::size_t(AiMap::kBytes), char(0xFF)));
}

TEST_F(AiToolsTest, PthpackFilesOfEveryVersionReadBack) {
    Put("in.txt", "# two paths\n"
                  "path patrol 1 2 30.5\n"
                  "point 1 2 3 4 5 0.7071 0 0.7071 0\n"
                  "point -1 -2 -3\n"
                  "path Once 0 0 0\n"
                  "point 7 8 9 2.5\n");
    for (int version = 0; version <= 6; ++version) {
        const Run run = Tool(KEDO_PTHPACK, "in.txt out.PTH --version " + std::to_string(version));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string bytes = Get("out.PTH");
        PathList list;
        ASSERT_TRUE(list.LoadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "out.PTH"));
        if (version == 0) {
            EXPECT_EQ(list.GetCount(), 0);
            continue;
        }
        ASSERT_EQ(list.GetCount(), 2) << version;
        const ::Path* p = list.Find("PATROL");
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->GetPointCount(), 2);
        EXPECT_EQ(p->type, version >= 2 ? 1 : 0) << version;
        EXPECT_EQ(p->speedType, version >= 5 ? 2 : 0) << version;
        EXPECT_FLOAT_EQ(p->speedValue, version >= 5 ? 30.5f : 0.0f) << version;
        const PathPoint& a = p->GetPoint(0);
        EXPECT_FLOAT_EQ(a.position.y, 2.0f);
        EXPECT_FLOAT_EQ(a.travel, version >= 3 ? 4.0f : 1.0f) << version;
        EXPECT_FLOAT_EQ(a.hold, version >= 4 ? 5.0f : 0.0f) << version;
        // Written as w, x, y, z.
        EXPECT_FLOAT_EQ(a.orientation.w, version >= 6 ? 0.7071f : 1.0f) << version;
        EXPECT_FLOAT_EQ(a.orientation.y, version >= 6 ? 0.7071f : 0.0f) << version;
        EXPECT_FLOAT_EQ(p->GetPoint(1).position.z, -3.0f);
        EXPECT_FLOAT_EQ(p->GetPoint(1).travel, 1.0f);
        EXPECT_FLOAT_EQ(list.Find("once")->GetPoint(0).travel, version >= 3 ? 2.5f : 1.0f);
    }
}

TEST_F(AiToolsTest, PthpackRefusesBadText) {
    for (const char* text :
         {"point 1 2 3\n", "path a 0 0\n", "path a 0 0 0\npoint 1 2\n", "path a 0 0 0\npoint 1 2 3 4 5 6\n",
          "path aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa 0 0 0\n", "path a -1 0 0\n", "route a 0 0 0\n",
          "path a 0 0 x\n",
          // Numbers that are no finite float, and descriptions with no path to follow.
          "path a 0 0 nan\npoint 0 0 0\n", "path a 0 0 0\npoint nan 0 0\n", "path a 0 0 0\npoint 0 inf 0\n",
          "path a 0 0 0\npoint 0 0 1e40\n", "path a 0 0 0\npoint 0 0 0 -inf\n", "", "# nothing\n",
          "path a 0 0 0\n", "path a 0 0 0\npoint 0 0 0\npath b 0 0 0\n"}) {
        Put("in.txt", text);
        const Run run = Tool(KEDO_PTHPACK, "in.txt out.PTH");
        EXPECT_EQ(run.status, 2) << text;
        EXPECT_NE(run.err, "") << text;
        EXPECT_FALSE(std::filesystem::exists(Path("out.PTH"))) << text;
    }
    EXPECT_EQ(Tool(KEDO_PTHPACK, "missing.txt out.PTH").status, 1);
    for (const char* line : {"in.txt out.PTH --version 7", "in.txt out.PTH --version", "in.txt"})
        EXPECT_EQ(Tool(KEDO_PTHPACK, line).status, 2) << line;
}

class AiPlanTest : public AiToolsTest {
protected:
    // A world on the demo valley (cells -60 to 60 each way) whose grid blocks cells 70 to 79 of
    // the picture each way: world x and z from 80 to 160.
    void SetUp() override {
        AiToolsTest::SetUp();
        std::filesystem::copy_file(std::string(KEDO_DEMO_DISC) + "/Data/Terrain/valley8.gxw",
                                   Path("valley8.gxw"));
        Put("w.wld", "terrainName(\"valley8.ter\");\n");
        Picture("w.png", 120, 120,
                [](uint32_t x, uint32_t z) { return x >= 70 && x < 80 && z >= 70 && z < 80 ? 85 : 0; });
        ASSERT_EQ(Tool(KEDO_AIMPACK, "w.png w.AIM").status, 0);
    }
    Run Plan(const std::string& arguments) const { return Tool(KEDO_AIPLAN, "--disc . w.wld " + arguments); }
};

TEST_F(AiPlanTest, TheSameRouteOnEveryRunAndAroundTheBlock) {
    const Run first = Plan("-200 -200 300 300");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Plan("-200 -200 300 300").out, first.out);
    EXPECT_NE(first.out.find("result ok"), std::string::npos) << first.out;
    // From the start cell's centre to the goal cell's centre.
    EXPECT_NE(first.out.find("\npoint -196.0000 -196.0000\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("\npoint 300.0000 300.0000\n"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.substr(first.out.size() - 24), "point 300.0000 300.0000\n");
}

TEST_F(AiPlanTest, AGoalInsideTheBlockFails) {
    // The forward search reaches its limit; the search back from the walled-in goal ends at once.
    const Run run = Plan("-200 -200 120 120");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("turns 46 ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("result fail points 0\n"), std::string::npos) << run.out;
    // Large units find value-1 cells blocked as all sizes do; the route around is found for each.
    for (const char* size : {"1", "2", "4"})
        EXPECT_NE(Plan(std::string("-200 -200 300 300 --size ") + size).out.find("result ok"),
                  std::string::npos);
}

// The demo disc's world: its valley on the world grid and the grid made from the valley's
// pictures, whose steep slopes are blocked for large units.
TEST_F(AiToolsTest, OnTheDemoDiscTheRouteRepeatsAndASlopeIsNoGoalForLargeUnits) {
    const std::string demo = std::string("--disc '") + KEDO_DEMO_DISC + "' demo.wld ";
    const Run first = Tool(KEDO_AIPLAN, demo + "0 -200 8 200 --size 4");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("result ok"), std::string::npos) << first.out;
    EXPECT_EQ(first.err.find("AI grid"), std::string::npos) << first.err; // the grid was there
    EXPECT_EQ(Tool(KEDO_AIPLAN, demo + "0 -200 8 200 --size 4").out, first.out);
    // Deep in the steep side of a ridge: no goal for large units, one for small ones.
    const Run ridge = Tool(KEDO_AIPLAN, demo + "0 -200 340 396 --size 4");
    EXPECT_NE(ridge.out.find("result fail points 0"), std::string::npos) << ridge.out;
    EXPECT_NE(Tool(KEDO_AIPLAN, demo + "0 -200 340 396 --size 1").out.find("result ok"), std::string::npos);
}

TEST_F(AiPlanTest, AWorldThatDoesNotLoad) {
    EXPECT_EQ(Tool(KEDO_AIPLAN, "--disc . none.wld 0 0 1 1").status, 1);
    Put("bare.wld", "Version(2);\n");
    EXPECT_EQ(Tool(KEDO_AIPLAN, "--disc . bare.wld 0 0 1 1").status, 1);
    for (const char* line :
         {"", "w.wld 0 0 1", "w.wld 0 0 1 1 --size 3", "w.wld 0 0 1 x", "--help", "w.wld 0 0 1 1 --radius"}) {
        const Run run = Tool(KEDO_AIPLAN, line);
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_NE(run.err.find("usage: aiplan "), std::string::npos) << line;
        EXPECT_EQ(run.out, "") << line;
    }
}

} // namespace
