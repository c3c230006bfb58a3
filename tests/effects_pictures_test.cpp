// The demo world's dust and an explosion's screen blur in the game's own pictures, driven by the demo
// pad script. Each effect's frame matches its committed golden picture, and the same frame drawn
// without the effect is told apart from it: the run without is the same world with one file laid
// over the disc from the user folder, a change that keeps every random draw, so nothing but the
// effect differs between the two.
#include "tests/GoldenPicture_test.h"
#include "tools/RunTool_test.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

class EffectPictureTest : public tooltest::ToolFolderTest {
protected:
    EffectPictureTest() : ToolFolderTest("effectpictures") {}

    // The demo world with the pad script to `frames` frames, the screenshots given, with the user
    // folder "user" laid over the disc when `overlaid`.
    Run Demo(int frames, const std::string& shots, bool overlaid) const {
        return Tool(KEDO_GAME,
                    "--disc '" KEDO_DEMO_DISC "'" + std::string(overlaid ? " --user-dir user" : "") +
                        " --headless --pad-script '" KEDO_PAD_SCRIPT "' " + picturetest::kDrawnNearShots +
                        " --frames " + std::to_string(frames) + shots + " demo.wld");
    }
    // A file of the demo disc with its line `from` replaced by `to`, put in the user folder.
    void Overlay(const std::string& name, const std::string& from, const std::string& to) const {
        std::ifstream in(std::string(KEDO_DEMO_DISC) + "/" + name, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << name << " no longer has the line " << from;
        text.replace(at, from.size(), to);
        Put("user/" + name, text);
    }
};

std::string Golden(const char* name) {
    return std::string(KEDO_GOLDEN_DIR) + "/effects_" + name + ".png";
}

} // namespace

TEST_F(EffectPictureTest, TheDustHazesTheGroundAhead) {
    // Frame 130: the craft on the valley floor looking up the valley towards the sun.
    const Run run = Demo(131, " --screenshot 130:dust.png", false);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("dust.png"), Golden("dust")));

    // Motes of no size: they drift and take their random draws as before, and draw nothing.
    Overlay("demo.sky", "ParticleSize(1.500000, 3.000000);", "ParticleSize(0.000000, 0.000000);");
    const Run clear = Demo(131, " --screenshot 130:clear.png", true);
    ASSERT_EQ(clear.status, 0) << clear.err;
    EXPECT_FALSE(picturetest::MatchesGolden(Path("clear.png"), Golden("dust")));
    // The dust lies over the ground from the horizon to the middle distance, not on the sky, the
    // craft or the HUD below.
    const picturetest::Region ground{0, 88, 640, 248};
    EXPECT_TRUE(picturetest::DifferOnlyWithin(Path("dust.png"), Path("clear.png"), ground, 0.05, 0.0005));
}

TEST_F(EffectPictureTest, AnExplosionBlursTheView) {
    // The demo's explosions ask for no blur: the test's own copies of them do, for 1.5 s. The
    // first hover craft the player destroys blows up in view between frames 1330 and 1335;
    // frame 1345 is well into its blur, while the camera still shakes from the blast.
    for (const char* size : {"5", "10", "20", "50", "100", "200"})
        Overlay(std::string("Data/odf/explosion") + size + ".odf", "[Physics]\n",
                "[Physics]\nblurTime = 1.5\n");
    const std::string shots = " --screenshot 1330:before.png --screenshot 1345:blur.png";
    const Run blurred = Demo(1346, shots, true);
    ASSERT_EQ(blurred.status, 0) << blurred.err;
    EXPECT_TRUE(picturetest::MatchesOrUpdatesGolden(Path("blur.png"), Golden("blur")));

    const Run plain = Demo(1346, " --screenshot 1330:plainbefore.png --screenshot 1345:sharp.png", false);
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Before the blast the copies change nothing; after it the blur is what tells the frames apart.
    EXPECT_TRUE(picturetest::MatchesGolden(Path("plainbefore.png"), Path("before.png"), 0.01, 0.0001));
    EXPECT_FALSE(picturetest::MatchesGolden(Path("sharp.png"), Golden("blur")));
}
