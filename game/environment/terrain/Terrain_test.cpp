#include "game/environment/terrain/Terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/KedoStartup.h"
#include "engine/scene/objects/KedoTransform.h"
#include "game/environment/WorldGrid.h"
#include "game/environment/terrain/TerrainCollision.h"
#include "game/environment/terrain/TerrainTestWorld_test.h"

using terraintest::FunctionTerrain;

namespace {

class TerrainTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        ResetWorldGrid();
        terrain = new (true) FunctionTerrain;
    }
    void TearDown() override { terrain->Release(); }

    FunctionTerrain* terrain = nullptr;
};

// The unit normal of (nx, 1, nz).
KedoVector3 Unit(float nx, float nz) {
    const float l = std::sqrt(nx * nx + 1.0f + nz * nz);
    return KedoVector3(nx / l, 1.0f / l, nz / l);
}

} // namespace

TEST_F(TerrainTest, HeightAndNormalFollowTheCellsTriangles) {
    // Heights in steps of 0.1 m on cells of 8 m; s = 0.1 / 8 converts a step difference into the
    // slope the normal is built from.
    const float s = 0.1f / 8.0f;
    struct Case {
        const char* what;
        std::function<int(int, int)> height;
        float x, z;
        float height_m;
        KedoVector3 normal;
    } cases[] = {
        {"flat cell", [](int, int) { return 10; }, 3.0f, 5.0f, 1.0f, {0.0f, 1.0f, 0.0f}},
        // Only the far corner (1, 1) raised by 8 steps: both halves meet on the diagonal at the same
        // height, but the diagonal takes the (0,0), (1,0), (1,1) half and its normal.
        {"diagonal", [](int x, int z) { return x == 1 && z == 1 ? 8 : 0; }, 4.0f, 4.0f, 0.4f,
         Unit(0.0f, -8 * s)},
        {"lower-left half", [](int x, int z) { return x == 1 && z == 1 ? 8 : 0; }, 2.0f, 6.0f, 0.2f,
         Unit(-8 * s, 0.0f)},
        {"upper-right half", [](int x, int z) { return x == 1 && z == 1 ? 8 : 0; }, 6.0f, 2.0f, 0.2f,
         Unit(0.0f, -8 * s)},
        // 10 steps (1 m) per cell rising with x: x = -0.5 m lies in cell -1 at fx = 0.9375.
        {"negative x", [](int x, int) { return 10 * x; }, -0.5f, 0.0f, -0.0625f, Unit(-10 * s, 0.0f)},
        {"negative z", [](int, int z) { return 10 * z; }, 0.0f, -0.5f, -0.0625f, Unit(0.0f, -10 * s)},
        // On a grid vertex: that vertex's height, with the normal of the fx >= fz half.
        {"vertex", [](int x, int z) { return 7 * x + 3 * z * z; }, 8.0f, 16.0f, 0.1f * (7 + 12),
         Unit(-7 * s, 3 * s * (4 - 9))},
    };
    for (const Case& c : cases) {
        terrain->height = c.height;
        float h = -1.0f;
        KedoVector3 n(0.0f, 0.0f, 0.0f);
        EXPECT_TRUE(terrain->GetHeightAndNormal(c.x, c.z, h, n)) << c.what;
        EXPECT_NEAR(h, c.height_m, 1e-5f) << c.what;
        EXPECT_NEAR(n.x, c.normal.x, 1e-6f) << c.what;
        EXPECT_NEAR(n.y, c.normal.y, 1e-6f) << c.what;
        EXPECT_NEAR(n.z, c.normal.z, 1e-6f) << c.what;
    }
}

TEST_F(TerrainTest, HeightsFollowTheLoadedGrid) {
    // Cells of 2 m and steps of 0.5 m: one step per cell rising with x is a slope of 1/4.
    SetWorldGrid(1024, 2.0f, 0.5f);
    terrain->height = [](int x, int) { return x; };
    float h = 0.0f;
    KedoVector3 n;
    terrain->GetHeightAndNormal(3.0f, 0.5f, h, n);
    EXPECT_NEAR(h, 0.75f, 1e-6f);
    EXPECT_NEAR(n.x, Unit(-0.25f, 0.0f).x, 1e-6f);
}

