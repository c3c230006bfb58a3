// The terrain's quad tree of 16 x 16-sample patches: its node records in the terrain file, the
// node values derived from the height grid, freeing, and the extents of the leaves.
//
// Node record (every word 32-bit big-endian):
//   x0, x1, z0, z1   first and last column, first and last row of the node's samples
//   cx, cz           the reference column and row
//   mask             child bits 0x1, 0x2, 0x4, 0x8; 0 makes a leaf
//   inner node:      the children present, each a node record, in bit order 0x1, 0x2, 0x4, 0x8
//   leaf:            layer count, 16 layer bytes (tile indices), with LOD index lists an index
//                    count and that many index bytes, then a section word
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/KedoVector.h"

struct _QTreeNode {
    KedoVector3 centre;
    KedoVector3 half;
    KedoVector3 reference;     // the reference grid point at the mid height
    uint32_t childMask = 0;    // as read: any other bits make an inner node without those children
    int32_t vertexBuffer = -1; // cached patch vertices, -1 for none
    // Inner node: children in the slot order of mask bits 0x1, 0x4, 0x2, 0x8 (null where the bit is
    // clear or the child was dropped).
    _QTreeNode* children[4] = {};
    // Leaf: texture layers (tile indices, first layer first) and grid rectangle.
    uint32_t layerCount = 0;
    uint8_t layers[16] = {};
    int32_t x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    // Leaf with LOD index lists: indices into the patch's 16 x 16 vertices.
    uint32_t indexCount = 0;
    uint8_t* indices = nullptr;

    bool IsLeaf() const { return childMask == 0; }
};

// What the node values are computed from.
struct TerrainGrid {
    int32_t n = 0;                    // samples per side
    const int16_t* heights = nullptr; // n x n, row (z) by row
    float metersPerGrid = 0.0f;
    float heightGranularity = 0.0f;
    bool lodIndices = false; // leaves carry index lists
};

// Reads a node and its subtree from bytes[offset...]; advances offset. A leaf that does not span
// exactly 16 x 16 samples is read in full and dropped (null). Fails, freeing what it read, with a
// message when the record runs past the bytes, a rectangle or reference point lies outside the
// grid, a layer count exceeds 16 or a layer names no tile, an index count exceeds what a patch
// can use, or the tree is deeper than kMaxDepth.
struct TerrainTreeResult {
    _QTreeNode* node = nullptr;
    bool ok = false;
};
constexpr int kTerrainTreeMaxDepth = 16;
// Most indices a leaf's list may hold: every triangle of a 16 x 16-vertex patch once.
constexpr uint32_t kTerrainMaxLeafIndices = 15 * 15 * 2 * 3;
TerrainTreeResult Terrain_LoadQuadTree(const uint8_t* bytes, std::size_t size, std::size_t& offset,
                                       const TerrainGrid& grid, std::string& error);

// Frees a subtree: children first, then the node.
void QTerrain_RFree(_QTreeNode* node);

// min and max over every leaf's box; min = (3.4028235e38, ...) and max its negation when there are
// no leaves.
void TerrainGetExtents(KedoVector3& min, KedoVector3& max, const _QTreeNode* root);

// Counts for summaries and tests.
struct TerrainTreeStats {
    int nodes = 0;
    int leaves = 0;
    int depth = 0;
};
TerrainTreeStats TerrainTreeCount(const _QTreeNode* root);
