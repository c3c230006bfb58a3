// The prop generator: the cluster map made from the foliage map, the ".prp" layers, deterministic
// placement, the wedge of bound cells in front of the camera and the collision proxies.
#include "game/environment/terrain/props/PropGenerator.h"

#include "engine/scene/collision/KedoCollision.h"
#include "game/environment/terrain/props/PropCollisionObject.h"
#include "game/environment/terrain/props/PropFixture_test.h"
#include "game/environment/terrain/props/PropModelGrass.h"
#include "game/environment/terrain/props/PropObjectMesh.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

using proptest::PropTest;

namespace {

constexpr int kCells = PropGenerator::kClusterMapWidth * PropGenerator::kClusterMapWidth;

// Three grass models of weights 1, 1, 2 in layer 0 (no textures: placed, never drawn).
const char kThreeGrasses[] =
    "Layer(0) { Grass() { Size(2); } Grass() { Frequency(1); } Grass() { Frequency(2); MaxDist(80); } }";

struct Placed {
    float x, z;
    bool operator==(const Placed& o) const { return x == o.x && z == o.z; }
};

std::vector<Placed> Fill(int cell, int layer) {
    KedoVisList<PropObject*> list;
    PropGenerator::AddObjectsFromClusterIndex(cell, layer, list);
    std::vector<Placed> out;
    for (auto it = KedoVisList<PropObject*>::Iterator(list); it; it++) {
        out.push_back({(*it)->GetPos().x, (*it)->GetPos().z});
        (*it)->Release();
    }
    return out;
}

} // namespace

TEST_F(PropTest, BarrenFoliageBindsNothing) {
    Start(kThreeGrasses);
    for (int cell = 0; cell < kCells; ++cell)
        ASSERT_EQ(PropGenerator::GetBinding(cell), PropGenerator::kBarren);
    PropGenerator::UpdateView(LookingNorth(0, 0));
    EXPECT_EQ(BoundClusters(), 0);
}

TEST_F(PropTest, TheClusterMapOrsTheNibblesOfItsCells) {
    // Even rows in the low nibble, odd rows in the high one; cells of other clusters do not count.
    SetFoliage(8 * 3 + 0, 8 * 5 + 0, 1);
    SetFoliage(8 * 3 + 7, 8 * 5 + 7, 4);
    SetFoliage(8 * 4, 8 * 5, 8);
    SetFoliage(0, 1, 2);
    Start("");
    struct Case {
        int cx, cz;
        unsigned char mask, binding;
    } cases[] = {{3, 5, 5, 0}, {4, 5, 8, 0}, {0, 0, 2, 0}, {2, 5, 0, 255}, {63, 63, 0, 255}};
    for (const Case& c : cases) {
        const int cell = c.cz * 64 + c.cx;
        EXPECT_EQ(PropGenerator::GetLayerMask(cell), c.mask) << c.cx << "," << c.cz;
        EXPECT_EQ(PropGenerator::GetBinding(cell), c.binding) << c.cx << "," << c.cz;
    }
}

TEST_F(PropTest, FillingALayerTwiceGivesTheSameProps) {
    SetClusterFoliage(32, 32, 1);
    Start(kThreeGrasses);
    const int cell = 32 * 64 + 32;
    const std::vector<Placed> first = Fill(cell, 0);
    ASSERT_FALSE(first.empty());
    PropGenerator::GetRand(); // the read position moves on between fills
    EXPECT_EQ(Fill(cell, 0), first);
    // Props stand in their cells' middle 90 %, inside the cluster cell at the origin's corner.
    for (const Placed& p : first) {
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LT(p.x, 128.0f);
        EXPECT_GE(p.z, 0.0f);
        EXPECT_LT(p.z, 128.0f);
    }
    // A layer the cell does not grow gives nothing.
    EXPECT_TRUE(Fill(cell, 1).empty());
}

TEST_F(PropTest, PlacementFollowsTheRandomTable) {
    SetFoliage(256, 256, 1); // one foliage cell, the first of cluster cell (32, 32)
    Start("Layer(0) { Grass() { } }");
    const int cell = 32 * 64 + 32;
    const std::vector<Placed> props = Fill(cell, 0);
    ASSERT_EQ(props.size(), 1u);
    // Seed cell + 0; draws r, a, b, c in turn: x from c, z from b.
    const float b = PropGenerator::RandValue(cell + 3), c = PropGenerator::RandValue(cell + 4);
    EXPECT_FLOAT_EQ(props[0].x, 16.0f * (0.5f - 0.45f + 0.9f * c));
    EXPECT_FLOAT_EQ(props[0].z, 16.0f * (0.5f - 0.45f + 0.9f * b));
}