TEST_F(TerrainTest, ExtentsRoundToWholeClusters) {
    struct Case {
        int minX, minZ, maxX, maxZ;
        int grid[4]; // min x, max x, min z, max z
    } cases[] = {
        {0, 0, 0, 0, {0, 0, 0, 0}},
        {0, 0, 5, 4, {0, 8, 0, 4}},       // maxima round up
        {-3, -4, 1, 12, {-4, 4, -4, 12}}, // minima round down
        {-512, -512, 508, 508, {-512, 508, -512, 508}},
    };
    for (const Case& c : cases) {
        terrain->SetExtents(c.minX, c.minZ, c.maxX, c.maxZ);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(terrain->GetGridExtents()[i], c.grid[i]) << c.maxX << " " << i;
            EXPECT_EQ(terrain->GetClusterExtents()[i], (c.grid[i] + 512) / 4) << c.maxX << " " << i;
            EXPECT_FLOAT_EQ(terrain->GetMeterExtents()[i], 8.0f * float(c.grid[i])) << c.maxX << " " << i;
        }
        const KedoVector3& p = terrain->GetPosition();
        EXPECT_FLOAT_EQ(p.x, 4.0f * float(c.grid[0] + c.grid[1]));
        EXPECT_FLOAT_EQ(p.y, 0.0f);
        EXPECT_FLOAT_EQ(p.z, 4.0f * float(c.grid[2] + c.grid[3]));
        const KedoVector4& d = terrain->GetDimensions();
        EXPECT_FLOAT_EQ(d.x, 4.0f * float(c.grid[1] - c.grid[0]));
        EXPECT_FLOAT_EQ(d.y, 32767.0f * 0.1f);
        EXPECT_FLOAT_EQ(d.z, 4.0f * float(c.grid[3] - c.grid[2]));
        EXPECT_FLOAT_EQ(d.w, 0.0f);
    }
}

TEST_F(TerrainTest, ConstructionGivesAnEmptyGroundAtTheOrigin) {
    EXPECT_EQ(terrain->GetNameCRC(), CalcStrCRC("test.ter", 0));
    EXPECT_STREQ(terrain->GetTypeName(), "<Unknown>");
    EXPECT_TRUE(terrain->IsTypeID(CalcLowerCRC("Terrain", 0)));
    EXPECT_TRUE(terrain->IsProcedural());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(terrain->GetGridExtents()[i], 0);
    EXPECT_EQ(terrain->GetDefaultHeight(), 0);
    EXPECT_EQ(terrain->GetDefaultColor().r, 255);
    EXPECT_EQ(terrain->GetDefaultColor().a, 255);
    EXPECT_EQ(terrain->GetWaterInfo(0).height, -3.4028235e38f);
    EXPECT_EQ(terrain->GetWaterInfo(1).height, 0.0f);
    // A body that never moves but that rays and queries consider.
    ASSERT_NE(terrain->GetTransform(), nullptr);
    EXPECT_EQ(terrain->GetTransform()->GetFlags() >> 28, 0x2u);
    EXPECT_EQ(terrain->GetTransform()->GetOwner(), terrain);
    auto* shape = terrain->GetCollision();
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->IsTypeID(CalcLowerCRC("TerrainCollision", 0)));
    EXPECT_EQ(shape->GetNameCRC(), CalcLowerCRC("terrain", 0));
    EXPECT_EQ(shape->GetNameCRC(), Terrain::rtti);
}

