/*
 * Checks the terrain light against small terrains built in memory, reading results back from the
 * light's getters, the lamps and the emulated graphics state. The fixture's Load paints a known
 * pattern into the colour map, so a test can compare a looked-up colour with the texel it should
 * come from. GridPoint gives the world position that the lookup has to turn back into that texel.
 * The light's state is static and would outlive a test, so the tear-down releases it along with
 * the terrain.
 */
#include "engine/render/gc/gcTerrainLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcLight.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/terrainfile/TerrainFileBuilder_test.h"
#include "engine/render/gc/terrainfile/gcTerrainObj.h"
#include "host/gx/GXState.h"
#include "host/os/Endian.h"

namespace gx = host::gx;

namespace {

using terraintest::TerrainFile;

// Colour-map texel (x, y) of the test terrain: red and green name its 4 x 4 block, blue tells even
// columns (248) from odd ones (0).
void WriteColorMap(uint8_t* level0, int side) {
    // The texture data is a row-by-row run of 8 x 8 tiles of 32 bytes, each holding four 4 x 4
    // blocks of 8 bytes: two 16-bit colours, then 4 bytes of two-bit indices. The side must
    // therefore be a multiple of 8.
    const int tilesPerRow = side / 8;
    for (int ty = 0; ty < side / 8; ++ty)
        for (int tx = 0; tx < tilesPerRow; ++tx)
            for (int b = 0; b < 4; ++b) {
                // The four blocks of a tile run left to right, then down: b = 3 in tile (1, 0) is
                // block (3, 1), at byte 32 + 24 = 56.
                const int bx = tx * 2 + (b % 2), by = ty * 2 + b / 2;
                uint8_t* block =
                    level0 + (std::size_t(ty) * tilesPerRow + std::size_t(tx)) * 32 + std::size_t(b) * 8;
                // Red has 5 bits and green 6, so the block column must stay below 32; a 64-texel
                // map reaches only 15.
                const auto c1 = uint16_t((bx << 11) | (by << 5));
                // With all blue bits set, the first colour is larger than the second, which
                // selects the block mode without a transparent entry.
                host::os::StoreBE16(block, uint16_t(c1 | 31));
                host::os::StoreBE16(block + 2, c1);
                std::memset(block + 4, 0x11, 4); // indices 0 1 0 1 in every row
            }
}

class TerrainLightTest : public ConsoleTest {
protected:
    // The terrain can go first because the light holds its own references to the maps.
    void TearDown() override {
        if (terrain) terrain->Release();
        gcTerrainLight::Release();
        ConsoleTest::TearDown();
    }
    // A terrain of n x n samples, extents -(n - 1)/2 .. (n - 1)/2, 2 metres per grid step.
    gcTerrainObj& Load(int32_t n) {
        TerrainFile f;
        f.n = n;
        const int32_t half = (n - 1) / 2;
        f.worldSize = uint32_t(n - 1);
        f.extents[0] = -half;
        // Taken as the rest of n - 1, so that the extents span n - 1 steps for an even n too: n =
        // 4 gives -1 to 2.
        f.extents[1] = n - 1 - half;
        f.extents[2] = -half;
        f.extents[3] = n - 1 - half;
        f.Leaf(0, 0, {0}, n, n);
        // Receives the place of the colour map in the built file, so the pattern can be written
        // over it before loading.
        TerrainFile::Offsets o{};
        std::vector<uint8_t> bytes = f.Bytes(&o);
        WriteColorMap(bytes.data() + o.colorMap, TerrainFile::MapSide(n));
        // A second Load in one test replaces the first terrain, and references to the old one must
        // not be used any more.
        if (terrain) terrain->Release();
        // The byte vector dies when Load returns, so the terrain has to take what it needs from it
        // during construction.
        terrain = new (false) gcTerrainObj(nullptr, bytes.data(), bytes.size());
        return *terrain;
    }
    // The world position of grid point (gx, gz) of the loaded terrain, at height y.
    KedoVector3 GridPoint(int gx, int gz, float y = 0.0f) const {
        // The reverse of the light's colour matrix: grid point 5 of 33 lies at (5 - 16) x 2 = -22
        // metres.
        const float half = float(terrain->GetHeightMap()->maxX - terrain->GetHeightMap()->minX) * 0.5f;
        const float mpg = terrain->GetHeightMap()->metersPerGrid;
        return KedoVector3((float(gx) - half) * mpg, y, (float(gz) - half) * mpg);
    }
    // Uses expectations that do not stop the test, so one run reports each wrong channel and a
    // loop goes on to its next case; the text tells which case failed.
    static void ExpectColor(KedoColor got, KedoColor want, const std::string& what) {
        EXPECT_EQ(got.r, want.r) << what;
        EXPECT_EQ(got.g, want.g) << what;
        EXPECT_EQ(got.b, want.b) << what;
        EXPECT_EQ(got.a, want.a) << what;
    }

