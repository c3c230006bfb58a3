#include "tools/RunTool_test.h"
#include "tools/gctpack_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef KEDO_LOADSCREEN_PICTURES
#error "KEDO_LOADSCREEN_PICTURES must name the built loadscreen_pictures program"
#endif

namespace {

class LoadscreenPicturesTest : public tooltest::ToolFolderTest {
protected:
    LoadscreenPicturesTest() : ToolFolderTest("kedo-loadscreen") {}

    gctpack::Image Read(const std::string& name) {
        gctpack::Image image;
        std::string error;
        EXPECT_TRUE(gctpack::ReadPng(Path("out/" + name), image, error)) << error;
        return image;
    }
};

const char* const kPictures[] = {"dem_loadscreen.png", "loadingscreen9.png", "loadingbar.png",
                                 "RotatingDisc.png", "RotatingDisc_alpha.png"};

} // namespace

TEST_F(LoadscreenPicturesTest, AWrongCommandLineGivesTheUsageAndWritesNothing) {
    for (const char* arguments : {"", "out extra", "--help"}) {
        const Run run = Tool(KEDO_LOADSCREEN_PICTURES, arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.err.find("usage: loadscreen_pictures OUTDIR"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("--help")));
}

TEST_F(LoadscreenPicturesTest, AFolderThatCannotBeWrittenIsAnError) {
    const Run run = Tool(KEDO_LOADSCREEN_PICTURES, "missing/folder");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("loadscreen_pictures: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("dem_loadscreen.png"), std::string::npos) << run.err;
}

TEST_F(LoadscreenPicturesTest, PicturesOfTheSizesTheLoadingScreenNeeds) {
    std::filesystem::create_directories(Path("out"));
    const Run run = Tool(KEDO_LOADSCREEN_PICTURES, "out");
    ASSERT_EQ(run.status, 0) << run.err;
    struct Size {
        const char* name;
        uint32_t width, height;
    } sizes[] = {{kPictures[0], 512, 512},
                 {kPictures[1], 512, 512},
                 {kPictures[2], 256, 16},
                 {kPictures[3], 256, 256},
                 {kPictures[4], 256, 256}};
    for (const Size& s : sizes) {
        const gctpack::Image image = Read(s.name);
        EXPECT_EQ(image.width, s.width) << s.name;
        EXPECT_EQ(image.height, s.height) << s.name;
    }
    // The two backdrops differ, and a second run writes the same files.
    EXPECT_NE(Get("out/dem_loadscreen.png"), Get("out/loadingscreen9.png"));
    const std::string first = Get("out/RotatingDisc.png");
    ASSERT_EQ(Tool(KEDO_LOADSCREEN_PICTURES, "out").status, 0);
    EXPECT_EQ(Get("out/RotatingDisc.png"), first);
}

TEST_F(LoadscreenPicturesTest, DiscFramesAreStoredUpsideDownAndTransparentAroundTheDisc) {
    std::filesystem::create_directories(Path("out"));
    ASSERT_EQ(Tool(KEDO_LOADSCREEN_PICTURES, "out").status, 0);
    const gctpack::Image colour = Read("RotatingDisc.png");
    const gctpack::Image alpha = Read("RotatingDisc_alpha.png");
    ASSERT_EQ(colour.width, 256u);
    ASSERT_EQ(alpha.width, 256u);
    // Screen position (x, y) of frame k, y down, is stored at row 63 - y of its cell.
    auto texel = [](const gctpack::Image& image, int k, int x, int y) {
        return image.At(uint32_t(k % 4 * 64 + x), uint32_t(k / 4 * 64 + (63 - y)));
    };
    for (int k = 0; k < 16; ++k) {
        // Cell borders and the hole are transparent, so neighbouring cells never bleed in.
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(texel(colour, k, i, 0)[3], 0) << k;
            EXPECT_EQ(texel(colour, k, 0, i)[3], 0) << k;
            EXPECT_EQ(texel(colour, k, i, 63)[3], 0) << k;
            EXPECT_EQ(texel(colour, k, 63, i)[3], 0) << k;
        }
        EXPECT_EQ(texel(colour, k, 32, 32)[3], 0) << k;
        EXPECT_EQ(texel(colour, k, 32, 52)[3], 255) << k; // on the disc
        // The alpha image holds the colour image's alpha as grey.
        EXPECT_EQ(texel(alpha, k, 32, 52)[0], 255) << k;
        EXPECT_EQ(texel(alpha, k, 3, 3)[0], 0) << k;
    }
    // Frame 0's highlight runs clockwise on screen from the right: just below the right-hand
    // radius it is orange (little blue), just above it silver.
    const uint8_t* below = texel(colour, 0, 52, 35);
    const uint8_t* above = texel(colour, 0, 52, 29);
    EXPECT_LT(int(below[2]) + 60, int(below[0])) << "highlight missing below the radius";
    EXPECT_LT(std::abs(int(above[2]) - int(above[0])), 10) << "highlight above the radius";
    // Frame 4 has turned a quarter: the highlight starts straight down.
    const uint8_t* down = texel(colour, 4, 29, 52);
    EXPECT_LT(int(down[2]) + 60, int(down[0]));
}
