/*
 * Builds terrain files in memory, loads them into gcTerrainObj and checks both what the getters
 * return and which damaged files are refused. A test changes fields of a TerrainFile, turns it
 * into bytes and passes them to the terrain's constructor, then reads Ok, GetError and the loaded
 * data. Where a section starts depends on the optional sections before it, so tests that vary
 * those also check the no-go layer's first byte and the tree's leaf count. The level-of-detail
 * switch is static and outlives a terrain, so the fixture puts it back around each test.
 */
#include "engine/render/gc/terrainfile/gcTerrainObj.h"

#include <gtest/gtest.h>

#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/NullVideo.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/terrainfile/TerrainFileBuilder_test.h"

namespace {

using terraintest::TerrainFile;

// A 31 x 31 grid covered by four 16 x 16 leaves under one root.
TerrainFile FourLeaves() {
    // Neighbouring leaves share sample 15: one spans 0 to 15 and the next 15 to 30, so two
    // 16-sample leaves cover 31 samples. The mask 0xF promises four children, so four leaves must
    // follow the root.
    TerrainFile f;
    f.Node(0, 30, 0, 30, 0xF);
    f.Leaf(0, 0, {0});
    f.Leaf(15, 0, {0, 1});
    f.Leaf(0, 15, {1});
    f.Leaf(15, 15, {2, 0, 1});
    return f;
}

// Owns at most one terrain at a time, held in mTerrain and released by the next Load or by
// TearDown.
class TerrainTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        // Cleared before the test as well as after it, because the switch changes how leaves are
        // read and would put ordinary files out of step.
        gcTerrainObj::SetLodIndices(false);
    }
    void TearDown() override {
        gcTerrainObj::SetLodIndices(false);
        if (mTerrain) mTerrain->Release();
    }
    // Replaces the fixture's terrain, so a reference from an earlier Load is dead after this call.
    // Callers often pass a temporary vector that is gone before they read the terrain, so the
    // terrain must not depend on those bytes once it is built.
    gcTerrainObj& Load(const std::vector<uint8_t>& bytes, KedoVideo* video = nullptr) {
        if (mTerrain) mTerrain->Release();
        mTerrain = new (false) gcTerrainObj(video, bytes.data(), bytes.size());
        return *mTerrain;
    }
    gcTerrainObj* mTerrain = nullptr;
};

TEST(TerrainMapSize, PowersOfTwoAtOrAboveTheGrid) {
    // Each pair is a grid side and the expected map side. An exact power stays as it is (1024
    // gives 1024), while one sample more doubles it (1025 gives 2048).
    const int32_t cases[][2] = {{1025, 2048}, {1024, 1024}, {16, 16}, {17, 32}, {31, 32}, {3, 4}, {2, 2}};
    for (const auto& c : cases) EXPECT_EQ(gcTerrainObj::MapSize(c[0]), c[1]) << c[0];
}

