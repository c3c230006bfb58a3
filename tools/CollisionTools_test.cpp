// Runs the built clsnpack and clsnray on soups written here and on the demo disc's crate. Expected
// hits follow from the geometry (where the segment crosses a face, the face's plane normal from its
// first three corners) or, for a larger soup, from testing every polygon one by one.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/KedoIntersect.h"
#include "tools/RunTool_test.h"

namespace {

// The demo crate's box: one unit a side on the ground, faces out, ids 1 to 6 (top, bottom, +z, -z,
// +x, -x).
const char* const kCrate = R"(# a box
v -0.5 0 -0.5
v 0.5 0 -0.5
v 0.5 0 0.5
v -0.5 0 0.5
v -0.5 1 -0.5
v 0.5 1 -0.5
v 0.5 1 0.5
v -0.5 1 0.5

p 1 4 7 6 5
p 2 0 1 2 3
p 3 3 2 6 7
p 4 0 4 5 1
p 5 1 5 6 2
p 6 0 3 7 4
)";

// Packs a soup with the built clsnpack and questions the result through the built clsnray,
// comparing the printed answers as text. Pack must run before a test names the packed file, which
// is the soup's name with .col added. Its ASSERT leaves only Pack itself, so a test goes on after
// a failed packing and then fails at its own checks too.
class CollisionToolsTest : public tooltest::ToolFolderTest {
protected:
    CollisionToolsTest() : ToolFolderTest("kedo-clsntools") {}

    void Pack(const std::string& soup, const std::string& text) {
        Put(soup, text);
        const Run run = Tool(KEDO_CLSNPACK, soup + " " + soup + ".col");
        ASSERT_EQ(run.status, 0) << run.err;
    }
};

TEST_F(CollisionToolsTest, SegmentsAgainstABox) {
    Pack("box.txt", kCrate);
    struct Case {
        const char* segment;
        const char* printed;
    };
    // The number after hit is the fraction of the segment covered at the crossing. From y 2 down
    // to -1 the top at y 1 is met after 1 of 3 units, 0.333333. From x 2 to -2 the face at x 0.5
    // is met after 1.5 of 4, 0.375. From z -4 to 4 the face at z -0.5 is met after 3.5 of 8,
    // 0.4375.
    const Case cases[] = {
        {"0 2 0 0 -1 0", "hit 0.333333 normal 0 1 0 polygon 1\n"},
        {"0.25 -1 0.25 0.25 3 0.25", "hit 0.25 normal 0 -1 0 polygon 2\n"},
        {"2 0.5 0 -2 0.5 0", "hit 0.375 normal 1 0 0 polygon 5\n"},
        {"-0.1 0.5 -4 -0.1 0.5 4", "hit 0.4375 normal 0 0 -1 polygon 4\n"},
        {"0 0.5 0 0 0.5 3", "miss\n"},                     // from inside: faces are met only from their front
        {"3 0.5 3 3 0.5 -3", "miss\n"},                    // beside the box
        {"0 3 0 0 1.5 0", "miss\n"},                       // stops short
        {"0 2 0 0 1 0", "hit 1 normal 0 1 0 polygon 1\n"}, // ends on the top
    };
    for (const Case& c : cases) {
        const Run run = Tool(KEDO_CLSNRAY, std::string("box.txt.col ") + c.segment);
        EXPECT_EQ(run.status, 0) << c.segment << "\n" << run.err;
        EXPECT_EQ(run.out, c.printed) << c.segment;
    }
}

// The crate is found by its bare name as well as by its path below the disc's root. The second
// segment runs from z -2 to 0 and meets the face at z -0.5 after 1.5 of 2 units, 0.75.
TEST_F(CollisionToolsTest, DemoDiscCrateByBareName) {
    const Run run = Tool(KEDO_CLSNRAY, std::string("--disc '") + KEDO_DEMO_DISC + "' crate.col 0 2 0 0 -1 0");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hit 0.333333 normal 0 1 0 polygon 1\n");
    const Run path =
        Tool(KEDO_CLSNRAY, std::string("--disc '") + KEDO_DEMO_DISC + "' Meshes/crate.col 0 0.5 -2 0 0.5 0");
    EXPECT_EQ(path.out, "hit 0.75 normal 0 0 -1 polygon 4\n");
}

