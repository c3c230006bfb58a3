/*
 * Tests the sky through its files and its frame calls: short .sky texts are put on a test disc,
 * Start brings the sky up, and each test then loads, saves, builds, draws or updates it. Results
 * are read from the shared sky globals, the saved text, the recording video and the camera. Files
 * are put before Start; the one file added later is followed by a Remount before it is loaded. The
 * rows of a table run against the same sky, so state carries from row to row unless a row sets or
 * clears it.
 */
#include "engine/render/KedoTextureOverlay.h"
#include "game/environment/sky/SkyFixture_test.h"
#include "game/environment/weather/WetInfo.h"

#include <cmath>
#include <cstdio>

namespace {

// The loaded sky holds its angles in radians while files and saved text use degrees, so expected
// values are written as fractions of this.
constexpr float kPi = 3.1415927f;

// Returns the text from the first match of start up to its line end, without the newline. On a
// last line with no newline the count is huge and substr stops at the end of the text; no match
// gives an empty string.
std::string Line(const std::string& text, const std::string& start) {
    const size_t at = text.find(start);
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
}

} // namespace

// One Angle value sets both sun angles. From 0 to 90 the azimuth stays at 90 degrees while the
// elevation climbs from -90 to 0; at 180 the sun is overhead and the azimuth has changed to -90.
// Saving writes the resulting pair as Position.
TEST_F(SkyTest, SunAngleFollowsOneGreatCircleAndSavesAsPosition) {
    struct Case {
        const char* angle;
        float azimuth, elevation;
        const char* saved;
    } cases[] = {
        {"90", kPi / 2, 0.0f, "\tPosition(90.000000, 0.000000);"},
        {"180", -kPi / 2, kPi / 2, "\tPosition(-90.000000, 90.000000);"},
        {"-90", -kPi / 2, 0.0f, "\tPosition(-90.000000, 0.000000);"},
        {"0", kPi / 2, -kPi / 2, "\tPosition(90.000000, -90.000000);"},
    };
    int n = 0;
    for (const Case& c : cases)
        Put("a" + std::to_string(n++) + ".sky", std::string("SunInfo() { Angle(") + c.angle + "); }");
    Start();
    // Restarts the count so that the names built here match those the first loop put on the disc.
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const std::string name = "a" + std::to_string(n++) + ".sky";
        Load_Sky(name.c_str());
        EXPECT_NEAR(skyInfo.sunAzimuth, c.azimuth, 1e-6f);
        EXPECT_NEAR(skyInfo.sunElevation, c.elevation, 1e-6f);
        Save_Sky("angle");
        const std::string text = Saved("angle.sky");
        EXPECT_EQ(Line(text, "\tPosition("), c.saved);
        const std::string sun = text.substr(text.find("SunInfo()"), text.find("}", text.find("SunInfo()")));
        EXPECT_EQ(sun.find("Angle("), std::string::npos);
    }
}

// Out-of-range values are clamped, not wrapped: 300 gives 255 where a plain byte would keep 44,
// and 256 gives 255 rather than 0. The ramp is held to 0 to 5, so 9 becomes 5 and -1 becomes 0.
// Alpha is 255 for a three-part colour.
TEST_F(SkyTest, ColoursAndFogRampAreHeldToTheirRanges) {
    struct Case {
        const char* body;
        KedoColor fog;
        int ramp;
    } cases[] = {
        {"FogRamp(9); FogColor(300, -4, 20);", {255, 0, 20, 255}, 5},
        {"FogRamp(-1); FogColor(0, 255, 256);", {0, 255, 255, 255}, 0},
        {"FogRamp(2); FogColor(1, 2, 3);", {1, 2, 3, 255}, 2},
    };
    int n = 0;
    for (const Case& c : cases)
        Put("c" + std::to_string(n++) + ".sky", std::string("SkyInfo() { ") + c.body + " }");
    Start();
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Load_Sky(("c" + std::to_string(n++) + ".sky").c_str());
        EXPECT_EQ(skyInfo.fogColor.r, c.fog.r);
        EXPECT_EQ(skyInfo.fogColor.g, c.fog.g);
        EXPECT_EQ(skyInfo.fogColor.b, c.fog.b);
        EXPECT_EQ(skyInfo.fogColor.a, 255);
        EXPECT_EQ(skyInfo.fogRamp, c.ramp);
    }
}

