/*
 * Checks the flat layer, the puffs, the texture overlay and the terrain's sky settings by loading
 * small sky files and looking at what comes out. A test writes its files with Put before Start
 * mounts the disc, then calls Load_Sky and may draw, update or save. Results are read from the
 * recording camera, the overlay recorder, a terrain callback, the global settings or the saved
 * text. The overlay tests have their own setup and teardown because the overlay's state is static
 * and outlives a test.
 */
#include "engine/render/KedoTextureOverlay.h"
#include "game/environment/sky/SkyFixture_test.h"
#include "game/environment/sky/SkyFlat.h"
#include "game/environment/sky/SkyPuff.h"
#include "game/environment/sky/SkyTerrainInfo.h"
#include "game/environment/sky/SkyTextureOverlay.h"

#include <cmath>

// ---- The flat cloud layer ----------------------------------------------------------------------

TEST(SkyFlatTest, GridSizeFollowsTheFarDistance) {
    struct Case {
        float far, halfWidth;
        int across, along;
    } cases[] = {
        {1000.0f, 1000.0f, 7, 7}, {1000.0f, 577.0f, 4, 7}, {127.0f, 1000.0f, 7, 0}, {128.0f, 128.0f, 1, 1}};
    for (const Case& c : cases) {
        int a, b;
        SkyFlat::GridSize(c.far, c.halfWidth, a, b);
        EXPECT_EQ(a, c.across);
        EXPECT_EQ(b, c.along);
    }
}

// Looks up a vertex of the drawn sheet by its grid position. It works the grid size out again from
// the camera, so the zoom must not change between the draw and the look-up.
class SkyFlatLayerTest : public SkyTest {
protected:
    // The grid vertex (i, j) of the last draw: position and colour.
    KedoVector3 Vertex(int i, int j, KedoColor* colour = nullptr) const {
        int a, b;
        SkyFlat::GridSize(camera->GetFarPlane(), camera->GetFarPlane() / camera->GetScaleX(), a, b);
        // Rows start at -b and columns at -a, so with a = b = 7 the centre (0, 0) is vertex 7 * 15
        // + 7 = 112.
        const int n = (j + b) * (2 * a + 1) + (i + a);
        if (colour) *colour = camera->colours[size_t(n)];
        return KedoVector3(camera->positions[3 * size_t(n)], camera->positions[3 * size_t(n) + 1],
                           camera->positions[3 * size_t(n) + 2]);
    }
};

TEST_F(SkyFlatLayerTest, TheSheetRisesWithTheSquareOfTheDistance) {
    Put("h.sky", "FlatInfo() { Height(100.0, 300.0); Color(255, 255, 255, 200); }");
    Start();
    int a, b;
    SkyFlat::GridSize(1000.0f, 1000.0f / camera->GetScaleX(), a, b);
    ASSERT_EQ(b, 7);
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed);
        Load_Sky("h.sky");
        // Replaces the whole set after the load, so the flat layer alone draws and the trail holds
        // one entry.
        skyInfo.enableBits = SKY_ENABLE_FLAT | (fixed ? SKY_ENABLE_FIXED : 0u);
        PlaceCamera(10.0f, 50.0f, -20.0f);
        camera->trail.clear();
        Draw_Sky(camera, 0);
        ASSERT_EQ(camera->trail, std::vector<std::string>{"flat"});
        EXPECT_EQ(camera->flatIndices, 6 * 2 * a * 2 * b);
        const float lift = fixed ? 50.0f : 0.0f; // FIXED keeps it above the camera
        KedoColor c;
        const KedoVector3 over = Vertex(0, 0, &c);
        EXPECT_FLOAT_EQ(over.y, 100.0f + lift);
        EXPECT_FLOAT_EQ(over.x, 10.0f);
        EXPECT_EQ(c.a, 200);
        const KedoVector3 far = Vertex(0, b, &c);
        EXPECT_NEAR(far.y, 300.0f + lift, 1e-3f);
        EXPECT_EQ(c.a, 0); // faded out at the far distance
        Vertex(a, b, &c);
        EXPECT_EQ(c.a, 0); // and beyond
        // Halfway out: a quarter of the rise, three quarters of the alpha.
        Vertex(0, 2, &c);
        // Row 2 of 7 has a squared distance of 4/49, so the alpha is 200 * 45/49 = 183.7, cut to
        // 183.
        EXPECT_EQ(c.a, int(200.0f * (1.0f - 4.0f / 49.0f)));
    }
}