// The soup gives id 77, yet a file of a single polygon answers with 0. The printed normal is not
// scaled to unit length: the edges (0 0 2) and (2 0 0) have the cross product (0 4 0). The crate's
// normals have length 1 only because its faces are unit squares.
TEST_F(CollisionToolsTest, OnePolygonKeepsNoId) {
    Pack("one.txt", "v 0 0 0\nv 0 0 2\nv 2 0 0\np 77 0 1 2\n");
    const Run run = Tool(KEDO_CLSNRAY, "one.txt.col 0.5 1 0.5 0.5 -1 0.5");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hit 0.5 normal 0 4 0 polygon 0\n");
}

TEST_F(CollisionToolsTest, TerrainAnswersAsEveryPolygonTestedInTurn) {
    // A height field written with nine significant digits, so that the tools read back the very
    // floats the brute force uses.
    std::mt19937 random(2024);
    auto uniform = [&](float lo, float hi) {
        // The shift keeps 24 bits, which a float holds exactly, and the factor is 1 / 2^24, so the
        // random part runs from 0 to just below 1.
        return lo + (hi - lo) * float(random() >> 8) * (1.0f / 16777216.0f);
    };
    const int cells = 12;
    std::vector<float> xyz;
    std::vector<std::vector<int>> polygons;
    std::ostringstream soup;
    char line[128];
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            // Vertices stand 5 units apart from -30 to 30 in x and z, 13 a side for 12 cells.
            const float v[3] = {float(x * 5 - 30), uniform(-4.0f, 6.0f), float(z * 5 - 30)};
            xyz.insert(xyz.end(), v, v + 3);
            std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", double(v[0]), double(v[1]), double(v[2]));
            soup << line;
        }
    }
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            // Corner a lies in row z and b right behind it in the next row. The first cell has a =
            // 0 and b = 13 and gives the triangles 0 13 14 and 0 14 1. This winding turns the
            // normals upward, towards the segments, which must meet a face from its front.
            const int a = z * (cells + 1) + x, b = a + cells + 1;
            polygons.push_back({a, b, b + 1});
            polygons.push_back({a, b + 1, a + 1});
        }
    }
    for (size_t i = 0; i < polygons.size(); ++i)
        soup << "p " << 500 + int(i) << " " << polygons[i][0] << " " << polygons[i][1] << " "
             << polygons[i][2] << "\n";
    Pack("terrain.txt", soup.str());

    int hits = 0;
    for (int q = 0; q < 40; ++q) {
        // Segments start at y 8 or more, above the highest possible vertex at 6. Their x and z
        // reach 5 units past the terrain's edge, so misses can occur as well as hits.
        const KedoVector3 p0(uniform(-35, 35), uniform(8, 20), uniform(-35, 35));
        const KedoVector3 p1(uniform(-35, 35), uniform(-10, 2), uniform(-35, 35));
        // The end of a segment is at 1, so 1.1 lies beyond a hit and marks that none was found
        // yet.
        float best = 1.1f;
        KedoVector3 normal(0, 1, 0);
        int polygon = 0;
        for (size_t i = 0; i < polygons.size(); ++i) {
            float t;
            KedoVector3 n;
            // Only a strictly nearer hit replaces the best so far, so of two polygons met at the
            // same distance the earlier one stays.
            if (KedoRayPolygonIntersect(p0, p1, -0.001f, polygons[i].data(), 3, xyz.data(), 12, t, n) &&
                t < best) {
                best = t;
                normal = n;
                polygon = 500 + int(i);
            }
        }
        std::string expected = "miss\n";
        if (best < 1.1f) {
            ++hits;
            // The line is built with %g because the comparison is of text, not numbers. Adding
            // 0.0f turns a negative zero into a plain one, which would otherwise print as -0.
            std::snprintf(line, sizeof line, "hit %g normal %g %g %g polygon %d\n", double(best),
                          double(normal.x + 0.0f), double(normal.y + 0.0f), double(normal.z + 0.0f), polygon);
            expected = line;
        }
        char args[160];
        std::snprintf(args, sizeof args, "terrain.txt.col %.9g %.9g %.9g %.9g %.9g %.9g", double(p0.x),
                      double(p0.y), double(p0.z), double(p1.x), double(p1.y), double(p1.z));
        const Run run = Tool(KEDO_CLSNRAY, args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected) << args;
    }
    // Guards the test itself: were nearly all segments to miss, the comparison would say little
    // about hits.
    EXPECT_GT(hits, 20);
}