// Loading changes only the sky and sun values the file names. The sun file is loaded twice, once
// over the defaults and once over another sky's values, to show that it neither resets nor
// replaces the fog.
TEST_F(SkyTest, ASkyWithOnlyTheSunKeepsTheFogAndVisibility) {
    Put("first.sky", "SkyInfo() { FogRange(10.0, 20.0); VisibilityRange(700.0); FogColor(1, 2, 3); }");
    Put("sun.sky", "SunInfo() { Color(9, 8, 7); }");
    Start();
    // After Init_Sky alone: the defaults stay.
    Load_Sky("sun.sky");
    EXPECT_FLOAT_EQ(skyInfo.fogNear, 200.0f);
    EXPECT_FLOAT_EQ(skyInfo.fogFar, 300.0f);
    EXPECT_FLOAT_EQ(skyInfo.visibilityRange, 500.0f);
    Load_Sky("first.sky");
    Load_Sky("sun.sky");
    EXPECT_FLOAT_EQ(skyInfo.fogNear, 10.0f);
    EXPECT_FLOAT_EQ(skyInfo.fogFar, 20.0f);
    EXPECT_FLOAT_EQ(skyInfo.visibilityRange, 700.0f);
    EXPECT_EQ(skyInfo.fogColor.g, 2);
    EXPECT_EQ(skyInfo.sunColor.r, 9);
}

// An unknown block is skipped together with its keys, so Weather's range of 1 to 2 never reaches
// the fog. An unknown key inside a known block is skipped alone: the FogRange after Bogus and the
// Color after Nonsense still take effect.
TEST_F(SkyTest, UnknownBlocksAndKeysArePassedOver) {
    Put("odd.sky", R"(
Weather() { FogRange(1.0, 2.0); }
SkyInfo() { Bogus(5); FogRange(30.0, 40.0); Enable(4); }
RainInfo() { Anything(1); }
SunInfo() { Nonsense("x"); Color(1, 2, 3); }
)");
    Start();
    Load_Sky("odd.sky");
    EXPECT_STREQ(CurrentSkyName(), "odd.sky");
    EXPECT_FLOAT_EQ(skyInfo.fogNear, 30.0f);
    EXPECT_FLOAT_EQ(skyInfo.fogFar, 40.0f);
    EXPECT_EQ(skyInfo.enableBits, 4u);
    EXPECT_EQ(skyInfo.sunColor.b, 3);
}

TEST_F(SkyTest, AMissingSkyFileResetsTheLayersSilently) {
    Put("dome.sky", "DomeInfo() { Ambient(255.0, 0.0, 0.0); }");
    Start();
    Load_Sky("dome.sky");
    // The dome must first hold something other than its reset value, or the zero checked below
    // would prove nothing. The file's 255 is stored as 1.0.
    ASSERT_FLOAT_EQ(skyDomeInfo.ambient[0], 1.0f);
    testing::internal::CaptureStderr();
    Load_Sky("folder/nothing.sky");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The failed load also clears the current name, so dome.sky is no longer reported as the sky
    // in use.
    EXPECT_STREQ(CurrentSkyName(), "");
    EXPECT_FLOAT_EQ(skyDomeInfo.ambient[0], 0.0f);
    ASSERT_NE(SkyDome::GetGeometry(), nullptr); // built from the reset state
}

