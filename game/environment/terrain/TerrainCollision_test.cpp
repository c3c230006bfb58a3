#include "game/environment/terrain/TerrainCollision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/core/KedoStartup.h"
#include "game/environment/WorldGrid.h"
#include "game/environment/terrain/TerrainTestWorld_test.h"

using terraintest::FunctionTerrain;

namespace {

// A terrain that hands its heights over as a table, as the game terrain does: a square of 24 x 24
// vertices at array indices 500 to 523 (grid coordinates -12 to 11), the rest of the world reading
// its edges. Nothing is hidden.
class TableTerrain : public Terrain {
public:
    static constexpr int kLow = 500, kHigh = 523, kSide = kHigh - kLow + 1;

    TableTerrain() : Terrain(GameObjectDescriptor("table.ter")) {
        for (int i = 0; i < kSide; ++i) rows[i] = &heights[i * kSide];
        SetHeightTable({rows, kLow, kHigh});
    }
    int GetHidden(int, int) const override { return 0; }
    // Keeps the block heights of the heights as they are now, as the game terrain does once loaded.
    void KeepBlockHighs() {
        HeightTable table = GetHeightTable();
        table.KeepBlockHighs(blocks);
        SetHeightTable(table);
    }
    // The stored height of a vertex by the plain rule: wrapped round the world, then clamped onto
    // the square.
    int Plain(int x, int z) const {
        const int ix = std::clamp((x + WORLD_OFFSET) & (WORLD_SIZE - 1), kLow, kHigh);
        const int iz = std::clamp((z + WORLD_OFFSET) & (WORLD_SIZE - 1), kLow, kHigh);
        return heights[(iz - kLow) * kSide + (ix - kLow)];
    }

    int16_t heights[kSide * kSide] = {};
    int16_t* rows[kSide] = {};
    std::vector<int16_t> blocks;
};

// A number drawn evenly from [lo, hi) with 24 bits of the generator's next draw.
float Uniform(std::mt19937& random, float lo, float hi) {
    return lo + (hi - lo) * float(random() >> 8) / 16777216.0f;
}

class TerrainRayTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        ResetWorldGrid();
        terrain = new (true) FunctionTerrain;
        shape = static_cast<TerrainCollision*>(terrain->GetCollision());
    }
    void TearDown() override { terrain->Release(); }

    float Hit(const KedoVector3& p0, const KedoVector3& p1) {
        normal = KedoVector3(9.0f, 9.0f, 9.0f);
        return shape->RayHit(p0, p1, normal);
    }

    FunctionTerrain* terrain = nullptr;
    TerrainCollision* shape = nullptr;
    KedoVector3 normal;
};

} // namespace

TEST_F(TerrainRayTest, AVerticalRayTestsOneCellFromAbove) {
    EXPECT_FLOAT_EQ(Hit({4.0f, 10.0f, 4.0f}, {4.0f, -10.0f, 4.0f}), 0.5f);
    EXPECT_FLOAT_EQ(normal.x, 0.0f);
    EXPECT_FLOAT_EQ(normal.y, 1.0f);
    EXPECT_FLOAT_EQ(normal.z, 0.0f);
    // Stopping short of the ground: one cell read (four corner heights) and no hit.
    terrain->reads = 0;
    EXPECT_EQ(Hit({-20.0f, 10.0f, 30.0f}, {-20.0f, 5.0f, 30.0f}), 1.1f);
    EXPECT_EQ(terrain->reads, 4);
    EXPECT_FALSE(shape->RayTest({-20.0f, 10.0f, 30.0f}, {-20.0f, 5.0f, 30.0f}));
    EXPECT_TRUE(shape->RayTest({-20.0f, 10.0f, 30.0f}, {-20.0f, -5.0f, 30.0f}));
}