TEST_F(PropTest, FrequenciesBecomeRunningShares) {
    Start("Layer(0) { Grass() { Frequency(1); } Grass() { Frequency(3); } }"
          "Layer(1) { Grass() { Frequency(0); } Grass() { Frequency(0); } }");
    const PropLayer& weighted = PropGenerator::GetLayer(0);
    ASSERT_EQ(weighted.mModelCount, 2);
    EXPECT_FLOAT_EQ(weighted.mModels[0]->mFrequency, 0.25f);
    EXPECT_FLOAT_EQ(weighted.mModels[1]->mFrequency, 1.0f);
    const PropLayer& zero = PropGenerator::GetLayer(1);
    ASSERT_EQ(zero.mModelCount, 2);
    EXPECT_EQ(zero.mModels[0]->mFrequency, 0.0f);
    EXPECT_EQ(zero.mModels[1]->mFrequency, 0.0f);
}

TEST(PropLayerTest, SpacingValuesSetSpacingAndAttempts) {
    // Whole values space the cells; values below 1 give attempts per cell; 0 leaves the attempts.
    struct Case {
        float value;
        int perCellBefore, spacing, perCell;
    } cases[] = {{0.25f, 1, 1, 4},
                 {2.7f, 1, 2, 1},
                 {0.0f, 7, 1, 7},
                 {3.0f, 7, 3, 7},
                 {0.5f, 7, 1, 2},
                 {-0.5f, 7, 1, 7},
                 // Beyond an int's range the spacing saturates (a NaN as the lowest int), and no
                 // more attempts per cell than the largest prop pool holds.
                 {1e10f, 7, INT_MAX, 7},
                 {-1e10f, 7, INT_MIN, 7},
                 {std::numeric_limits<float>::quiet_NaN(), 7, INT_MIN, 7},
                 {1e-30f, 7, 1, PropObjectMesh::kPoolSize},
                 {1.0f / 3000.0f, 7, 1, PropObjectMesh::kPoolSize},
                 {1.0f / 1024.0f, 7, 1, 1024}};
    for (const Case& c : cases) {
        PropLayer layer;
        layer.mPerCell = c.perCellBefore;
        layer.ApplySpacing(c.value);
        EXPECT_EQ(layer.mSpacing, c.spacing) << c.value;
        EXPECT_EQ(layer.mPerCell, c.perCell) << c.value;
    }
}

TEST(PropGeneratorTest, RandomReadPositionWrapsPastHighestInt) {
    PropGenerator::Seed() = INT_MAX;
    EXPECT_EQ(PropGenerator::GetRand(), PropGenerator::RandValue(0));
    EXPECT_EQ(PropGenerator::Seed(), INT_MIN);
    EXPECT_EQ(PropGenerator::GetRand(), PropGenerator::RandValue(1));
    PropGenerator::Seed() = 0;
}