TEST_F(TerrainTest, LoadsHeaderGridMapsAndLayers) {
    TerrainFile f = FourLeaves();
    f.tiles[0] = "grass.gct";
    f.tiles[2] = "rock.gct";
    f.tiles[5] = "dirt.gct";
    f.details[0] = "detail.gct";
    f.scales[0] = 0.25f;
    f.scales[15] = 3.0f;
    // Makes x and z weigh differently, so swapped rows and columns would show up in the height
    // checks.
    f.height = [](int32_t x, int32_t z) { return int16_t(x * 100 - z); };
    f.alphaMaps = 1;
    gcTerrainObj& t = Load(f.Bytes());
    ASSERT_TRUE(t.Ok()) << t.GetError();
    EXPECT_STREQ(t.GetName(), "Preview Terrain");
    EXPECT_EQ(t.GetVersion(), 3u);
    EXPECT_EQ(t.GetSamples(), 31);
    EXPECT_EQ(t.GetMapSize(), 32);

    const KedoHeightMap& map = *t.GetHeightMap();
    // The extent words go to the game in the order of offsets 28, 36, 32, 40.
    EXPECT_EQ(map.minX, -15);
    // The four extents all differ (-15, -14, 15, 14), so words read in the wrong order cannot pass
    // unnoticed.
    EXPECT_EQ(map.minZ, -14);
    EXPECT_EQ(map.maxX, 15);
    EXPECT_EQ(map.maxZ, 14);
    EXPECT_EQ(map.worldSize, 30);
    EXPECT_EQ(map.foliagePresent, 0);
    EXPECT_FLOAT_EQ(map.metersPerGrid, 2.0f);
    EXPECT_FLOAT_EQ(map.heightGranularity, 0.5f);
    EXPECT_FLOAT_EQ(map.tileScales[0], 0.25f);
    EXPECT_FLOAT_EQ(map.tileScales[15], 3.0f);
    // Rows are indexed by z and columns by x: z = 7, x = 30 gives 30 * 100 - 7 = 2993. The flat
    // array uses 31 * z + x, so the next check reads z = 30, x = 2 and expects 170.
    EXPECT_EQ(map.heightRows[7][30], int16_t(3000 - 7));
    EXPECT_EQ(map.heights[31 * 30 + 2], int16_t(200 - 30));
    EXPECT_EQ(t.GetNormalIndices()[31 * 2 + 5], uint8_t(31 * 2 + 5));
    EXPECT_EQ(map.foliage, nullptr);
    EXPECT_EQ(map.noGoZones[0], 0x6E);
    // 0x1FFFF is the last index of a 0x20000-byte layer, so this catches a layer that was cut
    // short or started at the wrong place.
    EXPECT_EQ(map.goZones[0x1FFFF], 0x60);

    ASSERT_NE(t.GetColorMap(), nullptr);
    EXPECT_EQ(t.GetColorMap()->GetWidth(), 32);
    EXPECT_EQ(static_cast<uint8_t*>(t.GetColorMap()->GetData())[0], 0xC0);
    ASSERT_NE(t.GetLightMap(), nullptr);
    EXPECT_EQ(t.GetLightMap()->GetWidth(), 16);
    // Checking the last byte shows that the whole light map was read, not just its beginning.
    EXPECT_EQ(static_cast<uint8_t*>(t.GetLightMap()->GetData())[f.LightMapBytes() - 1], 0x11);
    ASSERT_NE(t.GetAlphaMap(0), nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(t.GetAlphaMap(0)->GetData())[0], 0xA0);
    EXPECT_EQ(t.GetAlphaMap(1), nullptr);

    EXPECT_STREQ(t.GetTileName(2), "rock.gct");
    EXPECT_STREQ(t.GetDetailName(0), "detail.gct");
    // A tile without a name yields an empty string rather than null.
    EXPECT_STREQ(t.GetTileName(1), "");
    // Textured tiles 0, 2, 5 are k = 0, 1, 2: map 1, channels 1, 2, 3.
    EXPECT_EQ(t.GetAlphaMapOfTile(0), 1);
    EXPECT_EQ(t.GetAlphaChannelOfTile(0), 1);
    EXPECT_EQ(t.GetAlphaChannelOfTile(2), 2);
    EXPECT_EQ(t.GetAlphaChannelOfTile(5), 3);
    EXPECT_EQ(t.GetAlphaMapOfTile(1), 0);
    EXPECT_TRUE(t.GetDetailEnabled());
    EXPECT_TRUE(t.IsProcedural());
}

TEST_F(TerrainTest, SeventhTexturedTileUsesTheThirdAlphaMapSlot) {
    TerrainFile f = FourLeaves();
    for (int i = 0; i < 8; ++i) f.tiles[i] = "t" + std::to_string(i);
    gcTerrainObj& t = Load(f.Bytes());
    ASSERT_TRUE(t.Ok());
    // Only textured tiles are counted, three to a map: the k-th, from 0, gets map k / 3 + 1 and
    // channel k % 3 + 1. So k = 3 gives map 2, channel 1, and k = 7 gives map 3, channel 2.
    EXPECT_EQ(t.GetAlphaMapOfTile(3), 2);
    EXPECT_EQ(t.GetAlphaChannelOfTile(3), 1);
    EXPECT_EQ(t.GetAlphaMapOfTile(6), 3);
    EXPECT_EQ(t.GetAlphaChannelOfTile(7), 2);
}

