// The terrain writer and inspector: descriptions packed into terrain files that the console terrain
// reads back as described, the description's errors, and the demo disc's valley.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KedoStartup.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/terrainfile/gcTerrainObj.h"
#include "host/gx/TexFormat.h"
#include "tools/RunTool_test.h"
#include "tools/gctpack_image.h"

namespace {

class TerrainpackTest : public tooltest::ToolFolderTest {
protected:
    TerrainpackTest() : ToolFolderTest("terrainpack") {}
    void SetUp() override {
        ToolFolderTest::SetUp();
        KedoStartup::InitEngine();
        gcTerrainObj::SetLodIndices(false);
    }
    void TearDown() override {
        gcTerrainObj::SetLodIndices(false);
        if (mTerrain) mTerrain->Release();
        ToolFolderTest::TearDown();
    }

    // A 31 x 31 16-bit height map: h(x, z) = 40 x - 7 z + 100 (stored + 32768).
    static int16_t Height(uint32_t x, uint32_t z) { return int16_t(40 * int(x) - 7 * int(z) + 100); }
    void PutHeights16() {
        std::vector<uint16_t> samples(31 * 31);
        for (uint32_t z = 0; z < 31; ++z)
            for (uint32_t x = 0; x < 31; ++x) samples[z * 31 + x] = uint16_t(Height(x, z) + 32768);
        std::string error;
        ASSERT_TRUE(gctpack::WriteGreyPng(Path("h.png"), 31, 31, samples, 16, error)) << error;
    }
    // A grey picture, white where `inside` holds.
    void PutWeight(const std::string& name, uint32_t side, bool (*inside)(uint32_t x, uint32_t y)) {
        gctpack::Image image;
        image.width = image.height = side;
        image.rgba.resize(std::size_t(side) * side * 4);
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x) {
                uint8_t* t = image.At(x, y);
                t[0] = t[1] = t[2] = inside(x, y) ? 255 : 0;
                t[3] = 255;
            }
        std::string error;
        ASSERT_TRUE(gctpack::WritePng(Path(name), image, error)) << error;
    }
    gcTerrainObj& Pack(const std::string& description) {
        Put("t.txt", description);
        const Run run = Tool(KEDO_TERRAINPACK, "t.txt t.gxw");
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string bytes = Get("t.gxw");
        mTerrain =
            new (false) gcTerrainObj(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        return *mTerrain;
    }

    gcTerrainObj* mTerrain = nullptr;
};

TEST_F(TerrainpackTest, PacksWhatTheTerrainReadsBack) {
    PutHeights16();
    // Rock weight only in the first patch's corner (map texels 0-3 of 32), dirt nowhere.
    PutWeight("rock.png", 32, [](uint32_t x, uint32_t y) { return x < 4 && y < 4; });
    PutWeight("dirt.png", 32, [](uint32_t, uint32_t) { return false; });
    gctpack::Image colour;
    colour.width = colour.height = 32;
    colour.rgba.assign(32 * 32 * 4, 255);
    for (std::size_t i = 0; i < colour.rgba.size(); i += 4) colour.rgba[i + 1] = 0; // magenta
    std::string error;
    ASSERT_TRUE(gctpack::WritePng(Path("colour.png"), colour, error));
    gcTerrainObj& t = Pack("heightmap h.png\n"
                           "worldsize 64\n"
                           "meterspergrid 4\n"
                           "granularity 0.25\n"
                           "extents -10 -11 12 13\n"
                           "colormap colour.png\n"
                           "foliage\n"
                           "tile 0 grass.gct detail.gct 0.5\n"
                           "tile 3 rock.gct - 0.125 rock.png\n"
                           "tile 7 dirt.gct - 2 dirt.png\n");
    ASSERT_TRUE(t.Ok()) << t.GetError();
    const KedoHeightMap& map = *t.GetHeightMap();
    EXPECT_EQ(t.GetSamples(), 31);
    EXPECT_EQ(t.GetMapSize(), 32);
    EXPECT_EQ(map.worldSize, 64);
    EXPECT_FLOAT_EQ(map.metersPerGrid, 4.0f);
    EXPECT_FLOAT_EQ(map.heightGranularity, 0.25f);
    EXPECT_EQ(map.minX, -10);
    EXPECT_EQ(map.minZ, -11);
    EXPECT_EQ(map.maxX, 12);
    EXPECT_EQ(map.maxZ, 13);
    EXPECT_EQ(map.foliagePresent, 1);
    EXPECT_NE(map.foliage, nullptr);
    for (uint32_t z = 0; z < 31; z += 5)
        for (uint32_t x = 0; x < 31; x += 3) EXPECT_EQ(map.heightRows[z][x], Height(x, z)) << x << ", " << z;
    EXPECT_STREQ(t.GetTileName(3), "rock.gct");
    EXPECT_STREQ(t.GetDetailName(0), "detail.gct");
    EXPECT_STREQ(t.GetDetailName(3), "");
    EXPECT_FLOAT_EQ(map.tileScales[7], 2.0f);
    // Three textured tiles: one alpha map, channels 1, 2, 3.
    EXPECT_EQ(t.GetAlphaMapCount(), 1u);
    EXPECT_EQ(t.GetAlphaChannelOfTile(7), 3);

    // Four patches; grass everywhere, rock only in the first.
    const _QTreeNode* root = t.GetQuadTree();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->childMask, 0xFu);
    const _QTreeNode* first = root->children[0];
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->layerCount, 2u);
    EXPECT_EQ(first->layers[0], 0);
    EXPECT_EQ(first->layers[1], 3);
    for (int slot = 1; slot < 4; ++slot) {
        ASSERT_NE(root->children[slot], nullptr);
        EXPECT_EQ(root->children[slot]->layerCount, 1u);
    }
    // Slot 1 holds bit 0x4: the high-x, low-z patch, as the renderer's quadrants read it.
    EXPECT_EQ(root->children[1]->x0, 15);
    EXPECT_EQ(root->children[1]->z0, 0);

    // The colour map decodes to the colour picture (a colour 5-6-5 holds exactly).
    std::vector<uint32_t> texels(32 * 32);
    ASSERT_TRUE(host::gx::DecodeTexture(host::gx::TexFormat::CMPR, 32, 32,
                                        static_cast<const uint8_t*>(t.GetColorMap()->GetData()), 512,
                                        texels.data()));
    uint8_t texel[4];
    std::memcpy(texel, &texels[17 * 32 + 5], 4);
    EXPECT_EQ(texel[0], 255);
    EXPECT_EQ(texel[1], 0);
    EXPECT_EQ(texel[2], 255);
}