TEST(PropGeneratorMapTest, ScanPointsFallInTruncatedCells) {
    struct Case {
        float x, z;
        int cell;
    } cases[] = {{0.0f, 0.0f, 32 * 64 + 32},      {-4096.5f, 0.0f, 32 * 64 + 0}, {-4096.0f, -4096.0f, 0},
                 {4095.9f, 4095.9f, 64 * 64 - 1}, {4096.0f, 0.0f, -1},           {0.0f, -4300.0f, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(PropGenerator::ClusterCellOf(c.x, c.z), c.cell) << c.x << "," << c.z;
}

TEST_F(PropTest, LayersOutsideZeroToThreeAreIgnored) {
    Start(
        "Layer(4) { Grass() { } } Layer(-1) { Grass() { } } Layer(2) { Grass() { } } Other(0) { Grass() { } }"
        "Layer(3) { Grass() { } } Layer(3) { Grass() { } Grass() { } }");
    const int counts[4] = {0, 0, 1, 2}; // a layer named twice keeps its last description
    for (int i = 0; i < 4; ++i) EXPECT_EQ(PropGenerator::GetLayer(i).mModelCount, counts[i]) << i;
}

TEST_F(PropTest, ALayerKeepsThirtyTwoModels) {
    std::string prp = "Layer(0) {";
    for (int i = 0; i < 40; ++i) prp += " Grass() { MaxDist(" + std::to_string(10 + i) + "); }";
    prp += " }";
    Start(prp);
    const PropLayer& layer = PropGenerator::GetLayer(0);
    EXPECT_EQ(layer.mModelCount, 32);
    EXPECT_FLOAT_EQ(layer.mMaxDist, 41.0f); // the models left out do not widen it
    EXPECT_FLOAT_EQ(layer.mModels[31]->mFrequency, 1.0f);
}

TEST_F(PropTest, TheFileIsNamedAfterTheTerrain) {
    Start("Layer(0) { Grass() { } }");
    EXPECT_STREQ(PropGenerator::GetFileName(), "valley.prp");
    EXPECT_EQ(PropGenerator::GetLayer(0).mModelCount, 1);
    // A base name that does not fit the 64-byte name with ".prp" is refused, not cut to another.
    PropGenerator::Setup(terrain, foliage.data(), ("d/" + std::string(60, 'v') + ".ter").c_str());
    EXPECT_STREQ(PropGenerator::GetFileName(), "");
    EXPECT_EQ(PropGenerator::GetLayer(0).mModelCount, 0);
    // Without its own file, the terrain object's recorded name is tried next.
    PropGenerator::Setup(terrain, foliage.data(), ("d/" + std::string(59, 'v') + ".ter").c_str());
    EXPECT_STREQ(PropGenerator::GetFileName(), "test.prp");
}

TEST_F(PropTest, TheWedgeInFrontOfTheCameraIsBound) {
    for (int cz = 0; cz < 64; ++cz)
        for (int cx = 0; cx < 64; ++cx) SetClusterFoliage(cx, cz, 1);
    Start(kThreeGrasses);
    EXPECT_EQ(PropGenerator::GetClusterCount(), 59);
    PropGenerator::UpdateView(LookingNorth(64.0f, 64.0f));
    EXPECT_GT(BoundClusters(), 20);
    // Every bound cluster's cell names it back, and the cell under the camera is bound.
    for (int i = 0; i < PropGenerator::GetClusterCount(); ++i) {
        const PropCluster* c = PropGenerator::GetCluster(i);
        if (c->GetCell() >= 0) {
            EXPECT_EQ(PropGenerator::GetBinding(c->GetCell()), c->GetId());
        }
        EXPECT_FALSE(c->IsInUse()); // cleared for the clusters drawn in the next frame
    }
    EXPECT_NE(PropGenerator::GetBinding(PropGenerator::ClusterCellOf(64, 64)), 0);
    EXPECT_NE(PropGenerator::GetBinding(PropGenerator::ClusterCellOf(64, 600)), 0);
    EXPECT_EQ(PropGenerator::GetBinding(PropGenerator::ClusterCellOf(64, -600)), 0); // behind
}

TEST_F(PropTest, AJumpOrASharpTurnUnbindsEverything) {
    // One column of growing cells, far fewer than the clusters, so that no cluster is taken from a
    // cell that the next wedge does not reach unless everything was unbound.
    for (int cz = 26; cz < 40; ++cz) SetClusterFoliage(32, cz, 1);
    Start(kThreeGrasses);
    // Turns about y from looking north: the view vector is front + up, so a quarter turn keeps a
    // dot product of 1 and only a turn past about 107 degrees falls below 0.7.
    auto turned = [](float degrees) {
        KedoMatrix m = LookingNorth(64, 64);
        const float c = std::cos(degrees * 0.017453292f), s = std::sin(degrees * 0.017453292f);
        m.right = KedoVector4(c, 0, -s, 0);
        m.front = KedoVector4(s, 0, c, 0);
        return m;
    };
    const int south = PropGenerator::ClusterCellOf(64, -100); // behind the first camera
    const int north = PropGenerator::ClusterCellOf(64, 500);  // ahead of it
    struct Case {
        const char* what;
        KedoMatrix next;
        int probe; // a cell the second wedge does not reach
        bool keeps;
    } cases[] = {{"a step of 150 m", LookingNorth(64, 214), south, true},
                 {"a jump of 201 m", LookingNorth(64, 265), south, false},
                 {"a turn of 100 degrees (dot 0.83)", turned(100.0f), north, true},
                 {"a turn of 110 degrees (dot 0.66)", turned(110.0f), north, false},
                 {"a turn about", turned(180.0f), north, false}};
    for (const Case& c : cases) {
        PropGenerator::Setup(terrain, foliage.data(), "valley.ter");
        PropGenerator::UpdateView(LookingNorth(64, 64));
        ASSERT_NE(PropGenerator::GetBinding(c.probe), 0) << c.what;
        PropGenerator::UpdateView(c.next);
        EXPECT_EQ(PropGenerator::GetBinding(c.probe) != 0, c.keeps) << c.what;
    }
}

TEST_F(PropTest, FoliageUpdateRereadsTheEditedFile) {
    SetClusterFoliage(32, 32, 1);
    // The disc keeps a file's size from its mounting: both texts are of one length.
    const std::string before = "Layer(0) { Grass() { } }";
    const std::string after = "Layer(0) { Grass() { } Grass() { } Grass() { } }";
    Start(before + std::string(after.size() - before.size(), ' '));
    PropGenerator::UpdateView(LookingNorth(64, 64));
    PropCluster* bound = PropGenerator::GetCluster(PropGenerator::GetBinding(32 * 64 + 32) - 1);
    ASSERT_NE(bound, nullptr);
    Put("valley.prp", after);
    ASSERT_NE(VarSys::FindVarItem("foliage.update"), nullptr);
    auto* scope = static_cast<VarSys::VarScope*>(VarSys::FindVarItem("foliage"));
    ASSERT_NE(scope, nullptr);
    ASSERT_NE(scope->GetHandler(), nullptr);
    scope->GetHandler()(CalcLowerCRC("foliage.update", 0));
    EXPECT_EQ(PropGenerator::GetLayer(0).mModelCount, 3);
    EXPECT_EQ(PropGenerator::GetBinding(32 * 64 + 32), 0); // bound again as it is drawn
    EXPECT_EQ(bound->GetCell(), -1);
    PropGenerator::UpdateView(LookingNorth(64, 64));
    EXPECT_NE(PropGenerator::GetBinding(32 * 64 + 32), 0);
}

TEST_F(PropTest, CollisionProxiesFollowTheNearestProps) {
    auto* shape = new (false) KedoSphereCollision(nullptr);
    const KedoMatrix eye = LookingNorth(64, 0);
    PropCluster* cluster = StartShapedCluster(shape, eye);
    ASSERT_NE(cluster, nullptr);
    cluster->RenderAtDepth(nullptr, 64.0f); // fills the layer (64 props) and sets them up
    ASSERT_EQ(cluster->GetPropCount(0), 64);
    PropGenerator::UpdateView(eye);
    EXPECT_EQ(PropGenerator::ActiveCollisionObjects(), PropGenerator::kCollisionObjects);
    // The 15 proxies sit on the 15 props nearest the camera.
    std::vector<float> all;
    for (auto it = KedoVisList<PropObject*>::Iterator(cluster->GetProps(0)); it; it++) {
        const KedoVector3& p = (*it)->GetPos();
        all.push_back((p.x - 64) * (p.x - 64) + p.z * p.z);
    }
    std::sort(all.begin(), all.end());
    for (int i = 0; i < PropGenerator::kCollisionObjects; ++i) {
        PropCollisionObject* proxy = PropGenerator::GetCollisionObject(i);
        const KedoVector3& p = proxy->GetPosition();
        EXPECT_LE((p.x - 64) * (p.x - 64) + p.z * p.z, all[14] + 0.01f) << i;
        EXPECT_EQ(proxy->GetCollision(), shape);
        EXPECT_TRUE(PhysicsManager::Get()->Contains(proxy));
    }
    // With the props gone, no proxy stays marked in use or in physics.
    cluster->DeleteObjects();
    PropGenerator::UpdateView(eye);
    EXPECT_EQ(PropGenerator::ActiveCollisionObjects(), 0);
    for (int i = 0; i < PropGenerator::kCollisionObjects; ++i)
        EXPECT_FALSE(PhysicsManager::Get()->Contains(PropGenerator::GetCollisionObject(i)));
}

TEST_F(PropTest, AGrassModelWithoutItsTexturesHasNoMaterial) {
    Start("Layer(0) { Grass() { Texture(\"nograss\", \"noalpha\"); Size(3); } }");
    const PropLayer& layer = PropGenerator::GetLayer(0);
    ASSERT_EQ(layer.mModelCount, 1); // kept, and still chosen by its frequency
    const auto* grass = static_cast<const PropModelGrass*>(layer.mModels[0]);
    EXPECT_EQ(grass->mMaterial, nullptr);
    EXPECT_FLOAT_EQ(grass->mSphere.radius, std::sqrt(3.0f) * 3.0f);
}