TEST_F(TerrainTest, TileNamesWithoutTerminatorKeepTheirThirtyTwoBytes) {
    TerrainFile f = FourLeaves();
    // Fills the whole field and leaves no room for a terminator. Reading on to the next zero byte
    // would append the following tile's "b".
    f.tiles[0] = std::string(32, 'a');
    f.tiles[1] = "b";
    f.details[15] = std::string(32, 'z'); // the last field of the header
    gcTerrainObj& t = Load(f.Bytes());
    ASSERT_TRUE(t.Ok());
    EXPECT_EQ(std::string(t.GetTileName(0)), std::string(32, 'a'));
    EXPECT_STREQ(t.GetTileName(1), "b");
    EXPECT_EQ(std::string(t.GetDetailName(15)), std::string(32, 'z'));
}

TEST_F(TerrainTest, FetchesTileTexturesThroughTheVideoDevice) {
    TerrainFile f = FourLeaves();
    f.tiles[0] = "grass.gct";
    f.details[3] = "detail.gct";
    NullVideo* video = new (false) NullVideo();
    gcTerrainObj& t = Load(f.Bytes(), video);
    ASSERT_TRUE(t.Ok());
    EXPECT_NE(t.GetTileTexture(0), nullptr);
    EXPECT_NE(t.GetDetailTexture(3), nullptr);
    EXPECT_EQ(t.GetTileTexture(1), nullptr);
    // The terrain goes before the video device it was built with. Clearing the pointer keeps
    // TearDown from releasing it a second time.
    mTerrain->Release();
    mTerrain = nullptr;
    video->Release();
}

TEST_F(TerrainTest, FoliageFlagDecidesWhereTheNoGoLayerStarts) {
    for (bool foliage : {false, true}) {
        TerrainFile f = FourLeaves();
        f.foliage = foliage;
        gcTerrainObj& t = Load(f.Bytes());
        ASSERT_TRUE(t.Ok()) << t.GetError();
        const KedoHeightMap& map = *t.GetHeightMap();
        EXPECT_EQ(map.foliagePresent, foliage ? 1 : 0);
        EXPECT_EQ(map.foliage != nullptr, foliage);
        if (foliage) {
            EXPECT_EQ(map.foliage[0x1FFFF], 0xF0);
        }
        // Both passes must find the same first byte, though the layer starts further on when
        // foliage comes before it.
        EXPECT_EQ(map.noGoZones[0], 0x6E);
        EXPECT_EQ(TerrainTreeCount(t.GetQuadTree()).leaves, 4);
    }
}

TEST_F(TerrainTest, AlphaMapCounts) {
    for (uint32_t count : {0u, 1u, 2u, 3u, 5u}) {
        SCOPED_TRACE(count);
        TerrainFile f = FourLeaves();
        f.alphaMaps = count;
        gcTerrainObj& t = Load(f.Bytes());
        ASSERT_TRUE(t.Ok()) << t.GetError();
        EXPECT_EQ(t.GetAlphaMapCount(), count);
        // Only two slots hold maps, while the reported count stays that of the file: a count of 5
        // still fills just slots 0 and 1.
        for (int slot = 0; slot < 2; ++slot) {
            gcNativeSurface* map = t.GetAlphaMap(slot);
            EXPECT_EQ(map != nullptr, uint32_t(slot) < count);
            if (map) {
                // Each map is filled with its own byte, 0xA0 and then 0xA1, so swapped slots would
                // be noticed.
                EXPECT_EQ(static_cast<uint8_t*>(map->GetData())[0], 0xA0 + slot);
            }
        }
        // Surplus maps are stepped over: the layers and tree after them are still in step.
        EXPECT_EQ(t.GetHeightMap()->noGoZones[0], 0x6E);
        EXPECT_EQ(TerrainTreeCount(t.GetQuadTree()).leaves, 4);
    }
}