TEST_F(TerrainRayTest, StartsJustBelowAFaceStillHit) {
    // Flat ground at 0: the face's measure of a depth is its height in steps of 0.1 m, and the
    // tolerance a hundredth of the 8 m cell, 0.08 steps (8 mm). A start 5 mm below hits at a
    // parameter slightly below 0; one 10 mm below does not.
    EXPECT_NEAR(Hit({4.0f, -0.005f, 4.0f}, {4.0f, -20.005f, 4.0f}), -0.005f / 20.0f, 1e-7f);
    EXPECT_FLOAT_EQ(normal.y, 1.0f);
    EXPECT_EQ(Hit({4.0f, -0.01f, 4.0f}, {4.0f, -20.01f, 4.0f}), 1.1f);
}

TEST_F(TerrainRayTest, UpwardRaysAndTheSegmentsEndNeverHit) {
    EXPECT_EQ(Hit({4.0f, -10.0f, 4.0f}, {4.0f, 10.0f, 4.0f}), 1.1f);
    EXPECT_EQ(Hit({4.0f, -1.0f, 4.0f}, {60.0f, 3.0f, -9.0f}), 1.1f);
    // The limit is exclusive: ground exactly at the end is no hit.
    EXPECT_EQ(Hit({4.0f, 10.0f, 4.0f}, {4.0f, 0.0f, 4.0f}), 1.1f);
    EXPECT_LT(Hit({4.0f, 10.0f, 4.0f}, {4.0f, -0.001f, 4.0f}), 1.0f);
}

TEST_F(TerrainRayTest, TheWalkReachesTheHitCellInEveryDirection) {
    // Flat ground at 0, long shallow segments in every direction, x-major, z-major and diagonal:
    // a cell the walk skipped would leave the segment under the ground and report no hit.
    const float dirs[][2] = {{400, 280},  {-400, 280},  {400, -280}, {-400, -280}, {280, 400},  {-280, 400},
                             {280, -400}, {-280, -400}, {300, 300},  {-300, 300},  {300, -300}, {-300, -300},
                             {0, 400},    {400, 0},     {-3, 400},   {401, 1}};
    for (const auto& d : dirs) {
        const KedoVector3 p0(3.0f, 10.0f, -5.0f);
        const KedoVector3 p1(3.0f + d[0], -10.0f, -5.0f + d[1]);
        EXPECT_NEAR(Hit(p0, p1), 0.5f, 1e-5f) << d[0] << " " << d[1];
        EXPECT_NEAR(normal.y, 1.0f, 1e-6f);
    }
}

