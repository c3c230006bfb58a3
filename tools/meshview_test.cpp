// The mesh viewer draws the demo disc's meshes offscreen through the console renderer: each picture
// matches its committed golden one within a tolerance, and bad command lines and meshes are refused.
#include "host/gx/PictureCompare_test.h"
#include "tools/RunTool_test.h"

#include <filesystem>
#include <string>

namespace {

class MeshViewTest : public tooltest::ToolFolderTest {
protected:
    MeshViewTest() : ToolFolderTest("meshview") {}

    // Renders MESH from an angle into NAME.png of the test folder.
    Run View(const std::string& mesh, const std::string& angle, const std::string& name) {
        return Tool(KEDO_MESHVIEW,
                    "--disc '" KEDO_DEMO_DISC "' " + mesh + " --out " + name + ".png " + angle);
    }
};

struct Angle {
    const char* name;
    const char* options;
};
constexpr Angle kAngles[] = {
    {"front", "--yaw 30 --pitch 20"},
    {"back", "--yaw 200 --pitch 15"},
    {"top", "--yaw -70 --pitch 60"},
};

std::string Golden(const std::string& mesh, const std::string& angle) {
    return std::string(KEDO_GOLDEN_DIR) + "/meshview_" + mesh + "_" + angle + ".png";
}

// The textured box and the vehicle (opaque and transparent parts) from three sides each.
TEST_F(MeshViewTest, PicturesMatchTheGoldenOnes) {
    for (const char* mesh : {"crate", "buggy"}) {
        for (const Angle& angle : kAngles) {
            const std::string name = std::string(mesh) + "_" + angle.name;
            Run run = View(std::string(mesh) + ".gcm", angle.options, name);
            ASSERT_EQ(run.status, 0) << name << ": " << run.err;
            EXPECT_EQ(run.err, "") << name;
            EXPECT_TRUE(picturetest::MatchesGolden(Path(name + ".png"), Golden(mesh, angle.name))) << name;
        }
    }
}

// Only the light's direction counts: the default direction given huge or tiny gives the same picture.
TEST_F(MeshViewTest, LightDirectionOfAnyLengthGivesTheSamePicture) {
    for (const char* light : {"4e30 -7e30 6e30", "4e-30 -7e-30 6e-30"}) {
        Run run = View("crate.gcm", std::string("--yaw 30 --pitch 20 --light ") + light, "shot");
        ASSERT_EQ(run.status, 0) << light << ": " << run.err;
        EXPECT_TRUE(picturetest::MatchesGolden(Path("shot.png"), Golden("crate", "front"))) << light;
    }
}

// The tolerance tells pictures apart: another angle, another light or a missing texture does not
// pass for the golden picture.
TEST_F(MeshViewTest, DifferentPicturesDoNotMatch) {
    struct Case {
        const char* mesh;
        const char* options;
        const char* golden;
    };
    const Case cases[] = {
        {"crate.gcm", "--yaw 40 --pitch 20", "front"},               // ten degrees further round
        {"crate.gcm", "--yaw 30 --pitch 20 --light 0 1 0", "front"}, // lit from below
        {"crate.gcm", "--yaw 30 --pitch 20 --distance 6", "front"},  // farther away
    };
    for (const Case& c : cases) {
        Run run = View(c.mesh, c.options, "shot");
        ASSERT_EQ(run.status, 0) << c.options << ": " << run.err;
        EXPECT_FALSE(picturetest::MatchesGolden(Path("shot.png"), Golden("crate", c.golden))) << c.options;
    }
    // The crate alone in a folder without its texture: it loads and draws untextured.
    std::filesystem::copy_file(std::string(KEDO_DEMO_DISC) + "/Meshes/crate.gcm", Path("crate.gcm"));
    Run run = Tool(KEDO_MESHVIEW, "crate.gcm --out shot.png --yaw 30 --pitch 20");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(picturetest::MatchesGolden(Path("shot.png"), Golden("crate", "front")));
}

TEST_F(MeshViewTest, RefusesBadCommandLinesAndMeshes) {
    struct Case {
        const char* arguments;
        int status;
    };
    const Case cases[] = {
        {"", 2},
        {"crate.gcm --out", 2},
        {"crate.gcm --out a.png --yaw", 2},
        {"crate.gcm --out a.png --yaw ten", 2},
        {"crate.gcm --out a.png --pitch 90", 2},
        {"crate.gcm --out a.png --distance 0", 2},
        {"crate.gcm --out a.png --light 0 0 0", 2},
        {"crate.gcm --out a.png --light 1 2", 2},
        {"crate.gcm buggy.gcm --out a.png", 2},
        {"crate.gcm --out a.png --bogus", 2},
        {"--disc '" KEDO_DEMO_DISC "' nosuch.gcm --out a.png", 1},
        {"nosuch.gcm --out a.png", 1},
        {"--disc '" KEDO_DEMO_DISC "' crate.gcm --out nosuchfolder/a.png",
         1}, // the picture cannot be written
    };
    for (const Case& c : cases) {
        Run run = Tool(KEDO_MESHVIEW, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.err;
        EXPECT_NE(run.err, "") << c.arguments;
    }
    // A file that is not a mesh.
    Put("junk.gcm", "not a mesh at all");
    Run run = Tool(KEDO_MESHVIEW, "junk.gcm --out a.png");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("did not load"), std::string::npos) << run.err;
    // The file was found: its fault is the reason, not a missing file.
    EXPECT_NE(run.err.find("not a mesh file"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("not found"), std::string::npos) << run.err;
    EXPECT_FALSE(std::ifstream(Path("a.png")).good());
}

} // namespace