TEST_F(TerrainTest, LodIndexListsAreReadWithTheSwitch) {
    TerrainFile f;
    // Two triangles over one grid cell. An index is row * 16 + column, so 17 is row 1, column 1.
    const std::vector<uint8_t> indices = {0, 16, 1, 1, 16, 17};
    // The leaf is itself the root here; a tree need not begin with an inner node.
    f.Leaf(0, 0, {0}, 16, 16, &indices);
    gcTerrainObj::SetLodIndices(true);
    gcTerrainObj& t = Load(f.Bytes());
    ASSERT_TRUE(t.Ok()) << t.GetError();
    ASSERT_TRUE(t.GetQuadTree()->IsLeaf());
    ASSERT_EQ(t.GetQuadTree()->indexCount, 6u);
    EXPECT_EQ(t.GetQuadTree()->indices[5], 17);
    // The same file read without the switch is out of step: the index count is taken for the
    // section word and the rest is left over, which is harmless.
    gcTerrainObj::SetLodIndices(false);
    EXPECT_TRUE(Load(f.Bytes()).Ok());
    // Load has just released the terrain that t refers to, so the new one is reached through
    // mTerrain.
    EXPECT_EQ(mTerrain->GetQuadTree()->indexCount, 0u);
}

TEST_F(TerrainTest, MissingFileFailsWithAMessage) {
    // Search paths left by another test could otherwise lead to a file.
    KedoFile::ClearPaths();
    mTerrain = new (false) gcTerrainObj(nullptr, "nowhere.ter");
    EXPECT_FALSE(mTerrain->Ok());
    // The message names the file that was looked for, with .ter already replaced by .gxw.
    EXPECT_NE(mTerrain->GetError().find("nowhere.gxw"), std::string::npos);
    EXPECT_EQ(mTerrain->GetHeightMap(), nullptr);
    EXPECT_EQ(mTerrain->GetColorMap(), nullptr);
    EXPECT_EQ(mTerrain->GetLightMap(), nullptr);
}

class TerrainDiscTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        KedoStartup::InitEngine();
    }
};

TEST_F(TerrainDiscTest, LoadsTheFileNamedWithItsExtensionReplaced) {
    const std::vector<uint8_t> bytes = FourLeaves().Bytes();
    Put("Meshes/valley.gxw", std::string(bytes.begin(), bytes.end()));
    Mount();
    KedoFile::AddPath("Meshes", true);
    // This fixture has no mTerrain to release the object, so the test does it itself.
    auto* t = new (false) gcTerrainObj(nullptr, "valley.ter");
    EXPECT_TRUE(t->Ok()) << t->GetError();
    EXPECT_EQ(TerrainTreeCount(t->GetQuadTree()).leaves, 4);
    t->Release();
}

