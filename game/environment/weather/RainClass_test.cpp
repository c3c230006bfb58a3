/*
 * Feeds settings to the rain and its splats as sky text, renders through the fixture's camera and
 * checks the draws recorded in weather->draws along with the static state. Rain draws are told
 * from splat draws by their material. The rain tests look at limits, tilt, fixed-point motion and
 * the cases without beads; the splat tests reuse the same fixture for reading, ageing and drawing.
 */
#include "engine/config/FScope.h"
#include "engine/render/KedoVideo.h"
#include "game/environment/weather/RainClass.h"
#include "game/environment/weather/SkyWeatherFixture_test.h"
#include "game/environment/weather/SplatClass.h"
#include "game/environment/weather/WetInfo.h"

#include <algorithm>
#include <cmath>

class RainTest : public WeatherTest {
protected:
    void SetUp() override {
        WeatherTest::SetUp();
        // The fixed seed makes strings and splats repeat from run to run; the step set below is
        // the 0.05 in which the expected delays are counted.
        KedoSeed(99);
        KedoTime::fStep = 0.05f;
    }
    void TearDown() override {
        // The flags are global, so a test that stopped early while under water would otherwise
        // leave the next one without beads.
        wetInfo.flags = 0;
        WeatherTest::TearDown();
    }
    // Four grids give 16 strings of two beads, hence the 32 beads and 96 vertices expected below.
    static constexpr const char* kRain =
        "RainInfo() { Enabled(1); BlockSize(40.0, 60.0); StringGrids(4); BeadCount(2); BeadSize(0.1, 1.0);"
        " BeadSpeed(20.0); }";
    // Every bead's world position in the first block drawn: its block's place plus its own.
    std::vector<KedoVector3> Beads() {
        weather->draws.clear();
        RainClass::Render(camera);
        std::vector<KedoVector3> out;
        // The splats draw first, with their own materials.
        auto rain = std::find_if(weather->draws.begin(), weather->draws.end(),
                                 [](const WeatherDraw& d) { return d.material == RainClass::beadMaterial; });
        if (rain == weather->draws.end()) return out;
        const WeatherDraw& d = *rain;
        // Starts at 1 because the first vertex of each triangle is the trailing tip.
        for (size_t v = 1; v < d.positions.size(); v += 3) {
            // The middle of a bead's base, halfway between its two side corners.
            const KedoVector3& a = d.positions[v];
            const KedoVector3& b = d.positions[v + 1];
            out.emplace_back(d.world.position.x + (a.x + b.x) / 2, d.world.position.y + (a.y + b.y) / 2,
                             d.world.position.z + (a.z + b.z) / 2);
        }
        return out;
    }
    // The remainder of v in a period, in [-period/2, period/2).
    static float Wrap(float v, float period) { return v - period * std::floor(v / period + 0.5f); }
};

// Reading and limiting are separate steps: 40 grids are still 40 after ProcessConfig and become 32
// in Build, which makes 1024 strings. With 0 grids the bead count stays 5 but there are no
// strings.
TEST_F(RainTest, GridAndBeadCountsAreStoredAsReadAndHeldByBuild) {
    struct Case {
        int grids, beads, builtGrids, builtBeads;
    } cases[] = {{40, 12, 32, 8}, {32, 8, 32, 8}, {3, 1, 3, 1}, {0, 5, 0, 5}};
    StartWeather();
    for (const Case& c : cases) {
        const std::string text = "RainInfo() { StringGrids(" + std::to_string(c.grids) + "); BeadCount(" +
                                 std::to_string(c.beads) + "); }";
        Put("r.sky", text);
        Remount();
        RainClass::Init();
        ASSERT_TRUE(ProcessConfig("r.sky", ProcessSky, true));
        EXPECT_EQ(RainClass::rainInfo.stringGrids, c.grids);
        RainClass::Build();
        EXPECT_EQ(RainClass::rainInfo.stringGrids, c.builtGrids);
        EXPECT_EQ(RainClass::rainInfo.beadCount, c.builtBeads);
        EXPECT_EQ(RainClass::rainInfo.stringCount, c.builtGrids * c.builtGrids);
    }
}

