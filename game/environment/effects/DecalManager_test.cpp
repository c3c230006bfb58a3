// Scorch marks: placing a mark on the grid (radius cap, opacity, life, away from the ground),
// ageing by the batch's size, the fade of the last seconds, and drawing hundreds of marks in
// batches whose indices stay within reach.
#include "game/environment/effects/DecalManager.h"

#include "engine/core/KedoRand.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "game/environment/WorldGrid.h"
#include "game/environment/effects/Decal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Height steps of the ground: flat at 0 unless a test raises it.
int gGroundSteps = 0;
// The same height at every vertex, so a mark's acceptance depends only on its point's height and
// radius.
bool Ground(int, int, int& steps) {
    steps = gGroundSteps;
    return true;
}

// Keeps the vertex count, the largest index and the index count of every draw.
class CountingCamera : public KedoCamera {
public:
    CountingCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f) {}
    void Lock(KedoRenderDescriptor& d, bool) override {
        // The position writer below captures nothing and reaches this camera through the static
        // pointer.
        sActive = this;
        written = 0;
        d.vertexRecord.Clear();
        d.vertexRecord.writers.position3 = [](KedoRenderVertexRecord&, float, float, float) {
            ++sActive->written;
        };
        // Sized from the descriptor's index count and zeroed, so an index the batch failed to
        // write would read as 0. Render looks at this buffer afterwards.
        indices.assign(size_t(d.indexCount), 0);
        d.indices = indices.empty() ? nullptr : indices.data();
    }
    void Unlock(KedoRenderDescriptor&) override {}
    void Render(const KedoRenderDescriptor& d) override {
        int top = 0;
        for (uint16_t i : indices) top = std::max(top, int(i));
        draws.push_back({d.vertexCount, written, d.indexCount, top});
    }
    struct Draw {
        int vertices, written, indices, topIndex;
    };
    std::vector<Draw> draws;
    std::vector<uint16_t> indices;
    int written = 0;
    static inline CountingCamera* sActive = nullptr;
};

class DecalManagerTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        // The expected sizes below rest on cells of 8 m.
        SetWorldGrid(1024, 8.0f, 0.1f);
        gGroundSteps = 0;
        Decal::sTerrainHeight = Ground;
        DecalManager::Create();
    }
    void TearDown() override {
        // Destroys the marks so that neither list nor counters reach the next test.
        DecalManager::Destroy();
        Decal::sTerrainHeight = nullptr;
    }
    static int Count() { return DecalManager::GetList()->GetCount(); }
    static const Decal& Newest() { return *DecalManager::GetList()->GetFirst()->GetValue(); }
};

TEST_F(DecalManagerTest, AMarkIsASnappedPatchOfTheGridWithItsOpacityAndLife) {
    const struct {
        float radius;
        int side;
        float life, alphaMin, alphaMax;
    } cases[] = {
        // Capped at two and a half cells: 20 m on the default grid.
        {100.0f, 7, 43.0f, 0.6f, 1.0f},
        {20.0f, 7, 43.0f, 0.6f, 1.0f},
        {3.0f, 2, 9.0f, 0.36f, 0.6f},
        {5.0f, 4, 13.0f, 0.6f, 1.0f},
    };
    // At x = 4 a radius of 3 spans 1 to 7, one cell, so 2 vertices, and lives 3 + 6 = 9 s. A
    // radius of 5 spans -1 to 9 and touches three cells, so 4 vertices. Below 5 m the opacity is
    // scaled by 0.6, which gives 0.36 to 0.6.
    for (const auto& c : cases) {
        DecalManager::AddScorchMark({4.0f, 0.0f, 4.0f}, c.radius);
        const Decal& d = Newest();
        EXPECT_EQ(d.width, c.side) << c.radius;
        EXPECT_EQ(d.height, c.side) << c.radius;
        EXPECT_FLOAT_EQ(d.life, c.life) << c.radius;
        EXPECT_GE(d.alpha, c.alphaMin);
        EXPECT_LE(d.alpha, c.alphaMax);
        // Corners on grid vertices; the scorch texture spans the square of the radius.
        const float r = std::min(c.radius, 20.0f);
        EXPECT_FLOAT_EQ(d.cornerX, 8.0f * std::floor((4.0f - r) / 8.0f));
        // Cells from the corner to the edge of the radius, times the texture step per cell. The
        // corner itself usually lies outside the texture's range.
        const float u0 = d.scorchOriginU + (4.0f - r - d.cornerX) / 8.0f * d.scorchStepU;
        const float u1 = d.scorchOriginU + (4.0f + r - d.cornerX) / 8.0f * d.scorchStepU;
        EXPECT_NEAR(u0, 0.0f, 1e-5f);
        EXPECT_NEAR(u1, 1.0f, 1e-5f);
        // Ground at 0 plus the half metre of lift.
        EXPECT_FLOAT_EQ(d.heights[0], 0.5f);
    }
}