// Every case damages a fresh copy of a file that otherwise loads, and expects a fragment of the
// message, which shows that the intended check refused it.
TEST_F(TerrainTest, MalformedFilesFailWithAMessage) {
    struct Case {
        const char* what;
        std::function<void(TerrainFile&)> change;
        const char* message;
    } cases[] = {
        {"version 2", [](TerrainFile& f) { f.version = 2; }, "Unsupported Gamecube Terrain Version"},
        {"grid of 1",
         [](TerrainFile& f) {
             // With the tree gone as well, the expected message shows that the grid size is
             // checked before the tree is read.
             f.n = 1;
             f.tree.clear();
         },
         "samples per side"},
        {"grid of 1025",
         [](TerrainFile& f) {
             f.n = 1025;
             f.tree.clear();
         },
         "samples per side"},
        {"rectangle past the grid",
         [](TerrainFile& f) {
             f.tree.clear();
             // The grid has 31 samples, so 30 is the last valid index and 31 is one past it.
             f.Node(0, 31, 0, 30, 0);
         },
         "outside"},
        {"negative rectangle",
         [](TerrainFile& f) {
             f.tree.clear();
             f.Node(-1, 14, 0, 15, 0);
         },
         "outside"},
        {"reversed rectangle",
         [](TerrainFile& f) {
             f.tree.clear();
             f.Node(15, 0, 0, 15, 0);
         },
         "outside"},
        {"17 layers",
         [](TerrainFile& f) {
             f.tree.clear();
             f.Leaf(0, 0, std::vector<uint8_t>(17, 0));
         },
         "17 texture layers"},
        {"layer naming tile 16",
         [](TerrainFile& f) {
             f.tree.clear();
             // Tiles run from 0 to 15. The renderer masks a layer's tile with 15, so an accepted
             // 16 would be drawn as tile 0.
             f.Leaf(0, 0, {0, 16});
         },
         "tile 16"},
        {"tree cut short",
         [](TerrainFile& f) {
             f.tree.pop_back();
             f.tree.pop_back();
             f.tree.pop_back();
         },
         "past the end"},
        {"no tree", [](TerrainFile& f) { f.tree.clear(); }, "past the end"},
        {"too deep",
         [](TerrainFile& f) {
             f.tree.clear();
             // Each node promises one child, so the nesting goes 20 deep. The depth limit must
             // stop the reader before the data runs out, or the message would be "past the end".
             for (int i = 0; i < 20; ++i) f.Node(0, 15, 0, 15, 0x1);
         },
         "deeper than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerrainFile f = FourLeaves();
        c.change(f);
        gcTerrainObj& t = Load(f.Bytes());
        EXPECT_FALSE(t.Ok());
        EXPECT_NE(t.GetError().find(c.message), std::string::npos) << t.GetError();
        EXPECT_EQ(t.GetHeightMap(), nullptr);
        // The tree is the last section, so even a failure found there must leave no earlier
        // section visible.
        EXPECT_EQ(t.GetColorMap(), nullptr);
    }
}

TEST_F(TerrainTest, LodIndexCountsAreBounded) {
    // A full patch has 15 * 15 cells of two triangles each, and 225 * 2 * 3 = 1350 indices. That
    // count is accepted and one more is refused.
    for (uint32_t count : {1350u, 1351u}) {
        TerrainFile f;
        const std::vector<uint8_t> indices(count, 1);
        f.Leaf(0, 0, {0}, 16, 16, &indices);
        gcTerrainObj::SetLodIndices(true);
        EXPECT_EQ(Load(f.Bytes()).Ok(), count == 1350u) << count << " " << mTerrain->GetError();
    }
}

TEST_F(TerrainTest, FilesCutShortInEverySectionFail) {
    TerrainFile f = FourLeaves();
    // Foliage and an alpha map are switched on so that the optional sections can be cut too.
    f.foliage = true;
    f.alphaMaps = 1;
    TerrainFile::Offsets o;
    const std::vector<uint8_t> whole = f.Bytes(&o);
    // Proves that the uncut file loads, so the failures below come from the cuts alone.
    ASSERT_TRUE(Load(whole).Ok());
    // The cuts fall on section starts as well as inside sections. Zero is an empty file,
    // alphaCount + 2 splits the 32-bit count, and end - 1 lacks just the final byte.
    const std::size_t cuts[] = {0,
                                1151,
                                1152,
                                o.heights + 5,
                                o.normals - 2,
                                o.normals + 7,
                                o.colorMap,
                                o.colorMap + 9,
                                o.lightMap - 1,
                                o.lightMap + 3,
                                o.alphaCount + 2,
                                o.alphaCount + 100,
                                o.layers - 1,
                                o.layers + 5,
                                o.noGo + 0x40000,
                                o.tree,
                                o.end - 1};
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        gcTerrainObj& t = Load(part);
        EXPECT_FALSE(t.Ok());
        EXPECT_FALSE(t.GetError().empty());
    }
}

TEST_F(TerrainTest, HugeAlphaMapCountFailsBeforeReading) {
    TerrainFile f = FourLeaves();
    f.alphaMaps = 0;
    TerrainFile::Offsets o;
    std::vector<uint8_t> bytes = f.Bytes(&o);
    // The count is patched into finished bytes, since the builder would otherwise have to write
    // that many maps. A size computed from it in 32 bits would wrap round.
    host::os::StoreBE32(&bytes[o.alphaCount], 0xFFFFFFFFu);
    gcTerrainObj& t = Load(bytes);
    EXPECT_FALSE(t.Ok());
    EXPECT_NE(t.GetError().find("alpha maps"), std::string::npos);
}

TEST_F(TerrainTest, EnvironmentMapAndDetailSettings) {
    gcTerrainObj& t = Load(FourLeaves().Bytes());
    ASSERT_TRUE(t.Ok());
    // RenderPatch chooses near patches only while detail is enabled, so the setting has to survive
    // being turned off and on again.
    t.EnableDetail(false);
    EXPECT_FALSE(t.GetDetailEnabled());
    t.EnableDetail(true);
    EXPECT_TRUE(t.GetDetailEnabled());
}

} // namespace