// A segment a hundred thousand kilometres long (a camera class's distance of 1e8 m) is walked only
// twice the world's side: its cell reads are bounded by the world, a hit within that reach is the
// one a short segment finds, and past it nothing is met.
TEST_F(TerrainRayTest, ALongSegmentIsWalkedNoFartherThanTwiceTheWorldsSide) {
    const float side = float(WORLD_SIZE) * METERS_PER_GRID, far = 1e8f;
    // Every cell step reads two vertices; crossings at most double the steps.
    const long most = 4 * long(2 * WORLD_SIZE + 4);
    struct Case {
        const char* what;
        KedoVector3 direction; // scaled to `far` metres across the ground
        float hitAt;           // metres across the ground; 0 for none
    };
    const Case cases[] = {
        {"level, along x", {1, 0, 0}, 0},
        {"level, diagonal", {-1, 0, 1}, 0},
        {"rising", {0.3f, 0.5f, -1}, 0},
        {"down to the ground 200 m on", {1, -0.05f, 0}, 200},
        {"down to the ground just within the reach",
         {0, -10.5f / (2.0f * side), -1},
         2.0f * side * 10.0f / 10.5f},
        {"down to the ground just beyond the reach", {0, -9.5f / (2.0f * side), -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float across = std::max(std::fabs(c.direction.x), std::fabs(c.direction.z));
        const KedoVector3 p0(4.0f, 10.0f, 4.0f);
        const KedoVector3 p1 = p0 + c.direction * (far / across);
        terrain->reads = 0;
        const float t = Hit(p0, p1);
        EXPECT_LE(terrain->reads, most);
        if (c.hitAt == 0.0f) {
            EXPECT_EQ(t, 1.1f);
        } else {
            ASSERT_LT(t, 1.0f);
            EXPECT_NEAR(t * far, c.hitAt, 0.01f * c.hitAt);
            EXPECT_FLOAT_EQ(normal.y, 1.0f);
        }
    }
}

TEST_F(TerrainRayTest, SlopesHitOnTheirFacesNormal) {
    // A ridge along z at x = 16 m, 8 m high: cell 1 rises at 45 degrees.
    terrain->height = [](int x, int) { return x == 2 ? 80 : 0; };
    const float t = Hit({4.0f, 4.0f, 4.0f}, {60.0f, 4.0f, 4.0f});
    EXPECT_NEAR(t, 8.0f / 56.0f, 1e-6f); // meets the rising face at x = 12 m, where it is 4 m high
    EXPECT_NEAR(normal.x, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(normal.y, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(normal.z, 0.0f, 1e-6f);
    // The falling face beyond is met from behind: a segment starting on the ridge passes.
    EXPECT_EQ(Hit({16.0f, 8.5f, 4.0f}, {60.0f, 4.0f, 4.0f}), 1.1f);
}

TEST_F(TerrainRayTest, TheWalkFindsTheFirstCellHitOnBumpyGround) {
    // Uneven ground: every corner its own height, so a cell tested with a neighbour's corners
    // gives another face. The walk's hit must be the earliest any single cell along the segment
    // reports, with that cell's normal.
    terrain->height = [](int x, int z) { return ((x * 7 + z * 13) % 11 + 11) % 11 * 9; };
    const float dirs[][2] = {{70, 23},  {-70, 23},  {70, -23}, {-70, -23}, {23, 70}, {-23, 70},
                             {23, -70}, {-23, -70}, {50, 50},  {-50, -50}, {0, 60},  {60, 0}};
    int hits = 0;
    for (const auto& d : dirs) {
        const KedoVector3 p0(3.3f, 14.0f, -5.7f);
        const KedoVector3 p1(3.3f + d[0], -4.0f, -5.7f + d[1]);
        const float t = Hit(p0, p1);
        const KedoVector3 walked = normal;
        // Every cell of the segment's box, in grid units, each with the whole segment as its limit.
        const KedoVector3 P = p0 * GRIDS_PER_METER, D = (p1 - p0) * GRIDS_PER_METER;
        float best = 1.1f;
        KedoVector3 bestNormal;
        const int x0 = int(std::floor(std::fmin(P.x, P.x + D.x))),
                  x1 = int(std::floor(std::fmax(P.x, P.x + D.x)));
        const int z0 = int(std::floor(std::fmin(P.z, P.z + D.z))),
                  z1 = int(std::floor(std::fmax(P.z, P.z + D.z)));
        for (int x = x0; x <= x1; ++x) {
            for (int z = z0; z <= z1; ++z) {
                float tc = 1.0f;
                KedoVector3 n;
                if (terrain->PointGridIntersection(x, z, P, D, &tc, &n) && tc < best) {
                    best = tc;
                    bestNormal = n;
                }
            }
        }
        EXPECT_FLOAT_EQ(t, best) << d[0] << " " << d[1];
        if (best < 1.0f) {
            ++hits;
            EXPECT_FLOAT_EQ(walked.x, bestNormal.x) << d[0] << " " << d[1];
            EXPECT_FLOAT_EQ(walked.y, bestNormal.y) << d[0] << " " << d[1];
            EXPECT_FLOAT_EQ(walked.z, bestNormal.z) << d[0] << " " << d[1];
        }
    }
    EXPECT_EQ(hits, int(std::size(dirs)));
}

TEST_F(TerrainRayTest, AHiddenHitEndsTheWalk) {
    // Two ridges, at x = 16 m and x = 48 m; the first one's rising cell is hidden.
    terrain->height = [](int x, int) { return x == 2 || x == 6 ? 80 : 0; };
    terrain->hidden = [](int x, int) { return x == 1 ? 1 : 0; };
    EXPECT_EQ(Hit({4.0f, 4.0f, 4.0f}, {60.0f, 4.0f, 4.0f}), 1.1f);
    EXPECT_FALSE(shape->RayTest({4.0f, 4.0f, 4.0f}, {60.0f, 4.0f, 4.0f}));
    // The same line past the first ridge meets the visible second one at x = 44 m.
    EXPECT_NEAR(Hit({24.0f, 4.0f, 4.0f}, {60.0f, 4.0f, 4.0f}), 20.0f / 36.0f, 1e-6f);
}

TEST_F(TerrainRayTest, TheBaseTerrainNeverHits) {
    auto* plain = new (true) Terrain(GameObjectDescriptor("plain.ter"));
    KedoVector3 n;
    EXPECT_EQ(plain->GetCollision()->RayHit({4.0f, 10.0f, 4.0f}, {4.0f, -10.0f, 4.0f}, n), 1.1f);
    EXPECT_FALSE(plain->GetCollision()->RayTest({4.0f, 10.0f, 4.0f}, {4.0f, -10.0f, 4.0f}));
    // The walk itself meets its ground; only the hidden cells make it no hit.
    float t = 1.0f;
    EXPECT_TRUE(plain->GetIntersection({4.0f, 10.0f, 4.0f}, {0.0f, -20.0f, 0.0f}, &t, nullptr));
    EXPECT_FLOAT_EQ(t, 0.5f);
    plain->Release();
}

TEST_F(TerrainRayTest, ACellTestTakesNullOutputs) {
    // Grid units: (0.5, 1, 0.5) straight down onto flat ground.
    EXPECT_TRUE(
        terrain->PointGridIntersection(0, 0, {0.5f, 1.0f, 0.5f}, {0.0f, -2.0f, 0.0f}, nullptr, nullptr));
    EXPECT_FALSE(
        terrain->PointGridIntersection(1, 0, {0.5f, 1.0f, 0.5f}, {0.0f, -2.0f, 0.0f}, nullptr, nullptr));
}

// The walk and the height query read a table's corners without a call per corner: a terrain that
// hands over its table answers to the bit as one that gives the same heights through GetTerY, over
// rays of every kind and points inside and outside the table.
TEST_F(TerrainRayTest, AHeightTableAnswersAsTheSameHeightsReadOneByOne) {
    auto* table = new (true) TableTerrain;
    std::mt19937 random(1216);
    for (int16_t& h : table->heights) h = int16_t(int(random() % 1200) - 300);
    terrain->height = [table](int x, int z) { return table->Plain(x, z); };
    auto uniform = [&random](float lo, float hi) { return Uniform(random, lo, hi); };
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };

    struct Segment {
        KedoVector3 p0, p1;
    };
    std::vector<Segment> segments;
    for (int i = 0; i < 400; ++i) {
        // Inside the table, across its edge, and far outside it, where the world wraps.
        const float reach = i % 4 == 3 ? 6000.0f : i % 4 == 2 ? 140.0f : 90.0f;
        const KedoVector3 p0(uniform(-reach, reach), uniform(-20, 90), uniform(-reach, reach));
        // A corner of a cell, exactly.
        const KedoVector3 corner(8.0f * std::round(p0.x / 8.0f), p0.y, 8.0f * std::round(p0.z / 8.0f));
        switch (i % 8) {
        case 0:
            segments.push_back({p0, p0 - KedoVector3(0, uniform(0, 120), 0)});
            break; // straight down
        case 1:
            segments.push_back({p0, p0});
            break; // no length
        case 2:
            segments.push_back({corner, corner - KedoVector3(0, 200, 0)});
            break; // down a corner
        case 3:    // along a cell edge
            segments.push_back({corner, corner + KedoVector3(0, uniform(-60, 0), uniform(-90, 90))});
            break;
        case 4: // a short, steep probe, as a foot or a hover casts
            segments.push_back({p0, p0 + KedoVector3(uniform(-1, 1), -uniform(2, 40), uniform(-1, 1))});
            break;
        case 5: // from a cell's edge across its neighbours
            segments.push_back(
                {KedoVector3(corner.x, p0.y, p0.z),
                 KedoVector3(corner.x + uniform(-30, 30), uniform(-40, 0), p0.z + uniform(-30, 30))});
            break;
        default:
            segments.push_back(
                {p0, KedoVector3(uniform(-reach, reach), uniform(-40, 40), uniform(-reach, reach))});
            break;
        }
    }
    // Without block heights every walk is made; with them, a walk clear above its cells is left out,
    // with the same answers.
    int hits = 0;
    for (size_t i = 0; i < 2 * segments.size(); ++i) {
        if (i == segments.size()) table->KeepBlockHighs();
        const Segment& s = segments[i % segments.size()];
        SCOPED_TRACE(testing::Message() << "segment " << i);
        KedoVector3 n(9, 9, 9);
        const float t = table->GetCollision()->RayHit(s.p0, s.p1, n);
        const float want = Hit(s.p0, s.p1);
        EXPECT_TRUE(same(t, want)) << t << " " << want;
        EXPECT_TRUE(same(n.x, normal.x) && same(n.y, normal.y) && same(n.z, normal.z));
        hits += want < 1.0f;

        float h = 0.0f, wantH = 0.0f;
        KedoVector3 up, wantUp;
        table->GetHeightAndNormal(s.p0.x, s.p0.z, h, up);
        terrain->GetHeightAndNormal(s.p0.x, s.p0.z, wantH, wantUp);
        EXPECT_TRUE(same(h, wantH)) << h << " " << wantH;
        EXPECT_TRUE(same(up.x, wantUp.x) && same(up.y, wantUp.y) && same(up.z, wantUp.z));
    }
    // The rays met the ground often enough, and missed it often enough, to mean something.
    EXPECT_GT(hits, int(segments.size()) / 2);
    EXPECT_LT(hits, int(segments.size()) * 19 / 10);
    table->Release();
}

// A cell's four corners read at once are the four vertices read one by one: inside the table, on its
// last row and column (whose successors are clamped), outside it, and where the world wraps.
TEST_F(TerrainRayTest, ACellsCornersAreItsFourVerticesReadOneByOne) {
    auto* table = new (true) TableTerrain;
    for (int i = 0; i < TableTerrain::kSide * TableTerrain::kSide; ++i)
        table->heights[i] = int16_t(i * 7 - 900);
    const Terrain::HeightTable::Reader reader = table->GetHeightTable().GetReader();
    const int first = TableTerrain::kLow - WORLD_OFFSET, last = TableTerrain::kHigh - WORLD_OFFSET;
    std::vector<int> coordinates;
    for (int c = first - 3; c <= last + 3; ++c) coordinates.push_back(c);
    for (int c : {-WORLD_OFFSET - 1, -WORLD_OFFSET, WORLD_SIZE - WORLD_OFFSET - 1, WORLD_SIZE + first,
                  3 * WORLD_SIZE + last})
        coordinates.push_back(c);
    for (int x : coordinates) {
        for (int z : coordinates) {
            int h00 = 0, h10 = 0, h01 = 0, h11 = 0;
            reader.Corners(x, z, h00, h10, h01, h11);
            EXPECT_EQ(h00, reader(x, z)) << x << " " << z;
            EXPECT_EQ(h10, reader(x + 1, z)) << x << " " << z;
            EXPECT_EQ(h01, reader(x, z + 1)) << x << " " << z;
            EXPECT_EQ(h11, reader(x + 1, z + 1)) << x << " " << z;
        }
    }
    table->Release();
}

// Over rolling ground, a shot's step skimming it, up or down, above or through it, is answered the
// same whether the walks clear above their cells are left out or not.
TEST_F(TerrainRayTest, AWalkClearAboveItsCellsIsLeftOutWithTheSameAnswer) {
    auto* table = new (true) TableTerrain;
    std::mt19937 random(1218);
    auto uniform = [&random](float lo, float hi) { return Uniform(random, lo, hi); };
    for (int z = 0; z < TableTerrain::kSide; ++z)
        for (int x = 0; x < TableTerrain::kSide; ++x)
            table->heights[z * TableTerrain::kSide + x] =
                int16_t(150.0f * std::sin(0.4f * float(x)) * std::cos(0.3f * float(z)) + uniform(-10, 10));
    struct Answer {
        float t;
        KedoVector3 n;
    };
    std::vector<KedoVector3> from, to;
    std::vector<Answer> plain;
    for (int i = 0; i < 600; ++i) {
        const KedoVector3 p(uniform(-100, 100), 0.0f, uniform(-100, 100));
        float ground = 0.0f;
        KedoVector3 up;
        table->GetHeightAndNormal(p.x, p.z, ground, up);
        from.push_back(KedoVector3(p.x, ground + uniform(-0.2f, 4.0f), p.z));
        to.push_back(from.back() + KedoVector3(uniform(-10, 10), uniform(-2, 2), uniform(-10, 10)));
        Answer a{0.0f, KedoVector3(9, 9, 9)};
        a.t = table->GetCollision()->RayHit(from.back(), to.back(), a.n);
        plain.push_back(a);
    }
    table->KeepBlockHighs();
    int hits = 0;
    for (size_t i = 0; i < from.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "segment " << i);
        KedoVector3 n(9, 9, 9);
        const float t = table->GetCollision()->RayHit(from[i], to[i], n);
        EXPECT_EQ(std::memcmp(&t, &plain[i].t, sizeof t), 0) << t << " " << plain[i].t;
        EXPECT_EQ(std::memcmp(&n, &plain[i].n, sizeof n), 0);
        hits += t < 1.0f;
    }
    EXPECT_GT(hits, 100);
    EXPECT_LT(hits, 500);
    table->Release();
}

// A block height is a bound on every vertex a square of cells reads, inside the table, on and past
// its edges; a square that wraps round the world or spreads over more than two blocks a side is not
// answered, nor is any square of a table that keeps no block heights.
TEST_F(TerrainRayTest, BlockHeightsBoundEveryVertexTheyCover) {
    auto* table = new (true) TableTerrain;
    std::mt19937 random(1217);
    for (int16_t& h : table->heights) h = int16_t(int(random() % 4000) - 2000);
    int highest = 0;
    EXPECT_FALSE(table->GetHeightTable().GetReader().Highest(0, 0, 1, 1, highest));
    table->KeepBlockHighs();
    const Terrain::HeightTable::Reader reader = table->GetHeightTable().GetReader();
    const int first = TableTerrain::kLow - WORLD_OFFSET, last = TableTerrain::kHigh - WORLD_OFFSET;
    int answered = 0;
    for (int x0 = first - 6; x0 <= last + 6; ++x0) {
        for (int z0 = first - 6; z0 <= last + 6; z0 += 3) {
            for (int w = 0; w <= 9; w += 3) {
                const int x1 = x0 + w, z1 = z0 + (w + 1) % 7;
                if (!reader.Highest(x0, z0, x1, z1, highest)) continue;
                ++answered;
                int top = INT16_MIN;
                for (int z = z0; z <= z1; ++z)
                    for (int x = x0; x <= x1; ++x) top = std::max(top, reader(x, z));
                EXPECT_GE(highest, top) << x0 << " " << z0 << " " << x1 << " " << z1;
            }
        }
    }
    EXPECT_GT(answered, 500);
    // Across the world's wrap, and over three blocks.
    EXPECT_FALSE(reader.Highest(-WORLD_OFFSET - 1, first, -WORLD_OFFSET + 1, first, highest));
    EXPECT_FALSE(
        reader.Highest(WORLD_SIZE - WORLD_OFFSET - 1, first, WORLD_SIZE - WORLD_OFFSET, first, highest));
    EXPECT_FALSE(reader.Highest(first, first, first + 2 * Terrain::HeightTable::kBlock, first, highest));
    table->Release();
}
