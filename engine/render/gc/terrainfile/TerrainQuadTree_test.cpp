/*
 * Exercises the quad-tree loader, the extents and the counting on small records assembled in
 * memory. A test appends node and leaf records to a TerrainFile in the order the loader expects
 * them, parents before children, then calls Read, which parses from offset 0 and keeps the root,
 * end offset and message in the fixture. Heights must be set before Read, because the node boxes
 * are computed from the grid while loading.
 */
#include "engine/render/gc/terrainfile/TerrainQuadTree.h"

#include <gtest/gtest.h>

#include "engine/core/KedoStartup.h"
#include "engine/render/gc/terrainfile/TerrainFileBuilder_test.h"

namespace {

using terraintest::TerrainFile;

class QuadTreeTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        // 31 samples hold two 16-sample leaves per side, 0 to 15 and 15 to 30, sharing row or
        // column 15. That column is also the world origin: column 0 lies at 2 * (0 - 15) = -30.
        mGrid.n = 31;
        mGrid.metersPerGrid = 2.0f;
        mGrid.heightGranularity = 0.5f;
        mHeights.assign(31 * 31, 0);
        // The grid borrows the vector's storage, so tests change heights in place and must not
        // resize it.
        mGrid.heights = mHeights.data();
    }
    void TearDown() override { QTerrain_RFree(mRoot); }

    // Overwrites mRoot without freeing it, so a test that reads more than once has to free the
    // earlier tree first.
    bool Read(const TerrainFile& f) {
        std::size_t offset = 0;
        mError.clear();
        const TerrainTreeResult r = Terrain_LoadQuadTree(f.tree.data(), f.tree.size(), offset, mGrid, mError);
        mRoot = r.node;
        mOffset = offset;
        return r.ok;
    }

    TerrainGrid mGrid;
    std::vector<int16_t> mHeights;
    _QTreeNode* mRoot = nullptr;
    std::size_t mOffset = 0;
    std::string mError;
};

TEST_F(QuadTreeTest, NodeValuesFollowTheGridAndHeights) {
    // Heights from -4 to 7 inside the leaf's rectangle; mid = -4 + 11 / 2 = 1.
    for (int z = 15; z <= 30; ++z)
        for (int x = 0; x <= 15; ++x) mHeights[std::size_t(z) * 31 + x] = int16_t(-4 + (x + z) % 12);
    mHeights[0] = 1000; // outside the rectangle: not counted
    TerrainFile f;
    f.Leaf(0, 15, {3, 1});
    ASSERT_TRUE(Read(f)) << mError;
    // A dropped leaf also loads successfully but with a null node, so success alone does not allow
    // the dereferences below.
    ASSERT_NE(mRoot, nullptr);
    EXPECT_EQ(mOffset, f.tree.size());
    // half = (2 * 15 * 0.5, 0.5 * 11 * 0.5, 2 * 15 * 0.5)
    EXPECT_FLOAT_EQ(mRoot->half.x, 15.0f);
    EXPECT_FLOAT_EQ(mRoot->half.y, 2.75f);
    EXPECT_FLOAT_EQ(mRoot->half.z, 15.0f);
    // centre = (2 * (0 - 15) + 15, 0.5 * 1, 2 * (15 - 15) + 15)
    EXPECT_FLOAT_EQ(mRoot->centre.x, -15.0f);
    EXPECT_FLOAT_EQ(mRoot->centre.y, 0.5f);
    EXPECT_FLOAT_EQ(mRoot->centre.z, 15.0f);
    // reference (7, 22): (2 * (7 - 15), 0.5, 2 * (22 - 15))
    EXPECT_FLOAT_EQ(mRoot->reference.x, -16.0f);
    EXPECT_FLOAT_EQ(mRoot->reference.y, 0.5f);
    EXPECT_FLOAT_EQ(mRoot->reference.z, 14.0f);
    EXPECT_EQ(mRoot->layerCount, 2u);
    EXPECT_EQ(mRoot->layers[0], 3);
    EXPECT_EQ(mRoot->layers[1], 1);
    EXPECT_EQ(mRoot->vertexBuffer, -1);
    EXPECT_EQ(mRoot->x0, 0);
    EXPECT_EQ(mRoot->z1, 30);
}

TEST_F(QuadTreeTest, FlatNodeHasNoHeight) {
    TerrainFile f;
    f.Leaf(15, 15);
    ASSERT_TRUE(Read(f));
    EXPECT_FLOAT_EQ(mRoot->half.y, 0.0f);
    EXPECT_FLOAT_EQ(mRoot->centre.y, 0.0f);
}