// A dot four places from the end marks an extension, which is replaced: desert.wld becomes
// desert.sky. Otherwise .sky is added, as for road.b, whose dot is only two places from the end.
// Saving also changes the current sky name, which drops the folder that the file path keeps.
TEST_F(SkyTest, SaveNamesTheFileAfterTheGivenName) {
    Start();
    struct Case {
        const char* given;
        const char* path;
        const char* skyName;
    } cases[] = {
        {"desert.wld", "desert.sky", "desert.sky"},
        {"desert", "desert.sky", "desert.sky"},
        {"road.b", "road.b.sky", "road.b.sky"},
        {"ab", "ab.sky", "ab.sky"},    // too short for an extension test: one is added
        {"x.y", "x.y.sky", "x.y.sky"}, // three characters: no dot four places from the end
        {"sub/rain.sky", "sub/rain.sky", "rain.sky"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Save_Sky(c.given);
        EXPECT_NE(Saved(c.path).find("SkyInfo()\n{\n"), std::string::npos);
        EXPECT_STREQ(CurrentSkyName(), c.skyName);
    }
}

// Texture names are cut to 31 characters. An overlong sky name is cut only in what CurrentSkyName
// reports; the file is still found under its full 44 characters. The sun texture and the base name
// each get a message on stderr.
TEST_F(SkyTest, NamesLongerThanTheirFieldsAreCut) {
    const std::string longTexture(40, 't');
    Put("n.sky", "SunInfo() { Texture(\"" + longTexture + "\"); }\nEnvTexture(\"" + longTexture + "\");");
    const std::string longBase(40, 'b');
    Put(longBase + ".sky", "SkyInfo() { FogRange(1.0, 2.0); }");
    Start();
    testing::internal::CaptureStderr();
    Load_Sky("n.sky");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(skyInfo.sunTextureName), longTexture.substr(0, 31));
    EXPECT_EQ(std::string(envBitmapName), longTexture.substr(0, 31));
    EXPECT_NE(said.find("sun texture"), std::string::npos);
    testing::internal::CaptureStderr();
    Load_Sky((longBase + ".sky").c_str());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("base name"), std::string::npos);
    // Read all the same; the name is cut so that ".sky" still fits 31 characters.
    EXPECT_FLOAT_EQ(skyInfo.fogFar, 2.0f);
    EXPECT_EQ(std::string(CurrentSkyName()), longBase.substr(0, 27) + ".sky");
}

TEST_F(SkyTest, TheSunLightNeedsGreenBlueOrAlpha) {
    Start();
    struct Case {
        KedoColor sun;
        bool light;
    } cases[] = {
        {{255, 0, 0, 0}, false}, // red takes no part in the test
        {{0, 0, 0, 255}, true},  // a black light
        {{0, 1, 0, 0}, true},
        {{255, 128, 0, 255}, true},
    };
    for (const Case& c : cases) {
        // Red and alpha are enough to tell the rows apart in a failure message: the four traces
        // are 255000, 255, 0 and 255255.
        SCOPED_TRACE(int(c.sun.r) * 1000 + c.sun.a);
        // Dropping the lights of the previous row makes the count below that of this build alone.
        video->lights.clear();
        skyInfo.sunColor = c.sun;
        Build_Sky();
        ASSERT_EQ(video->lights.size(), c.light ? 1u : 0u);
        EXPECT_EQ(Sun_Light != nullptr, c.light);
        if (!c.light) continue;
        const KedoLightDescriptor& d = video->lights[0];
        EXPECT_EQ(d.type, uint32_t(KEDO_LIGHT_DIRECTIONAL));
        EXPECT_FLOAT_EQ(d.color[0], c.sun.r / 255.0f);
        EXPECT_FLOAT_EQ(d.secondColor[1], c.sun.g / 255.0f);
        // The light's own alpha stays 0 even for a sun whose alpha is 255: the sun's alpha helps
        // decide whether there is a light but is not passed on.
        EXPECT_FLOAT_EQ(d.color[3], 0.0f);
        EXPECT_FLOAT_EQ(d.constantAttenuation, 1.0f);
    }
}

TEST_F(SkyTest, BuildHandsSunAmbientAndFogToTheRenderer) {
    Put("b.sky", R"(
SkyInfo() { FogColor(10, 20, 30); FogRange(50.0, 400.0); VisibilityRange(800.0); AmbientColor(1, 2, 3); FogRamp(1); }
SunInfo() { Position(0.0, 90.0); }
)");
    Start();
    Load_Sky("b.sky");
    // Forgets the states set by Start and Load_Sky, so the values read below can only come from
    // Build_Sky.
    video->states.clear();
    Build_Sky();
    // Colours are packed with red in the top byte and alpha in the lowest: 10, 20, 30 and 255 give
    // 0A, 14, 1E and FF.
    EXPECT_EQ(uint32_t(video->Last(20)), 0x0A141EFFu);
    EXPECT_EQ(video->Last(21), 1);
    // The recorder holds states as integers, so the two fog distances are turned back into floats
    // before they are compared.
    EXPECT_FLOAT_EQ(SkyRecordingVideo::AsFloat(video->Last(22)), 50.0f);
    EXPECT_FLOAT_EQ(SkyRecordingVideo::AsFloat(video->Last(23)), 400.0f);
    EXPECT_EQ(uint32_t(video->Last(39)), 0x010203FFu);
    // The visibility range takes effect as the camera's far plane.
    EXPECT_FLOAT_EQ(camera->GetFarPlane(), 800.0f);
    // Straight overhead, the sun's forward axis points down.
    EXPECT_NEAR(Sun_Vector.y, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(skyOriginalInfo.fogFar, 400.0f);
}

// The trail lists the layers in the order they drew. 1025 is 0x401, and 0x405 adds the 4 that
// draws the flat layer when set alone. The flat layer comes after the dome and before the fog,
// each of which leaves four entries.
TEST_F(SkyTest, DrawOrderFollowsTheSwitches) {
    struct Case {
        uint32_t bits;
        std::vector<std::string> trail;
    } cases[] = {
        {1025, {"dome", "dome", "dome", "dome", "fog", "fog", "fog", "fog"}},
        {0x405, {"dome", "dome", "dome", "dome", "flat", "fog", "fog", "fog", "fog"}},
        {0x4, {"flat"}},
        {0x3A, {}}, // stars, clouds, sprites and the sun draw nothing here
    };
    Put("flat.sky", "FlatInfo() { Height(10.0); }");
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // Set before the load on purpose or not, the bits survive it, because flat.sky has no
        // SkyInfo block to replace them.
        skyInfo.enableBits = c.bits;
        Load_Sky("flat.sky");
        camera->trail.clear();
        Draw_Sky(camera, 0);
        EXPECT_EQ(camera->trail, c.trail);
    }
}