TEST_F(TerrainTest, TheBaseTerrainIsFlatHiddenAndDry) {
    auto* plain = new (true) Terrain(GameObjectDescriptor("plain.ter"));
    EXPECT_EQ(plain->GetTerY(100, -7), 0);
    EXPECT_EQ(plain->GetHidden(3, 3), 1);
    EXPECT_EQ(plain->GetWater(3, 3), 0);
    int low = -1, high = -1;
    plain->GetClusterHeight(0, 0, low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
    EXPECT_EQ(plain->GetColor(KedoVector3(1.0f, 2.0f, 3.0f)).r, 0);
    EXPECT_EQ(plain->GetColor(KedoVector3(1.0f, 2.0f, 3.0f)).a, 255);
    EXPECT_TRUE(plain->LoadMesh("anything"));
    plain->Release();
}

namespace {

class ZoneTest : public TerrainTest {
protected:
    void SetUp() override {
        TerrainTest::SetUp();
        noGo = new uint8_t[Terrain::kNoGoBytes]();
        go = new uint8_t[Terrain::kGoBytes]();
        terrain->AttachZones(noGo, go);
    }
    // Cell (x, z)'s array index in the 1024 x 1024 grids.
    static unsigned Index(int x, int z) {
        return unsigned((x + 512) & 1023) * 1024 + unsigned((z + 512) & 1023);
    }

    uint8_t* noGo = nullptr;
    uint8_t* go = nullptr;
};

} // namespace

TEST_F(ZoneTest, BitsLieWhereTheGridsPutThem) {
    // Four cells to a no-go byte, the first in the top two bits, layer 0 the lower bit of each
    // field; eight cells to a go byte, the first in the top bit.
    struct Case {
        int x, z, layer;
        uint8_t noGoBits;
    } cases[] = {
        {0, 0, 0, 0x40}, {0, 0, 1, 0x80}, {0, 1, 0, 0x10}, {0, 1, 1, 0x20},
        {0, 2, 0, 0x04}, {0, 3, 1, 0x02}, {0, 3, 2, 0x03}, {-512, -512, 2, 0xC0},
    };
    for (const Case& c : cases) {
        std::fill(noGo, noGo + Terrain::kNoGoBytes, 0);
        terrain->SetNoGoZones(c.x, c.z, c.layer, 1);
        EXPECT_EQ(noGo[Index(c.x, c.z) / 4], c.noGoBits) << c.x << " " << c.z << " " << c.layer;
        EXPECT_EQ(terrain->GetNoGoZones(c.x, c.z, 0), (c.noGoBits & 0x55) != 0);
        EXPECT_EQ(terrain->GetNoGoZones(c.x, c.z, 1), (c.noGoBits & 0xAA) != 0);
    }
    for (int z = 0; z < 9; ++z) {
        std::fill(go, go + Terrain::kGoBytes, 0);
        terrain->SetGoZones(3, z, 1);
        EXPECT_EQ(go[Index(3, z) / 8], 0x80 >> (Index(3, z) % 8)) << z;
        EXPECT_TRUE(terrain->GetGoZones(3, z));
        EXPECT_FALSE(terrain->GetGoZones(3, z + 1));
    }
    // Coordinates wrap at the fixed 1024-cell grid.
    EXPECT_TRUE(terrain->GetGoZones(3 + 1024, 8 - 2048));
}

TEST_F(ZoneTest, GoAndLayerOneClearEachOther) {
    // Layer 2 reads as false even with both bits set.
    terrain->SetNoGoZones(5, 6, 2, 1);
    EXPECT_TRUE(terrain->GetNoGoZones(5, 6, 0));
    EXPECT_TRUE(terrain->GetNoGoZones(5, 6, 1));
    EXPECT_FALSE(terrain->GetNoGoZones(5, 6, 2));
    // The go bit clears layer 1 and leaves layer 0.
    terrain->SetGoZones(5, 6, 1);
    EXPECT_TRUE(terrain->GetGoZones(5, 6));
    EXPECT_FALSE(terrain->GetNoGoZones(5, 6, 1));
    EXPECT_TRUE(terrain->GetNoGoZones(5, 6, 0));
    // Layer 0 leaves the go bit; layer 1 clears it.
    terrain->SetNoGoZones(5, 6, 0, 1);
    EXPECT_TRUE(terrain->GetGoZones(5, 6));
    terrain->SetNoGoZones(5, 6, 1, 1);
    EXPECT_FALSE(terrain->GetGoZones(5, 6));
    EXPECT_TRUE(terrain->GetNoGoZones(5, 6, 1));
    // Clearing either leaves the other alone.
    terrain->SetGoZones(7, 7, 1);
    terrain->SetNoGoZones(7, 7, 1, 0);
    EXPECT_TRUE(terrain->GetGoZones(7, 7));
    terrain->SetNoGoZones(8, 8, 1, 1);
    terrain->SetGoZones(8, 8, 0);
    EXPECT_TRUE(terrain->GetNoGoZones(8, 8, 1));
    // Layers above 2 change nothing.
    terrain->SetNoGoZones(9, 9, 3, 1);
    EXPECT_FALSE(terrain->GetNoGoZones(9, 9, 0));
    EXPECT_FALSE(terrain->GetNoGoZones(9, 9, 1));
}

TEST_F(ZoneTest, ReleasedZonesAnswerFalseAndTakeNoWrites) {
    terrain->SetNoGoZones(1, 1, 2, 1);
    terrain->SetGoZones(2, 2, 1);
    terrain->ReleaseZones(); // frees both grids
    EXPECT_FALSE(terrain->HasZones());
    EXPECT_FALSE(terrain->GetNoGoZones(1, 1, 0));
    EXPECT_FALSE(terrain->GetGoZones(2, 2));
    terrain->SetNoGoZones(1, 1, 1, 1);
    terrain->SetGoZones(2, 2, 1);
    EXPECT_FALSE(terrain->GetNoGoZones(1, 1, 1));
    EXPECT_FALSE(terrain->GetGoZones(2, 2));
    terrain->ReleaseZones(); // twice is harmless
}