// The tilt adds 60 x 0.5 = 30 to the full width of the box, so 15, written as 60 / 4, to the half
// extent. Tilting the other way widens it by the same amount.
TEST_F(RainTest, TheStringAngleTiltsTheRainTowardsXAndWidensTheTestBox) {
    struct Case {
        float degrees;
        KedoVector3 direction;
        float halfX;
    } cases[] = {{0.0f, {0.0f, -1.0f, 0.0f}, 20.0f},
                 {30.0f, {0.5f, -0.8660254f, 0.0f}, 20.0f + 60.0f / 4.0f},
                 {-30.0f, {-0.5f, -0.8660254f, 0.0f}, 20.0f + 60.0f / 4.0f}};
    StartWeather();
    for (const Case& c : cases) {
        char text[128];
        std::snprintf(text, sizeof text, "RainInfo() { BlockSize(40.0, 60.0); StringAngle(%f); }",
                      double(c.degrees));
        // No StringGrids is given: Build sets direction and box before it looks at the string
        // count.
        Sky(text);
        EXPECT_NEAR(RainClass::direction.x, c.direction.x, 1e-6f) << c.degrees;
        EXPECT_NEAR(RainClass::direction.y, c.direction.y, 1e-6f) << c.degrees;
        EXPECT_NEAR(RainClass::blockRadius.x, c.halfX, 1e-4f) << c.degrees;
        EXPECT_FLOAT_EQ(RainClass::blockRadius.y, 30.0f);
        EXPECT_FLOAT_EQ(RainClass::blockRadius.z, 20.0f);
    }
}

// A camera move changes both the places of the blocks and the fixed-point offsets, and the two
// must cancel except for whole blocks.
TEST_F(RainTest, WithTheClockStoppedTheBeadsStayPutWhileTheCameraMoves) {
    StartWeather();
    Sky(kRain);
    PlaceCamera(0.0f, 10.0f, 0.0f);
    const std::vector<KedoVector3> before = Beads();
    // Also ends the test when no rain was drawn, since the loops below would then compare nothing.
    ASSERT_EQ(before.size(), 32u);
    // The first move is shorter than a block; the second crosses many blocks and goes negative in
    // x, where the wrapping has to hold as well.
    for (const KedoVector3& to : {KedoVector3(13.0f, 10.0f, -7.5f), KedoVector3(-250.0f, 44.0f, 1000.25f)}) {
        PlaceCamera(to.x, to.y, to.z);
        const std::vector<KedoVector3> after = Beads();
        ASSERT_EQ(after.size(), before.size());
        // The same bead, seen from another block: the pattern repeats with the block's size.
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_NEAR(Wrap(after[i].x - before[i].x, 40.0f), 0.0f, 2e-3f) << i;
            EXPECT_NEAR(Wrap(after[i].y - before[i].y, 60.0f), 0.0f, 2e-3f) << i;
            EXPECT_NEAR(Wrap(after[i].z - before[i].z, 40.0f), 0.0f, 2e-3f) << i;
        }
    }
}