// The engine overlay as the sky draw finds it: switched off while the layers draw.
class OverlayWatch : public KedoTextureOverlay {};

TEST_F(SkyTest, DrawSuspendsTheOverlayAndLeavesItAsItWas) {
    Start();
    OverlayWatch overlay;
    KedoTextureOverlay::m_Instance = &overlay;
    // Both starting values are tried, so a draw that simply ended by switching the overlay on, or
    // off, would fail one of the passes.
    for (bool on : {true, false}) {
        KedoTextureOverlay::m_Enabled = on;
        Draw_Sky(camera, 0);
        EXPECT_EQ(KedoTextureOverlay::m_Enabled, on);
    }
    // The overlay is a local object, so the static pointer to it has to be cleared before the test
    // returns.
    KedoTextureOverlay::m_Instance = nullptr;
    KedoTextureOverlay::m_Enabled = false;
}

// Loads a file that uses the known blocks, saves it, loads the saved text and saves again. Equal
// texts show that no value drifts on the way, for example when degrees become radians and are
// written back as degrees.
TEST_F(SkyTest, EveryBlockRoundTripsThroughSaveAndLoad) {
    Put("all.sky", R"(
SkyInfo() { FogColor(11, 22, 33); FogRange(12.5, 345.0); VisibilityRange(678.0); AmbientColor(4, 5, 6); Enable(5125); FogRamp(4); }
SunInfo() { Position(-135.0, 35.0); Color(250, 240, 230); Texture("sun.tga"); }
DomeInfo() { Texture("dome.tga"); Angle(45.0); Ambient(10.0, 20.0, 30.0);
  Light(3) { Position(30.0, 60.0); Color(100.0, 110.0, 120.0); Range(0.5); Attenuation(2.0); }
  Light(31) { Position(-10.0, 5.0); Color(1.0, 2.0, 3.0); Range(1.5); Attenuation(0.5); } }
FlatInfo() { Height(100.0, 300.0); Texture("cloud.tga"); Color(1, 2, 3, 4); Modulate(1); TextureSpeed(10.0, 2.0); TileSize(250.0); }
PuffInfo() { TypeCount(2); Type(1); TileSize(64.0);
  Puff() { Scale(1.0, 2.0, 3.0); Fade(4.0, 5.0, 6.0); TextureCoords(0.25, 0.5); TextureSpeed(0.1, 0.2); }
  Puff() { Scale(7.0, 8.0, 9.0); } }
MirrorInfo() { UseTexture(1); Offset(-0.5); }
WaterInfo() { TopColor(1, 2, 3); BottomColor(4, 5, 6); TopRange(70.0); BottomRange(20.0); BottomDrop(8.0); Enabled(1); }
SkyTerrainInfo() { EnvMapInfo() { Type(2); Layerid(3); Texture("e1"); Texture("e2"); }
  SpecularInfo() { Enable(1); FadeTexture("fade"); SpecularTexture(3, "x"); SpecularTexture(15, "y"); } }
TextureOverlay() { Texture("shade.tga"); Scale(30.0); Movement(1.0, 2.0); WaveSpeed(3.0, 4.0); WaveSize(5.0, 6.0); }
EnvTexture("env.tga");
Corona(0);
HeatHaze();
)");
    Start();
    Load_Sky("all.sky");
    Save_Sky("first");
    const std::string first = Saved("first.sky");
    ASSERT_FALSE(first.empty());
    // A block that both saves left out would still pass the comparison of the two texts, so each
    // one is looked for by name first.
    for (const char* block :
         {"SkyInfo()", "SunInfo()", "DomeInfo()", "FlatInfo()", "PuffInfo()", "MirrorInfo()", "WaterInfo()",
          "SkyTerrainInfo()", "TextureOverlay()", "EnvTexture(\"env.tga\")", "Corona(0)", "HeatHaze()"})
        EXPECT_NE(first.find(block), std::string::npos) << block;
    // Read back on a disc that has the saved file, then saved again: the same text.
    Put("again.sky", first);
    Remount();
    // Returns the sky to its defaults, so that values left by the first load cannot hide something
    // the saved text lacks.
    Init_Sky();
    Load_Sky("again.sky");
    Save_Sky("second");
    EXPECT_EQ(Saved("second.sky"), first);
    // Equal texts cannot show a value that was read wrongly both times, so a few are checked in
    // memory against the source file. Light(31) lands at index 31, and -135 degrees is about
    // -2.356 radians.
    EXPECT_EQ(skyInfo.enableBits, 5125u);
    EXPECT_NEAR(skyInfo.sunAzimuth, -135.0f * kPi / 180.0f, 1e-5f);
    EXPECT_EQ(skyDomeInfo.lights[31].attenuation, 0.5f);
    EXPECT_TRUE(sHeatHazeFlag);
}