TEST_F(TerrainpackTest, EightBitHeightsAndLodIndexLists) {
    std::vector<uint16_t> grey(16 * 16);
    for (uint32_t i = 0; i < 256; ++i) grey[i] = uint16_t(i << 8); // 8-bit samples 0 to 255
    std::string error;
    ASSERT_TRUE(gctpack::WriteGreyPng(Path("h8.png"), 16, 16, grey, 8, error)) << error;
    gcTerrainObj::SetLodIndices(true);
    gcTerrainObj& t = Pack("heightmap h8.png\nlod\ntile 0 grass.gct - 1\n");
    ASSERT_TRUE(t.Ok()) << t.GetError();
    // Without a world size, the grid's 15 steps rounded up to the power of two the game needs.
    EXPECT_EQ(t.GetHeightMap()->worldSize, 16);
    // v widened to v * 257, less 32768.
    EXPECT_EQ(t.GetHeightMap()->heightRows[0][0], int16_t(-32768));
    EXPECT_EQ(t.GetHeightMap()->heightRows[15][15], int16_t(255 * 257 - 32768));
    EXPECT_EQ(t.GetHeightMap()->heightRows[2][3], int16_t(35 * 257 - 32768));
    const _QTreeNode* leaf = t.GetQuadTree();
    ASSERT_NE(leaf, nullptr);
    ASSERT_TRUE(leaf->IsLeaf());
    EXPECT_EQ(leaf->indexCount, 15u * 15u * 6u);
    EXPECT_EQ(leaf->indices[5], 17);
    // Default extents: the grid around its middle sample.
    EXPECT_EQ(t.GetHeightMap()->minX, -8);
    EXPECT_EQ(t.GetHeightMap()->maxX, 7);
}

TEST_F(TerrainpackTest, TheNoGoLayerComesFromItsPicture) {
    PutHeights16();
    // Column c along world x, row r along world z: pixels (3, 0) and (1023, 1022) are no-go.
    std::vector<uint16_t> grey(std::size_t(1024) * 1024, 0);
    grey[3] = grey[std::size_t(1022) * 1024 + 1023] = 0xFFFF;
    grey[5] = 127 * 257; // below half: free
    std::string error;
    ASSERT_TRUE(gctpack::WriteGreyPng(Path("nogo.png"), 1024, 1024, grey, 8, error)) << error;
    gcTerrainObj& t = Pack("heightmap h.png\nnogo nogo.png\ntile 0 grass.gct - 1\n");
    ASSERT_TRUE(t.Ok()) << t.GetError();
    const uint8_t* layer = t.GetHeightMap()->noGoZones;
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer[3 * 256], 0x40);          // row 3, column 0: the first field
    EXPECT_EQ(layer[1023 * 256 + 255], 0x04); // row 1023, column 1022: the third field
    std::size_t set = 0;
    for (std::size_t i = 0; i < 0x40000; ++i) set += layer[i] != 0;
    EXPECT_EQ(set, 2u);
    // Without the line the layer stays empty.
    mTerrain->Release();
    mTerrain = nullptr;
    gcTerrainObj& plain = Pack("heightmap h.png\ntile 0 grass.gct - 1\n");
    ASSERT_TRUE(plain.Ok()) << plain.GetError();
    EXPECT_EQ(plain.GetHeightMap()->noGoZones[3 * 256], 0);
}

