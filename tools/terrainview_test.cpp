// The terrain viewer draws the demo valley offscreen through the console renderer and matches the
// committed golden pictures; on a small terrain of its own it lists the patches in the order the
// quad-tree walk must draw them; bad command lines and terrains are refused.
#include "host/gx/PictureCompare_test.h"
#include "tools/RunTool_test.h"

#include <sstream>
#include <string>
#include <vector>

#include "engine/render/gc/terrainfile/TerrainFileBuilder_test.h"

namespace {

class TerrainViewTest : public tooltest::ToolFolderTest {
protected:
    TerrainViewTest() : ToolFolderTest("terrainview") {}

    Run View(const std::string& arguments) { return Tool(KEDO_TERRAINVIEW, arguments); }
};

std::string Golden(const std::string& name) {
    return std::string(KEDO_GOLDEN_DIR) + "/terrain_" + name + ".png";
}

struct Shot {
    const char* name;
    const char* camera;
};
constexpr Shot kShots[] = {
    {"valley_overview", ""},                           // the default view across the valley
    {"valley_close", "--camera 0 16 -95 0 7"},         // near patches, the crate and its shadow
    {"valley_from_above", "--camera 10 260 -20 0 80"}, // far patches and the mirrored copies
};

TEST_F(TerrainViewTest, ValleyPicturesMatchTheGoldenOnes) {
    for (const Shot& shot : kShots) {
        Run run =
            View("--disc '" KEDO_DEMO_DISC "' Meshes/valley.gxw --out shot.png " + std::string(shot.camera));
        ASSERT_EQ(run.status, 0) << shot.name << ": " << run.err;
        EXPECT_EQ(run.err, "") << shot.name;
        EXPECT_TRUE(picturetest::MatchesGolden(Path("shot.png"), Golden(shot.name))) << shot.name;
    }
    // Another camera does not pass for the golden picture.
    Run run = View("--disc '" KEDO_DEMO_DISC "' Meshes/valley.gxw --out shot.png --camera 0 16 -95 10 7");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(picturetest::MatchesGolden(Path("shot.png"), Golden("valley_close")));
}

struct Line {
    int copy, x0, x1, z0, z1;
    std::string kind;
};

std::vector<Line> Lines(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream in(text);
    Line l;
    while (in >> l.copy >> l.x0 >> l.x1 >> l.z0 >> l.z1 >> l.kind) lines.push_back(l);
    return lines;
}

// A 31 x 31 terrain of 2-metre cells in four patches: the child bits name the quadrants about the
// reference point (0x1 x and z less, 0x2 x less and z greater, 0x4 x greater and z less, 0x8 both
// greater).
std::string SmallTerrain() {
    terraintest::TerrainFile f;
    f.extents[0] = -15, f.extents[1] = 15, f.extents[2] = -15, f.extents[3] = 15;
    f.Node(0, 30, 0, 30, 0xF);
    f.Leaf(0, 0);
    f.Leaf(0, 15);
    f.Leaf(15, 0);
    f.Leaf(15, 15);
    const std::vector<uint8_t> bytes = f.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// Looking down from 120 m above the patch at x and z less, the terrain's own patches come in
// quadrant order from the camera's: its own, then z greater, x greater, both; all near (within
// 200 m). Copies are drawn in order 0 to 8, the terrain itself as copy 4. From 400 m every patch is
// far.
TEST_F(TerrainViewTest, PatchesAreListedInDrawingOrder) {
    Put("small.gxw", SmallTerrain());
    Run run = View("--disc . small.gxw --patches --camera -20 120 -20 0 89");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Line> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty()) << run.out;
    EXPECT_EQ(std::size_t(std::count(run.out.begin(), run.out.end(), '\n')), lines.size()) << run.out;
    std::vector<std::string> own;
    int lastCopy = -1;
    for (const Line& l : lines) {
        EXPECT_GE(l.copy, lastCopy);
        lastCopy = l.copy;
        EXPECT_EQ(l.x1 - l.x0, 15);
        EXPECT_EQ(l.z1 - l.z0, 15);
        EXPECT_EQ(l.kind, "near");
        if (l.copy == 4) own.push_back(std::to_string(l.x0) + "," + std::to_string(l.z0));
    }
    EXPECT_EQ(own, (std::vector<std::string>{"0,0", "0,15", "15,0", "15,15"}));

    run = View("--disc . small.gxw --patches --camera 20 400 20 0 89");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Line> high = Lines(run.out);
    ASSERT_FALSE(high.empty());
    own.clear();
    for (const Line& l : high) {
        EXPECT_EQ(l.kind, "far");
        if (l.copy == 4) own.push_back(std::to_string(l.x0) + "," + std::to_string(l.z0));
    }
    EXPECT_EQ(own, (std::vector<std::string>{"15,15", "15,0", "0,15", "0,0"}));
}

TEST_F(TerrainViewTest, RefusesBadCommandLinesAndTerrains) {
    const char* bad[] = {
        "",                                                  // no terrain
        "Meshes/valley.gxw",                                 // neither picture nor patches
        "Meshes/valley.gxw --out a.png --camera 0 0 0 0",    // camera short of a value
        "Meshes/valley.gxw --out a.png --camera 0 0 0 0 90", // pitch beyond 89
        "Meshes/valley.gxw --out a.png --camera 0 x 0 0 0",  // not a number
        "Meshes/valley.gxw --out a.png --fly",               // unknown option
    };
    for (const char* arguments : bad) {
        Run run = View(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.err.find("usage"), std::string::npos) << arguments;
    }
    Put("broken.gxw", "not a terrain");
    for (const char* name : {"broken.gxw", "missing.gxw"}) {
        Run run = View(std::string("--disc . ") + name + " --out a.png");
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.err.find("did not load"), std::string::npos) << name << ": " << run.err;
    }
    // A name without its extension: the file it tried is named, with a hint.
    Run run = View("--disc '" KEDO_DEMO_DISC "' valley --out a.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("terrain valley did not load from \"valgxw\" (give the file's name, as in "
                           "Meshes/valley.gxw)"),
              std::string::npos)
        << run.err;
}

} // namespace