// After 1000000 ms a bead has fallen through about 333 blocks and its products have overflowed 32
// bits many times, yet a step of 100 ms must come out the same.
TEST_F(RainTest, BeadsMoveTheSameAfterAMillionMillisecondsOfWrapping) {
    StartWeather();
    Sky(kRain);
    const uint32_t offset[3] = {0, 0, 0};
    for (int s = 0; s < RainClass::rainInfo.stringCount; ++s) {
        const RainClass::RainString& str = RainClass::rainString[s];
        // Within 10 % of the speed along the string's own direction: 100 ms covers about 2 units.
        const KedoVector3 a0 = RainClass::BeadPosition(str, 0, 0, offset);
        const KedoVector3 a1 = RainClass::BeadPosition(str, 0, 100, offset);
        const KedoVector3 b0 = RainClass::BeadPosition(str, 0, 1000000, offset);
        const KedoVector3 b1 = RainClass::BeadPosition(str, 0, 1000100, offset);
        // Wrap undoes a crossing of the block's edge: a bead that falls 2 from -29 ends at 29, a
        // difference of 58, and 58 - 60 = -2.
        const float early[3] = {Wrap(a1.x - a0.x, 40.0f), Wrap(a1.y - a0.y, 60.0f), Wrap(a1.z - a0.z, 40.0f)};
        const float late[3] = {Wrap(b1.x - b0.x, 40.0f), Wrap(b1.y - b0.y, 60.0f), Wrap(b1.z - b0.z, 40.0f)};
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(late[k], early[k], 1e-3f) << s << " axis " << k;
        EXPECT_LT(early[1], -1.4f); // falling: at least 0.9 x 20 m/s x 0.1 s x cos of the deviation
        EXPECT_GT(early[1], -2.4f);
    }
}