TEST_F(TerrainpackTest, TheFoliageLayerComesFromItsPicture) {
    PutHeights16();
    // Column along world x, row along world z; the grey's top four bits are the cell's layers.
    std::vector<uint16_t> grey(std::size_t(512) * 512, 0);
    const struct Cell {
        uint32_t col, row;
        uint8_t grey;
        std::size_t byte;
        uint8_t value;
    } cells[] = {
        // Layer 0 of an even cell goes in the low nibble, layer 3 of its odd neighbour in the high one
        // of the same byte.
        {3, 0, 0x10, 3 * 256, 0x81},
        {3, 1, 0x80, 3 * 256, 0x81},
        {511, 510, 0xFF, 511 * 256 + 255, 0x0F}, // every layer
        {100, 200, 0x0F, 100 * 256 + 100, 0x00}, // below 16: no layer
        {200, 101, 0x6A, 200 * 256 + 50, 0x60},  // layers 1 and 2
    };
    for (const Cell& c : cells) grey[std::size_t(c.row) * 512 + c.col] = uint16_t(c.grey * 257);
    std::string error;
    ASSERT_TRUE(gctpack::WriteGreyPng(Path("foliage.png"), 512, 512, grey, 8, error)) << error;
    gcTerrainObj& t = Pack("heightmap h.png\nfoliage foliage.png\ntile 0 grass.gct - 1\n");
    ASSERT_TRUE(t.Ok()) << t.GetError();
    ASSERT_EQ(t.GetHeightMap()->foliagePresent, 1);
    const uint8_t* layer = t.GetHeightMap()->foliage;
    ASSERT_NE(layer, nullptr);
    std::size_t set = 0;
    for (std::size_t i = 0; i < 0x20000; ++i) set += layer[i] != 0;
    EXPECT_EQ(set, 3u);
    for (const Cell& c : cells) EXPECT_EQ(layer[c.byte], c.value) << c.col << ", " << c.row;
}

TEST_F(TerrainpackTest, RefusesBadDescriptions) {
    PutHeights16();
    std::vector<uint16_t> wide(31 * 20, 0);
    std::string error;
    ASSERT_TRUE(gctpack::WriteGreyPng(Path("wide.png"), 31, 20, wide, 16, error));
    struct Case {
        const char* description;
        const char* message;
    } cases[] = {
        {"tile 0 a.gct - 1\n", "no heightmap"},
        {"heightmap missing.png\n", "missing.png"},
        {"heightmap wide.png\n", "square"},
        {"heightmap h.png\nshade 3\n", "unknown setting"},
        {"heightmap h.png\ntile 16 a.gct - 1\n", "0 to 15"},
        {"heightmap h.png\ntile 1 abcdefghijabcdefghijabcdefghijab.gct - 1\n", "31 characters"},
        {"heightmap h.png\ntile 1 a.gct - 1 nothere.png\n", "nothere.png"},
        {"heightmap h.png\nnogo wide.png\n", "1024 x 1024"},
        {"heightmap h.png\nnogo nothere.png\n", "nothere.png"},
        {"heightmap h.png\nfoliage wide.png\n", "512 x 512"},
        {"heightmap h.png\nfoliage nothere.png\n", "nothere.png"},
        // Settings the game refuses: the world size masks grid coordinates, so it is a power of
        // two; the grid step and the height step are lengths.
        {"heightmap h.png\nworldsize 1000\n", "power of two"},
        {"heightmap h.png\nworldsize 2\n", "power of two"},
        {"heightmap h.png\nmeterspergrid nan\n", "not a finite number"},
        {"heightmap h.png\nmeterspergrid 0\n", "above 0"},
        {"heightmap h.png\ngranularity -0.01\n", "above 0"},
        {"heightmap h.png\ngranularity inf\n", "not a finite number"},
        {"heightmap h.png\nsun 0 1e40 0\n", "not a finite number"},
        {"heightmap huge.png\n", "30000 x 30000 pixels"},
    };
    Put("huge.png", tooltest::PngClaiming(30000, 30000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Put("bad.txt", c.description);
        const Run run = Tool(KEDO_TERRAINPACK, "bad.txt bad.gxw");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST_F(TerrainpackTest, InspectorPrintsTheDemoValley) {
    const Run run = Tool(KEDO_TERRAININFO, std::string("valley.gxw --disc '") + KEDO_DEMO_DISC + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // 121 samples: 8 x 8 patches of 15 steps, a tree of 1 + 4 + 16 + 64 nodes.
    EXPECT_NE(run.out.find("grid 121 x 121, maps 128 x 128"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("quad tree 85 nodes, 64 leaves, depth 3"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("tile 1 \"rock.gct\""), std::string::npos) << run.out;
}

TEST_F(TerrainpackTest, InspectorReportsAFileThatDoesNotLoad) {
    Put("broken.gxw", std::string(2000, '\0'));
    const Run run = Tool(KEDO_TERRAININFO, "broken.gxw");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Unsupported Gamecube Terrain Version"), std::string::npos) << run.err;
    const Run missing = Tool(KEDO_TERRAININFO, "none.gxw");
    EXPECT_EQ(missing.status, 1);
}

} // namespace
