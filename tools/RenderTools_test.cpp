// scenedump on the demo disc: the draw order, culling and the particle and sprite batches.
#include <cstdio>
#include <string>

#include "tools/RunTool_test.h"

namespace {

class RenderToolsTest : public tooltest::ToolFolderTest {
protected:
    RenderToolsTest() : ToolFolderTest("kedo-render-tools") {}
    Run Dump(const std::string& arguments) const {
        return Tool(KEDO_SCENEDUMP, std::string("--disc '") + KEDO_DEMO_DISC + "' " + arguments);
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(RenderToolsTest, DrawsWhatTheCameraSeesAndCullsTheRest) {
    const Run ahead = Dump("crate.gcm buggy.gcm");
    ASSERT_EQ(ahead.status, 0) << ahead.err;
    EXPECT_EQ(ahead.out.rfind("camera 0 0 0 yaw 0 pitch 0 fov 60\n", 0), 0u) << ahead.out;
    // Opaque keys: bit 31, the Normal kind's sort id 4 at bit 16, no texture's number.
    EXPECT_NE(ahead.out.find("item 1 80040000 crate\n"), std::string::npos) << ahead.out;
    EXPECT_NE(ahead.out.find("item 1 80040000 body\n"), std::string::npos) << ahead.out;
    EXPECT_EQ(Count(ahead.out, "culled"), 0) << ahead.out;
    // The cabin is glass: its key is its depth over the far distance of 1000 in 16 bits, shifted by
    // 6. The buggy stands at z 20 and the cabin sits within half a metre of its centre. It is drawn
    // after every opaque item and listed as deferred.
    const size_t deferred = ahead.out.find("item 2 ");
    ASSERT_NE(deferred, std::string::npos) << ahead.out;
    unsigned int key = 0;
    char name[32] = "";
    ASSERT_EQ(std::sscanf(ahead.out.c_str() + deferred, "item 2 %8X %31s", &key, name), 2) << ahead.out;
    EXPECT_STREQ(name, "cabin");
    const float depth = float(key >> 6) * 1000.0f / 65535.0f;
    EXPECT_GT(depth, 19.5f) << ahead.out;
    EXPECT_LT(depth, 20.5f) << ahead.out;
    EXPECT_EQ(ahead.out.find("item 1", deferred), std::string::npos) << ahead.out;
    EXPECT_NE(ahead.out.find("transparent cabin\n"), std::string::npos) << ahead.out;
    EXPECT_EQ(Count(ahead.out, "transparent"), 1) << ahead.out;

    const Run behind = Dump("crate.gcm buggy.gcm --camera 0 0 0 180 0");
    ASSERT_EQ(behind.status, 0) << behind.err;
    EXPECT_EQ(Count(behind.out, "item "), 0) << behind.out;
    EXPECT_NE(behind.out.find("culled crate\nculled buggy\n"), std::string::npos) << behind.out;
}

TEST_F(RenderToolsTest, PrintsParticleAndSpriteBatches) {
    const Run run = Dump("crate.gcm --particles 7 --sprites 3");
    ASSERT_EQ(run.status, 0) << run.err;
    // Alternating to two batches: four blended, three additive.
    EXPECT_NE(run.out.find("particles spark 0 records 4 vertices 16 indices 16\n"
                           "particles glow 1 records 3 vertices 12 indices 12\n"),
              std::string::npos)
        << run.out;
    // Farthest first, a batch per change of sheet.
    EXPECT_NE(run.out.find("sprites soldier sprites 1 quads 2\nsprites tree sprites 1 quads 2\n"
                           "sprites soldier sprites 1 quads 2\n"),
              std::string::npos)
        << run.out;
}

TEST_F(RenderToolsTest, BadCommandLinesAndMissingMeshes) {
    EXPECT_EQ(Tool(KEDO_SCENEDUMP, "").status, 2);
    EXPECT_EQ(Dump("crate.gcm --camera 0 0 0 90").status, 2);
    EXPECT_EQ(Dump("crate.gcm --fov -5").status, 2);
    EXPECT_EQ(Dump("crate.gcm --particles many").status, 2);
    const Run missing = Dump("nothing.gcm");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nothing.gcm"), std::string::npos) << missing.err;
    // A file that is there but damaged: its fault is the one reason given.
    Put("junk.gcm", "not a mesh at all");
    const Run junk = Tool(KEDO_SCENEDUMP, "junk.gcm");
    EXPECT_EQ(junk.status, 1);
    EXPECT_NE(junk.err.find("not a mesh file"), std::string::npos) << junk.err;
    EXPECT_EQ(junk.err.find("not found"), std::string::npos) << junk.err;
}

} // namespace