// ---- The light model ---------------------------------------------------------------------------

TEST_F(SkyTest, ACameraAtTheWaterLevelIsAboveWaterForTheFog) {
    Start();
    sWater = true;
    sWaterLevel = 10.0f;
    // No file of this name is put on the disc, so the load only resets the layers.
    Load_Sky("none.sky");
    wetInfo.flags = UNDERWATER_ENABLED;
    Build_Sky();
    // The camera stands exactly at the water level of 10, which counts as above water; only a
    // lower camera is under it.
    PlaceCamera(0.0f, 10.0f, 0.0f);
    // Build_Sky sets fog states of its own, so they are cleared to leave only what the light model
    // update sends.
    video->states.clear();
    Update_Light_Model(0.0f);
    EXPECT_FALSE(wetInfo.flags & UNDERWATER_IS_ON);
    EXPECT_FLOAT_EQ(wetState, 1.0f);
    EXPECT_TRUE(video->states.empty()); // no fog, no tint
}

TEST_F(SkyTest, UnderWaterTheFogAndLightFollowTheDepth) {
    Start();
    sWater = true;
    sWaterLevel = 10.0f;
    sWaterColour = KedoColor(200, 100, 40, 255);
    Load_Sky("none.sky"); // the defaults: top from the water slot, bottom a quarter of it
    ASSERT_EQ(wetInfo.bottomColor.r, 50);
    wetInfo.flags = UNDERWATER_ENABLED;
    // With a white sun the light's colour equals the water blend itself, which allows the direct
    // comparison at the end of the loop.
    skyInfo.sunColor = KedoColor(255, 255, 255, 255);
    Build_Sky();
    // The blend t falls from 1 at the surface to 0 at the drop, here 5 below it, and stays 0
    // deeper down. At 7.5 the depth is 2.5, so t is 0.5: red is 0.5 * 200 + 0.5 * 50 = 125, and
    // green's 62.5 is cut to 62.
    struct Case {
        float y;
        float t;
        float fogFar;
        int r, g, b; // fog colour
    } cases[] = {
        {7.5f, 0.5f, 40.0f, 125, 62, 25},  // 2.5 below: halfway
        {5.0f, 0.0f, 30.0f, 50, 25, 10},   // at the drop
        {-90.0f, 0.0f, 30.0f, 50, 25, 10}, // deeper: the bottom values exactly
    };
    // Nothing is rebuilt between rows, so each update has to start from the original sun colour.
    // Tinting the previous result again would give a red of about 25 in the second row instead of
    // 50.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        PlaceCamera(3.0f, c.y, -4.0f);
        Update_Light_Model(0.0f);
        EXPECT_TRUE(wetInfo.flags & UNDERWATER_IS_ON);
        EXPECT_FLOAT_EQ(wetState, c.t);
        EXPECT_FLOAT_EQ(skyInfo.fogFar, c.fogFar);
        // Under water the fog starts at half its far distance, so a far end of 40 gives a near end
        // of 20.
        EXPECT_FLOAT_EQ(skyInfo.fogNear, c.fogFar / 2.0f);
        EXPECT_EQ(skyInfo.fogColor.r, c.r);
        EXPECT_EQ(skyInfo.fogColor.g, c.g);
        EXPECT_EQ(skyInfo.fogColor.b, c.b);
        // The ambient and the sun take the same blend.
        const int32_t ambient = video->Last(39);
        // Red is the top byte of the packed ambient. The first row expects 125; the tolerance of 1
        // allows for rounding to a byte.
        EXPECT_NEAR(float((uint32_t(ambient) >> 24) & 0xFF), 255.0f * ((c.t * 200 + (1 - c.t) * 50) / 255.0f),
                    1.0f);
        ASSERT_NE(Sun_Light, nullptr);
        EXPECT_NEAR(Sun_Light->GetDescriptor().color[0], (c.t * 200 + (1 - c.t) * 50) / 255.0f, 1e-5f);
    }
}