TEST_F(SkyFlatLayerTest, AViewNarrowerThanACellDrawsNoSheet) {
    Put("h.sky", "FlatInfo() { Height(100.0); }");
    Start();
    Load_Sky("h.sky");
    skyInfo.enableBits = SKY_ENABLE_FLAT;
    // Both distances divided by 128 give 0 rows, so Submit returns before it locks or renders
    // anything.
    for (float far : {100.0f, 127.9f}) {
        camera->SetZoom(1.5707964f, 1.0f, far, 1.0f);
        camera->trail.clear();
        Draw_Sky(camera, 0);
        EXPECT_TRUE(camera->trail.empty()) << far;
    }
}

TEST_F(SkyTest, FlatTextureRepeatsWithItsSpeedAndTile) {
    Put("s.sky", "FlatInfo() { TextureSpeed(10.0, 0.0); TileSize(100.0); }");
    Start();
    Load_Sky("s.sky");
    struct Case {
        float time, u;
    } cases[] = {{0.0f, 0.0f}, {2.5f, 0.25f}, {5.0f, 0.5f}, {12.5f, 0.25f}, {22.5f, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const KedoMatrix m = SkyFlat::TextureMatrix(0.0f, 0.0f, c.time);
        EXPECT_NEAR(std::fmod(m.position.x + 1.0f, 1.0f), c.u, 1e-5f);
        EXPECT_FLOAT_EQ(m.position.y, 0.0f);
        EXPECT_FLOAT_EQ(m.right.x, 0.01f);
        EXPECT_FLOAT_EQ(m.front.y, 0.01f);
    }
    // The camera's position scrolls with it, one repeat per tile.
    EXPECT_NEAR(SkyFlat::TextureMatrix(250.0f, -100.0f, 0.0f).position.x, 2.5f, 1e-5f);
    // The camera's share is not cut to a fraction as the time's share is, so the whole repeat of
    // -1 remains.
    EXPECT_NEAR(SkyFlat::TextureMatrix(250.0f, -100.0f, 0.0f).position.y, -1.0f, 1e-5f);
}

TEST_F(SkyTest, FlatHeightWithOneValueIsLevelAndColourIsClamped) {
    Put("one.sky", "FlatInfo() { Height(70.0); Color(300, -1, 5, 999); }");
    Start();
    Load_Sky("one.sky");
    EXPECT_FLOAT_EQ(skyFlatInfo.height[0], 70.0f);
    EXPECT_FLOAT_EQ(skyFlatInfo.height[1], 70.0f);
    EXPECT_EQ(skyInfo.flatColor.r, 255);
    EXPECT_EQ(skyInfo.flatColor.g, 0);
    EXPECT_EQ(skyInfo.flatColor.a, 255);
}

// ---- Cloud puffs -------------------------------------------------------------------------------

TEST_F(SkyTest, PuffBodiesFillTheRecordsInTurnAndTheWriterKeepsItsForm) {
    std::string bodies;
    // Each body carries its index as the first scale value, so record 7 holding 7.0 shows that the
    // first eight were stored in order and the ninth was the one dropped.
    for (int i = 0; i < 9; ++i) bodies += "Puff() { Scale(" + std::to_string(i) + ".0, 0.0, 0.0); }\n";
    Put("p.sky", "PuffInfo() { TypeCount(1); TileSize(50.0);\n" + bodies + "}");
    Start();
    testing::internal::CaptureStderr();
    Load_Sky("p.sky");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Puff body 8 left out"), std::string::npos);
    EXPECT_EQ(skyPuffInfo.count, 8);
    EXPECT_FLOAT_EQ(skyPuffInfo.puffs[7].scale[0], 7.0f);
    Save_Sky("p");
    const std::string text = Saved("p.sky");
    // The brace that opens a body is followed straight by the first key.
    EXPECT_NE(text.find("\tPuff()\n\t{\t\tScale(0.000000, 0.000000, 0.000000);\n"), std::string::npos);
    // With no object made for any type the puffs draw nothing.
    skyInfo.enableBits = SKY_ENABLE_DOME;
    // The loop below also passes on an empty trail; it only rules out draws other than the dome.
    camera->trail.clear();
    Draw_Sky(camera, 0);
    for (const std::string& s : camera->trail) EXPECT_EQ(s, "dome");
}

// ---- The texture overlay -----------------------------------------------------------------------

class RecordingOverlay : public KedoTextureOverlay {
public:
    void DriverSetTransform(KedoMatrix& m) override {
        transform = m;
        ++transforms;
    }
    void DriverSetTexture(KedoSurface* s) override {
        // Null is recorded too, which is how the release test sees the texture taken away.
        texture = s;
        ++textures;
    }
    KedoMatrix transform;
    KedoSurface* texture = nullptr;
    int transforms = 0;
    int textures = 0;
};

class SkyOverlayTest : public SkyTest {
protected:
    void SetUp() override {
        SkyTest::SetUp();
        KedoTextureOverlay::m_Instance = &overlay;
        KedoTextureOverlay::m_Enabled = false;
        SkyTextureOverlay::mTime = 0.0f;
    }
    // Release runs while the recorder is still the instance, and the pointer is cleared before the
    // overlay member is destroyed. SkyTest's teardown then releases once more with no instance
    // set.
    void TearDown() override {
        SkyTextureOverlay::Release();
        KedoTextureOverlay::m_Instance = nullptr;
        KedoTextureOverlay::m_Enabled = false;
        SkyTest::TearDown();
    }
    RecordingOverlay overlay;
};

// Each case gives a sun direction and the expected x and y of the matrix's right and front rows.
// These scale with 1 / Scale: 100 gives 0.01, so the sun's 0.6 and -0.8 become 0.006 and -0.008.
TEST_F(SkyOverlayTest, ProjectionFollowsTheSunAndTheScale) {
    Put("o.sky", "TextureOverlay() { Texture(\"shade.tga\"); Scale(100.0); }");
    Put("small.sky", "TextureOverlay() { Texture(\"shade.tga\"); Scale(0.05); }");
    Start();
    struct Case {
        const char* file;
        KedoVector3 sun;
        float row0x, row0y, row2x, row2y;
    } cases[] = {
        // Straight down: neither the x nor the y test passes, so the z axis is used.
        {"o.sky", {0.0f, -1.0f, 0.0f}, -0.01f, 0.0f, 0.0f, -0.01f},
        {"o.sky", {0.0f, 1.0f, 0.0f}, 0.01f, 0.0f, 0.0f, 0.01f},
        // No x in the sun: the x axis is least aligned (the z axis would give row 0 (-0.008, 0)).
        {"o.sky", {0.0f, -0.8f, 0.6f}, 0.0f, 0.006f, 0.0f, -0.008f},
        // A scale below 0.1 acts as 0.1.
        {"small.sky", {0.0f, -1.0f, 0.0f}, -10.0f, 0.0f, 0.0f, -10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Load_Sky(c.file);
        ASSERT_TRUE(KedoTextureOverlay::m_Enabled);
        // Set after the load and before Update, which works the projection out; a step of 0 lets
        // no time pass.
        Sun_Vector = c.sun;
        SkyTextureOverlay::Update(0.0f);
        EXPECT_NEAR(overlay.transform.right.x, c.row0x, 1e-6f);
        EXPECT_NEAR(overlay.transform.right.y, c.row0y, 1e-6f);
        EXPECT_NEAR(overlay.transform.front.x, c.row2x, 1e-6f);
        EXPECT_NEAR(overlay.transform.front.y, c.row2y, 1e-6f);
        EXPECT_FLOAT_EQ(overlay.transform.right.z, 0.0f);
    }
}

// A wave size of zero leaves only the movement, and the updates add up: three steps of 2.0 bring x
// to 1, 2 and 3 and y to -0.5, -1 and -1.5.
TEST_F(SkyOverlayTest, WithoutWavesTheOverlayDriftsInAStraightLine) {
    Put("d.sky", "TextureOverlay() { Texture(\"shade.tga\"); Movement(0.5, -0.25); WaveSize(0.0, 0.0); }");
    Put("w.sky",
        "TextureOverlay() { Texture(\"shade.tga\"); WaveSize(100.0, 100.0); WaveSpeed(50.0, 50.0); }");
    Start();
    Load_Sky("d.sky");
    for (int step = 1; step <= 3; ++step) {
        SkyTextureOverlay::Update(2.0f);
        EXPECT_FLOAT_EQ(overlay.transform.position.x, 0.5f * 2.0f * float(step));
        EXPECT_FLOAT_EQ(overlay.transform.position.y, -0.25f * 2.0f * float(step));
        EXPECT_FLOAT_EQ(overlay.transform.position.z, 1.0f);
    }
    // With waves: 0.01 x size x (sin a + sin b) and the cosines.
    SkyTextureOverlay::Release();
    // The clock goes back to 0 because the expected wave angle of 0.5 holds for one time unit at
    // speed 50.
    SkyTextureOverlay::mTime = 0.0f;
    Load_Sky("w.sky");
    SkyTextureOverlay::Update(1.0f);
    EXPECT_NEAR(overlay.transform.position.x, 2.0f * std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(overlay.transform.position.y, 2.0f * std::cos(0.5f), 1e-5f);
}

// The texture is what switches the overlay on. Without one the numbers are stored, but Update
// sends no matrix and does not advance the time, and the writer leaves the block out.
TEST_F(SkyOverlayTest, ABlockWithoutTextureSetsTheNumbersOnly) {
    Put("n.sky", "TextureOverlay() { Scale(7.0); Movement(1.0, 2.0); }");
    Start();
    Load_Sky("n.sky");
    EXPECT_FLOAT_EQ(SkyTextureOverlay::mScale, 7.0f);
    EXPECT_FLOAT_EQ(SkyTextureOverlay::mMovementZ, 2.0f);
    EXPECT_FALSE(KedoTextureOverlay::m_Enabled);
    SkyTextureOverlay::Update(1.0f);
    EXPECT_EQ(overlay.transforms, 0);
    EXPECT_FLOAT_EQ(SkyTextureOverlay::mTime, 0.0f);
    Save_Sky("n");
    EXPECT_EQ(Saved("n.sky").find("TextureOverlay()"), std::string::npos);
}

// The file's scale of 3 and wave speed of 9 differ from the restored 100 and 1.5, so the checks
// show a real reset and not values that were never changed.
TEST_F(SkyOverlayTest, ReleaseDropsTheTextureAndRestoresTheNumbers) {
    Put("o.sky", "TextureOverlay() { Texture(\"shade.tga\"); Scale(3.0); WaveSpeed(9.0, 9.0); }");
    Start();
    Load_Sky("o.sky");
    ASSERT_NE(SkyTextureOverlay::mTexture, nullptr);
    SkyTextureOverlay::Release();
    EXPECT_EQ(SkyTextureOverlay::mTexture, nullptr);
    EXPECT_EQ(overlay.texture, nullptr);
    EXPECT_FALSE(KedoTextureOverlay::m_Enabled);
    EXPECT_FLOAT_EQ(SkyTextureOverlay::mScale, 100.0f);
    EXPECT_FLOAT_EQ(SkyTextureOverlay::mWaveSpeedZ, 1.5f);
    EXPECT_STREQ(SkyTextureOverlay::mTextureName, "shade.tga"); // the name stays
}

// ---- The terrain's sky settings ----------------------------------------------------------------

namespace {

// What the terrain callback last received. The strings are copies, so the checks do not rely on
// the sky's own buffers staying unchanged.
struct Applied {
    int calls = 0;
    bool envMap = false, specular = false;
    int layer = 0, count = 0;
    std::string fade, slot3, slot0;
};
// Global because the callback is a plain function with no object to store into; the test resets it
// before use.
Applied gApplied;

void ApplySettings(bool envMap, int layer, bool specular, const char* fade, int count, char** textures) {
    ++gApplied.calls;
    gApplied.envMap = envMap;
    gApplied.layer = layer;
    gApplied.specular = specular;
    gApplied.fade = fade;
    gApplied.count = count;
    gApplied.slot3 = textures[3];
    gApplied.slot0 = textures[0];
}

} // namespace

// Texture slots run from 0 to 15, so 16 and -1 lie just outside on either side and must be
// ignored.
TEST_F(SkyTest, TerrainSettingsReachTheTerrainOncePerMission) {
    Put("t.sky", "SkyTerrainInfo() { EnvMapInfo() { Type(2); Layerid(4); } "
                 "SpecularInfo() { Enable(1); FadeTexture(\"fade\"); SpecularTexture(3, \"x\"); "
                 "SpecularTexture(16, \"no\"); SpecularTexture(-1, \"no\"); } }");
    Put("later.sky", "SkyTerrainInfo() { EnvMapInfo() { Type(0); Layerid(9); } }");
    Start();
    gApplied = Applied{};
    SkyWorldTerrain::SetLinks({Water, WaterColour, ApplySettings});
    Load_Sky("t.sky");
    SkyTerrainInitializeTerrain();
    EXPECT_EQ(gApplied.calls, 1);
    EXPECT_TRUE(gApplied.envMap);
    EXPECT_EQ(gApplied.layer, 4);
    EXPECT_TRUE(gApplied.specular);
    EXPECT_EQ(gApplied.fade, "fade");
    EXPECT_EQ(gApplied.count, 16);
    EXPECT_EQ(gApplied.slot3, "x");
    EXPECT_EQ(gApplied.slot0, "");
    Save_Sky("t");
    const std::string text = Saved("t.sky");
    const std::string line = "\t\tSpecularTexture(3, \"x\");\n";
    ASSERT_NE(text.find(line), std::string::npos);
    // Nothing may follow the line, and the next check finds the first occurrence right behind its
    // two tabs, so exactly one slot was written.
    EXPECT_EQ(text.find("SpecularTexture(", text.find(line) + line.size()), std::string::npos);
    EXPECT_EQ(text.find("SpecularTexture("), text.find(line) + 2);
    // A sky loaded later in the mission does not reach the terrain.
    Load_Sky("later.sky");
    EXPECT_EQ(gApplied.calls, 1);
    EXPECT_EQ(gApplied.layer, 4);
}

TEST_F(SkyTest, ASeventhEnvironmentTextureIsLeftOut) {
    std::string keys;
    // Makes env0 to env6 for six places: env5 is the last one stored, and env6 has to be reported.
    for (int i = 0; i < 7; ++i) keys += "Texture(\"env" + std::to_string(i) + "\"); ";
    Put("e.sky", "SkyTerrainInfo() { EnvMapInfo() { " + keys + "} }");
    Start();
    testing::internal::CaptureStderr();
    Load_Sky("e.sky");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("\"env6\" left out"), std::string::npos);
    EXPECT_EQ(skyTerrainInfo.envTextureCount, 6);
    EXPECT_STREQ(skyTerrainInfo.envTextures[5], "env5");
}