// Each leaf's layer number equals its mask bit, so the slots must read 1, 4, 2, 8 although the
// file stores 1, 2, 4, 8.
TEST_F(QuadTreeTest, ChildrenFillSlotsInTheOrderOfBits1_4_2_8) {
    TerrainFile f;
    f.Node(0, 30, 0, 30, 0xF);
    f.Leaf(0, 0, {1});   // bit 0x1
    f.Leaf(15, 0, {2});  // bit 0x2
    f.Leaf(0, 15, {4});  // bit 0x4
    f.Leaf(15, 15, {8}); // bit 0x8
    ASSERT_TRUE(Read(f)) << mError;
    EXPECT_EQ(mRoot->children[0]->layers[0], 1);
    EXPECT_EQ(mRoot->children[1]->layers[0], 4);
    EXPECT_EQ(mRoot->children[2]->layers[0], 2);
    EXPECT_EQ(mRoot->children[3]->layers[0], 8);
}

TEST_F(QuadTreeTest, MalformedLeafIsDroppedAndTheRestStaysInStep) {
    TerrainFile f;
    f.Node(0, 30, 0, 30, 0x1 | 0x2 | 0x8);
    f.Leaf(0, 0, {1}, 17, 16); // 17 x 16 samples
    f.Leaf(15, 0, {2});
    f.Leaf(15, 15, {8}, 16, 15); // 16 x 15 samples
    ASSERT_TRUE(Read(f)) << mError;
    EXPECT_EQ(mOffset, f.tree.size());
    EXPECT_EQ(mRoot->children[0], nullptr);
    ASSERT_NE(mRoot->children[2], nullptr);
    EXPECT_EQ(mRoot->children[2]->layers[0], 2);
    // Slot 1 belongs to bit 0x4, which the mask leaves clear; slots 0 and 3 are null because their
    // leaves were dropped.
    EXPECT_EQ(mRoot->children[1], nullptr);
    EXPECT_EQ(mRoot->children[3], nullptr);
    EXPECT_EQ(TerrainTreeCount(mRoot).leaves, 1);
}

TEST_F(QuadTreeTest, ExtentsAreTheUnionOfTheLeaves) {
    // Column 20, row 20 lies only in the second leaf, so the first stays flat and supplies the
    // minimum height 0.
    mHeights[std::size_t(20) * 31 + 20] = 8;
    TerrainFile f;
    f.Node(0, 30, 0, 30, 0x1 | 0x8);
    f.Leaf(0, 0);
    f.Leaf(15, 15);
    ASSERT_TRUE(Read(f));
    KedoVector3 min, max;
    TerrainGetExtents(min, max, mRoot);
    EXPECT_FLOAT_EQ(min.x, -30.0f);
    EXPECT_FLOAT_EQ(min.z, -30.0f);
    EXPECT_FLOAT_EQ(max.x, 30.0f);
    EXPECT_FLOAT_EQ(max.z, 30.0f);
    EXPECT_FLOAT_EQ(min.y, 0.0f);
    // The second leaf: heights 0 to 8, mid 4: centre 2, half 2.
    EXPECT_FLOAT_EQ(max.y, 4.0f);
}

TEST_F(QuadTreeTest, ExtentsWithoutLeavesAreInverted) {
    KedoVector3 min, max;
    TerrainGetExtents(min, max, nullptr);
    EXPECT_FLOAT_EQ(min.x, 3.4028235e38f);
    EXPECT_FLOAT_EQ(max.y, -3.4028235e38f);
}

TEST_F(QuadTreeTest, DepthIsBounded) {
    // With 15 inner nodes the leaf sits at depth 15, the root counting as 0, and loads; one more
    // level is refused.
    for (int depth : {kTerrainTreeMaxDepth - 1, kTerrainTreeMaxDepth}) {
        SCOPED_TRACE(depth);
        TerrainFile f;
        for (int i = 0; i < depth; ++i) f.Node(0, 15, 0, 15, 0x1);
        f.Leaf(0, 0);
        QTerrain_RFree(mRoot);
        mRoot = nullptr;
        EXPECT_EQ(Read(f), depth < kTerrainTreeMaxDepth) << mError;
        if (depth < kTerrainTreeMaxDepth) {
            EXPECT_EQ(TerrainTreeCount(mRoot).depth, depth);
        }
    }
}

TEST_F(QuadTreeTest, MaskBitsBeyondTheFourMakeAChildlessInnerNode) {
    TerrainFile f;
    // Bit 0x10 brings no record, so the next one is read as the child of 0x2 and lands in slot 2.
    f.Node(0, 30, 0, 30, 0x10 | 0x2);
    f.Leaf(15, 0, {5});
    ASSERT_TRUE(Read(f)) << mError;
    EXPECT_EQ(mOffset, f.tree.size());
    EXPECT_FALSE(mRoot->IsLeaf());
    ASSERT_NE(mRoot->children[2], nullptr);
    EXPECT_EQ(mRoot->children[2]->layers[0], 5);
    EXPECT_EQ(TerrainTreeCount(mRoot).leaves, 1);
}

} // namespace