TEST_F(SkyTest, UnderwaterEffectsOffLeaveFogAndLightAlone) {
    Start();
    sWater = true;
    sWaterLevel = 10.0f;
    Load_Sky("none.sky");
    // Clears the switch for the effects. The camera is then placed 10 below the surface, so the
    // update still marks it as under water but sends no states to the renderer.
    wetInfo.flags = 0;
    Build_Sky();
    PlaceCamera(0.0f, 0.0f, 0.0f);
    video->states.clear();
    Update_Light_Model(0.0f);
    EXPECT_TRUE(wetInfo.flags & UNDERWATER_IS_ON); // the rain and splats still see it
    EXPECT_TRUE(video->states.empty());
}

// The file's number goes into the flags whole: 1 switches the effects on and 2 is the under-water
// mark. Saving writes both back, and the mark lasts only until an update tests the camera against
// the water again.
TEST_F(SkyTest, EnabledThreeFromAFileHoldsUntilTheNextTest) {
    Put("wet.sky", "WaterInfo() { Enabled(3); }");
    Start();
    Load_Sky("wet.sky");
    EXPECT_EQ(wetInfo.flags, 3u);
    Save_Sky("wet");
    EXPECT_NE(Saved("wet.sky").find("\tEnabled(3);\n"), std::string::npos);
    PlaceCamera(0.0f, 100.0f, 0.0f); // no water at all on this terrain
    Update_Light_Model(0.0f);
    EXPECT_EQ(wetInfo.flags, 1u);
}

TEST_F(SkyTest, WithoutWaterNoCameraIsEverUnderWater) {
    Start();
    // The first pass has no water at all. The second has a level at the lowest float, which even a
    // camera at -1e30 is still above.
    for (bool terrain : {false, true}) {
        // The plain terrain reports slot 0, whose height is the lowest float.
        sWater = terrain;
        sWaterLevel = -3.4028235e38f;
        Load_Sky("none.sky");
        wetInfo.flags = UNDERWATER_ENABLED;
        PlaceCamera(0.0f, -1.0e30f, 0.0f);
        Update_Light_Model(0.0f);
        EXPECT_FALSE(wetInfo.flags & UNDERWATER_IS_ON);
    }
}

// The depth is divided by the drop to get the blend, so 0 and negative drops need their own
// answer. At 1 below the surface a drop of -3 would otherwise give 1 + 1/3, beyond the surface
// value; both files must give the bottom values instead.
TEST_F(SkyTest, ABottomDropOfNothingReachesTheBottomAtOnce) {
    Put("drop.sky", "WaterInfo() { BottomDrop(0.0); Enabled(1); }");
    Put("neg.sky", "WaterInfo() { BottomDrop(-3.0); Enabled(1); }");
    Start();
    sWater = true;
    sWaterLevel = 10.0f;
    for (const char* name : {"drop.sky", "neg.sky"}) {
        SCOPED_TRACE(name);
        Load_Sky(name);
        PlaceCamera(0.0f, 9.0f, 0.0f);
        Update_Light_Model(0.0f);
        EXPECT_FLOAT_EQ(wetState, 0.0f);
        EXPECT_FLOAT_EQ(skyInfo.fogFar, 30.0f);
        // Catches an infinity or a NaN from a division by the zero drop.
        EXPECT_TRUE(std::isfinite(skyInfo.fogNear));
    }
}