    // Owns one reference. A test that builds its terrain without Load stores it here too, so that
    // TearDown releases it.
    gcTerrainObj* terrain = nullptr;
};

TEST_F(TerrainLightTest, InitializeTakesTheTerrainsRecordMapsAndLights) {
    gcTerrainObj& t = Load(33);
    ASSERT_TRUE(t.Ok()) << t.GetError();
    gcTerrainLight::Initialize(nullptr, &t);
    EXPECT_TRUE(gcTerrainLight::IsEnabled());
    // 33 samples have 32 steps between them, from -16 to 16.
    EXPECT_FLOAT_EQ(gcTerrainLight::GetTerrainSize(), 32.0f);
    EXPECT_FLOAT_EQ(gcTerrainLight::GetTerrainScale(), 2.0f);
    EXPECT_EQ(gcTerrainLight::GetColorMap(), t.GetColorMap());
    EXPECT_EQ(gcTerrainLight::GetLightMap(), t.GetLightMap());
    const KedoColorValue white = gcTerrainLight::GetLightColorValue();
    EXPECT_FLOAT_EQ(white.r, 1.0f);
    EXPECT_FLOAT_EQ(white.g, 1.0f);
    EXPECT_FLOAT_EQ(white.b, 1.0f);
    gcLight* top = gcTerrainLight::GetTopLight();
    gcLight* bottom = gcTerrainLight::GetBottomLight();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_STREQ(top->GetName(), "terrainlight_top");
    EXPECT_STREQ(bottom->GetName(), "terrainlight_bot");
    EXPECT_EQ(top->GetType(), uint32_t(KEDO_LIGHT_DIRECTIONAL));
    // Made off: neither enabled nor holding a hardware light.
    EXPECT_FALSE(top->GetEnable());
    EXPECT_FALSE(top->GetActive());
    EXPECT_FALSE(bottom->GetActive());
    // The top light shines down, the bottom one up.
    const KedoMatrix mt = top->GetWorldMatrix(), mb = bottom->GetWorldMatrix();
    EXPECT_NEAR(mt.front.y, -1.0f, 1e-5f);
    EXPECT_NEAR(mb.front.y, 1.0f, 1e-5f);

    // TearDown calls Release again later, which then finds nothing left to drop.
    gcTerrainLight::Release();
    EXPECT_EQ(gcTerrainLight::GetColorMap(), nullptr);
    EXPECT_EQ(gcTerrainLight::GetLightMap(), nullptr);
    EXPECT_EQ(gcTerrainLight::GetTopLight(), nullptr);
    EXPECT_FALSE(gcTerrainLight::IsEnabled());
    // The terrain keeps its own maps.
    EXPECT_NE(t.GetColorMap(), nullptr);
    EXPECT_EQ(t.GetColorMap()->GetWidth(), 64);
    // Without terrain the colour lookup has nothing to read.
    ExpectColor(gcTerrainLight::GetTerrainColor(KedoVector3(0, 0, 0)), KedoColor(0, 0, 0, 255), "released");
}

TEST_F(TerrainLightTest, InitializeWithoutTerrainLeavesItOff) {
    // Initialize returns before it makes the lamps, so the top light stays null as well as the
    // flag staying off.
    gcTerrainLight::Initialize(nullptr, nullptr);
    EXPECT_FALSE(gcTerrainLight::IsEnabled());
    EXPECT_EQ(gcTerrainLight::GetTopLight(), nullptr);
}

// A file's extents are taken as they come: ones spanning the whole integer range give their size
// without overflowing.
TEST_F(TerrainLightTest, ExtentsAcrossTheWholeIntegerRangeGiveTheirSize) {
    // Built by hand because Load derives the extents from n. Only the first pair is set to the
    // limits, as the size comes from x alone.
    TerrainFile f;
    f.n = 3;
    f.worldSize = 2;
    f.extents[0] = INT32_MIN;
    f.extents[1] = INT32_MAX;
    f.Leaf(0, 0, {0}, 3, 3);
    const std::vector<uint8_t> bytes = f.Bytes();
    terrain = new (false) gcTerrainObj(nullptr, bytes.data(), bytes.size());
    ASSERT_TRUE(terrain->Ok()) << terrain->GetError();
    gcTerrainLight::Initialize(nullptr, terrain);
    // A 32-bit subtraction would overflow here. A float cannot hold 4294967295, so both sides
    // round to 4294967296.
    EXPECT_FLOAT_EQ(gcTerrainLight::GetTerrainSize(), 4294967295.0f);
}

// 33 samples need a 64-texel map: grid point g sits on texel g, not on the texel its share of
// the terrain's size would give.
TEST_F(TerrainLightTest, GridPointsReadTheirOwnTexelWhateverTheMapSize) {
    gcTerrainObj& t = Load(33);
    ASSERT_TRUE(t.Ok()) << t.GetError();
    // The map must be larger than the grid for this test to tell the two mappings apart: by its
    // share of the size, grid point 32 would land on texel 63.
    ASSERT_EQ(t.GetMapSize(), 64);
    gcTerrainLight::Initialize(nullptr, &t);
    const gcNativeSurface* map = t.GetColorMap();
    // Grid corners, the centre and points with unequal x and z, so that swapped axes show. For (5,
    // 17) the world position is x = -22, z = 2, giving u = 5 / 63 and v = 17 / 63.
    const int points[][2] = {{0, 0}, {32, 32}, {5, 17}, {31, 2}, {16, 16}, {1, 30}};
    for (const auto& p : points) {
        const std::string what = std::to_string(p[0]) + "," + std::to_string(p[1]);
        // Height does not matter.
        ExpectColor(gcTerrainLight::GetTerrainColor(GridPoint(p[0], p[1], 37.0f)), map->GetPixel(p[0], p[1]),
                    what);
    }
    // The terrain's colour answers the same.
    ExpectColor(t.GetColor(GridPoint(5, 17)), map->GetPixel(5, 17), "GetColor");
}

TEST_F(TerrainLightTest, OutsidePositionsClampToTheMapsEdgeTexels) {
    gcTerrainObj& t = Load(33);
    gcTerrainLight::Initialize(nullptr, &t);
    const gcNativeSurface* map = t.GetColorMap();
    struct Case {
        KedoVector3 position;
        int x, y;
    };
    // All four corners, so each axis is clamped at both ends. At x = 1000, u is about 8.2 and
    // becomes 1, which is texel 63 of the map and not the last grid point, 32.
    for (const Case& c : {Case{{-1000.0f, 0.0f, -1000.0f}, 0, 0}, Case{{1000.0f, 0.0f, 1000.0f}, 63, 63},
                          Case{{-1000.0f, 0.0f, 1000.0f}, 0, 63}, Case{{1000.0f, 0.0f, -1000.0f}, 63, 0}})
        ExpectColor(gcTerrainLight::GetTerrainColor(c.position), map->GetPixel(c.x, c.y),
                    std::to_string(c.x) + "," + std::to_string(c.y));
    // (u, v) outside 0..1, and not a number, clamp too.
    ExpectColor(gcTerrainLight::GetColorMapPixel(-5.0f, 2.0f), map->GetPixel(0, 63), "-5, 2");
    // Every comparison with NaN is false, so the negated test in Clamp01 sends it to 0.
    ExpectColor(gcTerrainLight::GetColorMapPixel(std::nanf(""), 0.0f), map->GetPixel(0, 0), "nan");
}

TEST_F(TerrainLightTest, BetweenTexelsTheColoursBlend) {
    gcTerrainObj& t = Load(33);
    gcTerrainLight::Initialize(nullptr, &t);
    const gcNativeSurface* map = t.GetColorMap();
    // Exactly on a texel: that texel.
    ExpectColor(gcTerrainLight::GetColorMapPixel(9.0f / 63.0f, 20.0f / 63.0f), map->GetPixel(9, 20),
                "on 9,20");
    // A quarter of the way from texel (8, 4) towards (9, 5): blue falls from 248 to 0 across columns.
    const KedoColor c00 = map->GetPixel(8, 4), c10 = map->GetPixel(9, 4), c01 = map->GetPixel(8, 5),
                    c11 = map->GetPixel(9, 5);
    // The four texels share one 4 x 4 block, so red and green are equal in them and only blue
    // changes, from column to column. These checks make sure that the blend has something to show.
    ASSERT_EQ(c00.b, 248);
    ASSERT_EQ(c10.b, 0);
    // The two fractions differ so that swapped axes are noticed: blue would be 62 instead of 186.
    const float fx = 0.25f, fy = 0.75f;
    // Works the blend out separately from the code under test; lround agrees with ToByte's added
    // half for values that are not negative.
    auto mix = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        const float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
        return uint8_t(std::lround(top + (bottom - top) * fy));
    };
    const KedoColor want(mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g),
                         mix(c00.b, c10.b, c01.b, c11.b), 255);
    ExpectColor(gcTerrainLight::GetColorMapPixel((8.0f + fx) / 63.0f, (4.0f + fy) / 63.0f), want, "blend");
    EXPECT_EQ(want.b, 186);
}