TEST_F(CollisionToolsTest, BadCommandLinesAndFiles) {
    Pack("box.txt", kCrate);
    Put("text.col", "not a collision file at all\n");
    const std::string box = Get("box.txt.col");
    // Losing the last 5 bytes leaves the start intact, so the file is still taken for a collision
    // block and fails later, with another message than text.col gets.
    Put("short.col", box.substr(0, box.size() - 5));
    struct Case {
        const char* arguments;
        int status;
        const char* message;
    };
    // Status 2 means the command line was wrong, status 1 that a file or folder it names could not
    // be used.
    const Case cases[] = {
        {"", 2, "usage"},
        {"box.txt.col 0 0 0 1 1", 2, "usage"},
        {"box.txt.col 0 0 0 1 1 1 1", 2, "usage"},
        {"box.txt.col 0 0 zero 1 1 1", 2, "usage"},
        {"--verbose box.txt.col 0 0 0 1 1 1", 2, "usage"},
        {"box.txt.col 0 0 0 1 1 1 --disc", 2, "usage"},
        {"missing.col 0 0 0 1 1 1", 1, "no file"},
        {"text.col 0 0 0 1 1 1", 1, "not a collision block"},
        {"short.col 0 0 0 1 1 1", 1, "rejected"},
        {"--disc nowhere box.txt.col 0 0 0 1 1 1", 1, "disc folder"},
    };
    for (const Case& c : cases) {
        const Run run = Tool(KEDO_CLSNRAY, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.arguments;
    }
}

TEST_F(CollisionToolsTest, BadSoupsAreRefusedWithTheirLine) {
    std::string big = "v 0 0 0\nv 1 0 0\nv 0 0 1\np 1";
    for (int i = 0; i < 128; ++i) big += i % 2 ? " 1" : " 2";
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // Messages begin with the number of the offending line, except for the lack of polygons, which
    // belongs to no single line. The id 4294967296 is 2^32, one more than 32 bits can hold.
    const Case cases[] = {
        {"128 vertices", big + "\n", "4: 128 vertices: a polygon of more than 127 cannot be encoded"},
        {"vertex not given", "v 0 0 0\nv 1 0 0\np 1 0 1 2\n", "3: \"2\" is not the number of a vertex"},
        {"two vertices", "v 0 0 0\nv 1 0 0\np 1 0 1\n", "3: a polygon needs at least 3 vertices"},
        {"bad number", "v 0 0 x\n", "1: a vertex is"},
        {"id too large", "v 0 0 0\np 4294967296 0 0 0\n", "2: a polygon is"},
        {"unknown statement", "# fine\nf 1 2 3\n", "2: unknown statement \"f\""},
        {"no polygons", "v 0 0 0\n", "no polygons"},
    };
    for (const Case& c : cases) {
        Put("bad.txt", c.text);
        const Run run = Tool(KEDO_CLSNPACK, "bad.txt bad.col");
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;
    }
    EXPECT_EQ(Tool(KEDO_CLSNPACK, "").status, 2);
    EXPECT_EQ(Tool(KEDO_CLSNPACK, "only.txt").status, 2);
    EXPECT_EQ(Tool(KEDO_CLSNPACK, "missing.txt out.col").status, 1);
}

} // namespace