TEST_F(DecalManagerTest, MarksAwayFromTheGroundOrWithoutATerrainAreDropped) {
    gGroundSteps = 0;
    DecalManager::AddScorchMark({4.0f, 30.0f, 4.0f}, 10.0f);
    EXPECT_EQ(Count(), 0);
    // The distance is taken to the lifted vertices: 10 - 0.5 = 9.5 is under the radius of 10, so
    // the mark stays. At 30 m the distance is 29.5 and it is dropped.
    DecalManager::AddScorchMark({4.0f, 10.0f, 4.0f}, 10.0f);
    EXPECT_EQ(Count(), 1);
    Decal::sTerrainHeight = nullptr;
    DecalManager::AddScorchMark({4.0f, 0.0f, 4.0f}, 10.0f);
    EXPECT_EQ(Count(), 1);
    // The refused marks must not have touched the counter.
    EXPECT_EQ(DecalManager::GetVertexCount(), Newest().BatchCount());
}

TEST_F(DecalManagerTest, MarksAgeOnlyOnceTheBatchHoldsTwentyAndFasterPastTwoHundred) {
    for (int i = 0; i < 3; ++i) DecalManager::AddScorchMark({4.0f, 0.0f, 4.0f}, 1.0f);
    EXPECT_EQ(DecalManager::GetVertexCount(), 18);
    DecalManager::Update(100.0f);
    EXPECT_EQ(Count(), 3);
    // Life starts at 3 s plus the diameter of 2 m. The 100 s step did nothing, as a count of 18 is
    // below 20.
    EXPECT_FLOAT_EQ(Newest().life, 5.0f);
    DecalManager::AddScorchMark({4.0f, 0.0f, 4.0f}, 1.0f);
    EXPECT_EQ(DecalManager::GetVertexCount(), 24);
    DecalManager::Update(1.0f);
    EXPECT_FLOAT_EQ(Newest().life, 4.0f);
    // Each mark has 4 s left, so all four expire in this one pass. The limit is checked only at
    // the start of Update, so the count falling to 18 after the first removal does not spare the
    // others.
    DecalManager::Update(4.5f);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(DecalManager::GetVertexCount(), 0);
    EXPECT_EQ(DecalManager::GetIndexCount(), 0);
    // Two large marks count 300: every step counts three times.
    DecalManager::AddScorchMark({4.0f, 0.0f, 4.0f}, 20.0f);
    DecalManager::AddScorchMark({4.0f, 0.0f, 4.0f}, 20.0f);
    // Each mark has 6 by 6 cells and counts 216, together 432, so a 1 s step takes 3 s off the
    // life of 43.
    EXPECT_EQ(DecalManager::GetVertexCount(), 2 * 6 * 36);
    DecalManager::Update(1.0f);
    EXPECT_FLOAT_EQ(Newest().life, 40.0f);
}

TEST_F(DecalManagerTest, TheLastFiveSecondsFadeLinearly) {
    // Setup is not run; DrawAlpha needs only life and alpha. At exactly 5 s the fade factor is 1,
    // so the fade starts without a jump.
    Decal d;
    d.alpha = 0.8f;
    const struct {
        float life, alpha;
    } cases[] = {{9.0f, 0.8f}, {5.01f, 0.8f}, {5.0f, 0.8f}, {2.5f, 0.4f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        d.life = c.life;
        EXPECT_NEAR(d.DrawAlpha(), c.alpha, 1e-5f) << c.life;
    }
}

TEST_F(DecalManagerTest, HundredsOfMarksDrawWithIndicesWithinReach) {
    CountingCamera camera;
    // An empty list returns before any batch is opened, so the camera sees no draw at all.
    DecalManager::Render(&camera);
    EXPECT_TRUE(camera.draws.empty());
    for (int i = 0; i < 1000; ++i) DecalManager::AddScorchMark({4.0f + float(i), 0.0f, 4.0f}, 20.0f);
    DecalManager::Render(&camera);
    // 1000 marks of 49 vertices make 49000, more than one batch can index: 668 marks go into the
    // first and 332 into the second.
    ASSERT_GE(camera.draws.size(), 2u);
    int vertices = 0, indices = 0;
    for (const auto& d : camera.draws) {
        EXPECT_EQ(d.written, d.vertices);
        // Indices start again from zero in each batch and must stay inside its own vertices; the
        // next check keeps their top bit clear.
        EXPECT_LT(d.topIndex, d.vertices);
        EXPECT_LT(d.topIndex, 0x8000);
        vertices += d.vertices;
        indices += d.indices;
    }
    EXPECT_EQ(vertices, 1000 * 49);
    // Every mark adds 216 indices, 216000 in all, so the split neither loses nor repeats a mark.
    EXPECT_EQ(indices, DecalManager::GetIndexCount());
}

} // namespace