TEST_F(TerrainLightTest, LightColourReachesBothLightsTheBottomOneDimmer) {
    gcTerrainObj& t = Load(33);
    gcTerrainLight::Initialize(nullptr, &t);
    // The alpha of 17 must not come through: the stored colour has alpha 1.
    gcTerrainLight::SetLightColor(KedoColor(255, 128, 0, 17));
    const KedoColorValue c = gcTerrainLight::GetLightColorValue();
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_NEAR(c.g, 0.502f, 0.0005f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    // Initialize leaves the lamps inactive, so they need this call before they count as active.
    gcTerrainLight::Enable(true);
    EXPECT_TRUE(gcTerrainLight::GetTopLight()->GetActive());
    EXPECT_TRUE(gcTerrainLight::GetBottomLight()->GetActive());
    gcTerrainLight::SetupLight(camera);
    const gx::Color top = gcTerrainLight::GetTopLight()->GetLightObj().color;
    const gx::Color bottom = gcTerrainLight::GetBottomLight()->GetLightObj().color;
    EXPECT_EQ(top.r, 255);
    EXPECT_EQ(top.g, 128);
    EXPECT_EQ(top.b, 0);
    // 0.85 x (255, 128, 0), truncated to bytes.
    EXPECT_EQ(bottom.r, 216);
    // 0.85 x 128 is 108.8, and the fraction is lost on the way to the light object.
    EXPECT_EQ(bottom.g, 108);
    EXPECT_EQ(bottom.b, 0);
    gcTerrainLight::Enable(false);
    EXPECT_FALSE(gcTerrainLight::GetTopLight()->GetActive());
    EXPECT_FALSE(gcTerrainLight::IsEnabled());
}

TEST_F(TerrainLightTest, ShadowPassProjectsTheLightMapFromAbove) {
    gcTerrainObj& t = Load(33);
    gcTerrainLight::Initialize(nullptr, &t);
    KedoMatrix world;
    // The object is moved away from the origin, so a pass that left out its world matrix would
    // give other coordinates.
    world.position = KedoVector4(4.0f, 0.0f, -6.0f, 1.0f);
    const KedoMatrix* worlds[1] = {&world};
    camera->SetWorldMatrix(1, worlds);
    // Sets up stage 0 without a texture. It takes a hardware stage but no coordinate or map, so
    // the pass lands on stage 1 with the first coordinate and map, as the counts below show.
    camera->SetTextureStages(0, nullptr, nullptr, false);
    gcTerrainLight::SetupTerrainShadowPass(camera);

    const gcStageManager& sm = g_stageManager;
    EXPECT_EQ(sm.engineStages, 2);
    EXPECT_EQ(sm.hwStages, 2);
    EXPECT_EQ(sm.texGens, 1);
    EXPECT_EQ(sm.nextMap, 1u);
    EXPECT_EQ(gcCamera::tex_stage[1], t.GetLightMap());
    const gx::State& st = gx::GetState();
    EXPECT_EQ(st.texGens[0].source, gx::TG_POS);
    EXPECT_EQ(st.texGens[0].mtx, uint32_t(gx::TEXMTX0));
    // Colour = light map x current; alpha = current.
    const gx::TevStageSetting& tev = st.tevStages[1];
    EXPECT_EQ(tev.texMap, 0u);
    EXPECT_EQ(tev.colorIn[1], gx::CC_TEXC);
    EXPECT_EQ(tev.colorIn[2], gx::CC_CPREV);
    EXPECT_EQ(tev.alphaIn[3], gx::CA_APREV);
    // A model-space point reaches the map coordinates of its world position.
    const float m[3] = {1.0f, 2.0f, 3.0f};
    const KedoVector3 w(m[0] + 4.0f, m[1], m[2] - 6.0f);
    const KedoMatrix& cm = gcTerrainLight::GetColorMatrix();
    // The y term is left out because height has no part in the projection. Here w is (5, 2, -3),
    // so u = 5 / 126 + 16 / 63 = 37 / 126 and v = 29 / 126.
    const float u = cm(0, 0) * w.x + cm(2, 0) * w.z + cm(3, 0);
    const float v = cm(0, 1) * w.x + cm(2, 1) * w.z + cm(3, 1);
    // TEXMTX0 starts at row 30 of the matrix memory. The hardware multiplies rows by a column
    // vector, so u comes from row 30 and v from row 31, where the engine matrix uses columns 0 and
    // 1.
    const float gu = st.posTexMtx[30][0] * m[0] + st.posTexMtx[30][1] * m[1] + st.posTexMtx[30][2] * m[2] +
                     st.posTexMtx[30][3];
    const float gv = st.posTexMtx[31][0] * m[0] + st.posTexMtx[31][1] * m[1] + st.posTexMtx[31][2] * m[2] +
                     st.posTexMtx[31][3];
    EXPECT_NEAR(gu, u, 1e-5f);
    EXPECT_NEAR(gv, v, 1e-5f);
    // The grid point under (0, 0) is the terrain's centre, texel 16 of 63.
    EXPECT_NEAR(cm(3, 0), 16.0f / 63.0f, 1e-6f);
}

TEST_F(TerrainLightTest, ShadowPassAddsNothingWithoutRoomOrWhenOff) {
    gcTerrainObj& t = Load(33);
    gcTerrainLight::Initialize(nullptr, &t);
    struct Case {
        const char* what;
        std::function<void(gcStageManager&)> use;
        bool enabled;
    };
    // The first four cases each push one counter to its limit and leave the light on, so each
    // limit is tested by itself; the last leaves the counters alone and switches the light off.
    const Case cases[] = {
        {"every TEV stage used", [](gcStageManager& sm) { sm.hwStages = 16; }, true},
        {"every coordinate used", [](gcStageManager& sm) { sm.texGens = 8; }, true},
        {"every map used", [](gcStageManager& sm) { sm.nextMap = 8; }, true},
        {"every texture matrix used", [](gcStageManager& sm) { sm.spare = 10; }, true},
        {"switched off", [](gcStageManager&) {}, false},
    };
    for (const Case& c : cases) {
        // Stage 0 is set up anew for each case, before the case changes a counter.
        camera->SetTextureStages(0, nullptr, nullptr, false);
        c.use(g_stageManager);
        gcTerrainLight::Enable(c.enabled);
        // A copy taken after the case has changed the counters, so that any difference found below
        // comes from the pass alone.
        const gcStageManager before = g_stageManager;
        gcTerrainLight::SetupTerrainShadowPass(camera);
        EXPECT_EQ(g_stageManager.engineStages, before.engineStages) << c.what;
        EXPECT_EQ(g_stageManager.hwStages, before.hwStages) << c.what;
        EXPECT_EQ(g_stageManager.nextMap, before.nextMap) << c.what;
    }
    gcTerrainLight::Enable(false);
}

} // namespace