// The rows lie on both sides of the 0.7 limit in SideVector: level views have a product of 0 with
// the rain, and vertical ones a product of 1 in size, which selects the up axis.
TEST_F(RainTest, TheBeadWidthLiesAcrossTheViewOrAcrossTheUpAxisLookingAlongTheRain) {
    struct Case {
        KedoVector3 F, U, side;
    } cases[] = {
        {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},  // level: rain x view
        {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}, // straight up: up x rain
        {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},  // straight down
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    StartWeather();
    Sky("RainInfo() { StringAngle(0.0); }");
    for (const Case& c : cases) {
        const KedoVector3 s = RainClass::SideVector(c.F, c.U);
        EXPECT_NEAR(s.x, c.side.x, 1e-6f);
        EXPECT_NEAR(s.y, c.side.y, 1e-6f);
        EXPECT_NEAR(s.z, c.side.z, 1e-6f);
    }
}

// Render draws the splats before its underwater return and updates them after it, and each of the
// two ages them by a step. A frame under water therefore takes 0.05 off the delay and a frame
// above takes 0.1.
TEST_F(RainTest, UnderWaterTheSplatsAgeButNoBeadIsDrawn) {
    StartWeather();
    Sky(kRain);
    SplatClass& splats = *RainClass::splatClass;
    const float delay = splats.ground.pool[0].delay;
    wetInfo.flags |= UNDERWATER_IS_ON;
    weather->draws.clear();
    RainClass::Render(camera);
    EXPECT_TRUE(weather->draws.empty());
    EXPECT_FLOAT_EQ(splats.ground.pool[0].delay, delay - 0.05f); // once, by the splats' own draw
    wetInfo.flags = 0;
    RainClass::Render(camera);
    EXPECT_FALSE(weather->draws.empty());
    EXPECT_FLOAT_EQ(splats.ground.pool[0].delay, delay - 0.05f - 0.1f); // drawn and updated again
}

// Runs a frame with and without drawing from the same seed and first ground splat, and compares
// what each leaves behind.
TEST_F(RainTest, WithoutDrawingNoBeadIsWrittenButTheSplatsAndTheGeneratorRunAsDrawn) {
    StartWeather();
    Sky(kRain);
    SplatClass& splats = *RainClass::splatClass;
    // A splat that starts over draws from the generator: both frames must take the same draws.
    splats.ground.pool[0].life = 0.01f;
    splats.ground.pool[0].lifeInv = 100.0f;
    // Put back before each frame so that both start from the same splat, whose life of 0.01 runs
    // out within the step of 0.05.
    const SplatClass::SplatSprite kept = splats.ground.pool[0];
    struct Frame {
        size_t draws;
        float delay;
        unsigned int next;
    };
    const auto frame = [&](bool drawing) {
        splats.ground.pool[0] = kept;
        KedoSeed(7);
        weather->draws.clear();
        KedoVideo::SetDrawing(drawing);
        RainClass::Render(camera);
        KedoVideo::SetDrawing(true);
        const auto beads =
            std::count_if(weather->draws.begin(), weather->draws.end(),
                          [](const WeatherDraw& d) { return d.material == RainClass::beadMaterial; });
        // The next random number shows whether both frames used equally many, as each starts from
        // seed 7.
        return Frame{size_t(beads), splats.ground.pool[0].delay, KedoRand()};
    };
    const Frame drawn = frame(true), undrawn = frame(false);
    EXPECT_GT(drawn.draws, 0u);
    EXPECT_EQ(undrawn.draws, 0u);
    EXPECT_FLOAT_EQ(undrawn.delay, drawn.delay);
    // Without this check, the equal delays above could also come from a splat that neither frame
    // touched.
    EXPECT_NE(drawn.delay, kept.delay);
    EXPECT_EQ(undrawn.next, drawn.next);
}

// The lone "0.0" stands for both size and height. Render returns before the splats when there are
// no strings, so the list of draws stays empty altogether.
TEST_F(RainTest, ABlockWithoutExtentMakesNoRain) {
    StartWeather();
    for (const char* size : {"0.0, 50.0", "50.0, 0.0", "0.0"}) {
        Sky((std::string("RainInfo() { Enabled(1); StringGrids(4); BeadCount(2); BlockSize(") + size + "); }")
                .c_str());
        EXPECT_EQ(RainClass::rainInfo.stringCount, 0) << size;
        weather->draws.clear();
        RainClass::Render(camera);
        EXPECT_TRUE(weather->draws.empty()) << size;
    }
}

// Each rain draw carries the whole block, 3 x 16 x 2 = 96 vertices, however many blocks are
// visible.
TEST_F(RainTest, OneBlockOfVerticesIsDrawnForEachVisibleBlockAndTheBlockRoundTrips) {
    StartWeather();
    Sky(kRain);
    PlaceCamera(5.0f, 2.0f, 5.0f);
    weather->draws.clear();
    RainClass::Render(camera);
    int blocks = 0;
    for (const WeatherDraw& d : weather->draws) {
        if (d.material != RainClass::beadMaterial) continue;
        EXPECT_EQ(d.vertexCount, 3 * 16 * 2);
        ++blocks;
    }
    EXPECT_GE(blocks, 1);
    EXPECT_LE(blocks, 21);
    Save_Sky("rain");
    // Compares the exact text, with the six decimals of %f; colour, texture, modulate and angle
    // are not set by kRain and show their defaults.
    EXPECT_NE(Saved("rain.sky")
                  .find("RainInfo()\n{\n\tBlockSize(40.000000, 60.000000);\n\tStringGrids(4);\n"
                        "\tBeadCount(2);\n\tBeadSize(0.100000, 1.000000);\n\tBeadSpeed(20.000000);\n"
                        "\tBeadColor(255, 255, 255, 255);\n\tBeadTexture(\"\");\n\tBeadModulate(1);\n"
                        "\tStringAngle(0.000000);\n\tEnabled(1);\n}\n\n"),
              std::string::npos);
}

// ---- Splats ------------------------------------------------------------------------------------

using SplatTest = RainTest;

// Set names match whatever their case, an unknown name is passed over, and values out of range are
// held: 300 sprites to 128, alpha 400 to 255.
TEST_F(SplatTest, OnlyTheThreeNamedSetsAreRead) {
    StartWeather();
    Sky("SplatInfo(\"Mist\") { Count(7); } SplatInfo(\"water\") { Count(9); LifeSpan(2.0); }"
        " SplatInfo(\"GROUND\") { Count(300); } SplatInfo(\"Screen\") { Color(1, 2, 3, 400); }");
    const SplatClass& s = *RainClass::splatClass;
    EXPECT_EQ(s.water.count, 9);
    EXPECT_FLOAT_EQ(s.water.lifeSpan, 2.0f);
    EXPECT_EQ(s.ground.count, 128); // the pool
    EXPECT_EQ(s.screen.count, 4);   // as constructed
    EXPECT_EQ(s.screen.color.a, 255);
}

// With the splats on, their Render and Update each take a step of 0.05; switched off, the step of
// Update is left.
TEST_F(SplatTest, SwitchedOffTheSplatsAreNotDrawnButTheRainStillAgesThem) {
    StartWeather();
    Sky(kRain);
    SplatClass& s = *RainClass::splatClass;
    for (int on : {1, 0}) {
        SplatClass::has_splat = on;
        const float delay = s.water.pool[0].delay;
        weather->draws.clear();
        RainClass::Render(camera);
        EXPECT_FLOAT_EQ(s.water.pool[0].delay, delay - (on ? 0.1f : 0.05f)) << on;
        EXPECT_FALSE(weather->draws.empty()); // the rain itself
    }
}

// Building again with an empty name must leave the material pointer from the first build in place.
// The test for null makes that comparison mean something, as two null pointers would be equal too.
TEST_F(SplatTest, AnEmptyTextureKeepsTheSetsMaterial) {
    StartWeather();
    Put("Ring.tga", "");
    Sky("SplatInfo(\"Water\") { Texture(\"Ring.tga\"); }");
    SplatClass& s = *RainClass::splatClass;
    KedoMaterial* material = s.waterMaterial;
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(s.groundMaterial, nullptr);
    s.water.texture[0] = '\0';
    s.Build();
    EXPECT_EQ(s.waterMaterial, material);
}

// UpdateSplatSet leaves the tenth sprite unaged while RenderSplatSet still draws it, so its life
// stays 1 and the draw holds ten sprites of four vertices and six indices.
TEST_F(SplatTest, CountTenUpdatesNineAndDrawsAllTenThatLive) {
    StartWeather();
    Sky("SplatInfo(\"Water\") { Count(10); Distance(1.0, 100.0); }");
    SplatClass& s = *RainClass::splatClass;
    PlaceCamera(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 10; ++i) {
        SplatClass::SplatSprite& p = s.water.pool[i];
        // With life and its inverse both 1, the step of 0.25 leaves 0.75, the factor behind the
        // width and the alpha checked below.
        p.life = 1.0f;
        p.lifeInv = 1.0f;
        p.position[0] = 0.0f;
        p.position[1] = 0.0f;
        p.position[2] = 10.0f + float(i); // ahead of the camera
    }
    s.UpdateSplatSet(camera, 0.25f, s.water);
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(s.water.pool[i].life, 0.75f) << i;
    EXPECT_FLOAT_EQ(s.water.pool[9].life, 1.0f);
    // Grown three quarters of the way from the smallest to the largest, faded to three quarters.
    EXPECT_FLOAT_EQ(s.water.pool[0].width, 3.0f + 0.75f * (0.1f - 3.0f));
    EXPECT_EQ(s.water.pool[0].color.a, 96);
    weather->draws.clear();
    s.RenderSplatSet(camera, s.water, s.waterMaterial);
    ASSERT_EQ(weather->draws.size(), 1u);
    EXPECT_EQ(weather->draws[0].vertexCount, 40);
    EXPECT_EQ(weather->draws[0].indexCount, 60);
}

// The right vector has to stay level and of length 1 even at steep pitches, here about 40 and -69
// degrees.
TEST_F(SplatTest, GroundSplatsStandAcrossAUnitVectorWhateverThePitch) {
    StartWeather();
    Sky(kRain);
    SplatClass& s = *RainClass::splatClass;
    for (float pitch : {0.0f, 0.7f, -1.2f}) {
        camera->SetRotation(KedoQuaternion(PitchYawMatrix(pitch, 0.4f, KedoVector3(0, 0, 0))));
        camera->UpdatePosition(0.0f);
        s.Render(camera);
        const float* r = s.ground.right;
        EXPECT_NEAR(r[0] * r[0] + r[1] * r[1] + r[2] * r[2], 1.0f, 1e-5f) << pitch;
        EXPECT_FLOAT_EQ(r[1], 0.0f);
    }
}
