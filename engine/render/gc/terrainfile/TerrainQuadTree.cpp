// Reading the terrain's quad tree from its node records, and walking it.
#include "engine/render/gc/terrainfile/TerrainQuadTree.h"

#include <algorithm>
#include <new>

#include "engine/core/KedoAllocator.h"
#include "host/os/Endian.h"

namespace {

// Slot of each mask bit, in the order the records follow (0x1, 0x2, 0x4, 0x8).
constexpr uint32_t kBits[4] = {0x1, 0x2, 0x4, 0x8};
// The two middle bits swap places: with mask 0x6 the first child record (0x2) goes to slot 2 and
// the second (0x4) to slot 1.
constexpr int kSlotOfBit[4] = {0, 2, 1, 3};

// Offset and error are references to the caller's variables, so after a load the caller's offset
// stands just behind the last record read.
struct Reader {
    const uint8_t* bytes;
    std::size_t size;
    std::size_t& offset;
    std::string& error;

    // Compares with what is left instead of adding count to offset, which could overflow. If
    // offset already lies past size the subtraction wraps to a huge number, and the second test
    // catches that. On failure the offset does not move.
    bool Take(std::size_t count, const uint8_t*& at) {
        if (size - offset < count || offset > size) {
            error = "terrain quad tree runs past the end of the file at byte " + std::to_string(offset);
            return false;
        }
        at = bytes + offset;
        offset += count;
        return true;
    }
    bool Word(int32_t& value) {
        const uint8_t* at = nullptr;
        if (!Take(4, at)) return false;
        // Read as signed, so 0xFFFFFFFF becomes -1 and fails the range tests of the callers.
        value = int32_t(host::os::LoadBE32(at));
        return true;
    }
};

// The block comes from KedoMalloc, so a node must go back through FreeNode and not through delete.
_QTreeNode* NewNode() {
    void* block = KedoMalloc(sizeof(_QTreeNode));
    return block ? new (block) _QTreeNode() : nullptr;
}

// Frees one node and its index list but not its children; use QTerrain_RFree for a node that may
// have some.
void FreeNode(_QTreeNode* node) {
    if (!node) return;
    KedoFree(node->indices);
    node->~_QTreeNode();
    KedoFree(node);
}

bool InGrid(int32_t v, int32_t n) {
    return v >= 0 && v < n;
}

// Reads one record and, for an inner node, its children depth first. The null result has two
// meanings, told apart by ok: false means the read failed and error is set, true means a leaf was
// read but dropped.
_QTreeNode* Load(Reader& in, const TerrainGrid& grid, int depth, bool& ok) {
    ok = false;
    // Tested before anything is read, so a damaged file cannot drive the recursion deeper. The
    // root is at depth 0.
    if (depth >= kTerrainTreeMaxDepth) {
        in.error = "terrain quad tree is deeper than " + std::to_string(kTerrainTreeMaxDepth) + " levels";
        return nullptr;
    }
    int32_t x0, x1, z0, z1, cx, cz, mask;
    if (!in.Word(x0) || !in.Word(x1) || !in.Word(z0) || !in.Word(z1) || !in.Word(cx) || !in.Word(cz) ||
        !in.Word(mask))
        return nullptr;
    // The rectangle indexes the height grid; the reference point places the patch.
    if (!InGrid(x0, grid.n) || !InGrid(x1, grid.n) || !InGrid(z0, grid.n) || !InGrid(z1, grid.n) || x0 > x1 ||
        z0 > z1 || !InGrid(cx, grid.n) || !InGrid(cz, grid.n)) {
        in.error = "terrain node rectangle (" + std::to_string(x0) + ".." + std::to_string(x1) + ", " +
                   std::to_string(z0) + ".." + std::to_string(z1) + ") or reference point lies outside the " +
                   std::to_string(grid.n) + " x " + std::to_string(grid.n) + " grid";
        return nullptr;
    }
    _QTreeNode* node = NewNode();
    if (!node) {
        in.error = "out of memory for the terrain quad tree";
        return nullptr;
    }
    node->childMask = uint32_t(mask);
    node->x0 = x0;
    node->x1 = x1;
    node->z0 = z0;
    node->z1 = z1;

    // The start values are the int16_t limits, so the first sample replaces both; the rectangle
    // test has made sure there is at least one. Using int keeps hi - lo, up to 65535, from
    // overflowing.
    int lo = 32767, hi = -32768;
    for (int32_t z = z0; z <= z1; ++z) {
        const int16_t* row = grid.heights + std::size_t(z) * std::size_t(grid.n);
        for (int32_t x = x0; x <= x1; ++x) {
            lo = std::min<int>(lo, row[x]);
            hi = std::max<int>(hi, row[x]);
        }
    }
    const int mid = lo + (hi - lo) / 2;
    const float mpg = grid.metersPerGrid, hg = grid.heightGranularity;
    // Puts the middle of the grid at world 0. With n = 31 and 2 metres per grid step, columns
    // 0..15 start at -30 and have half.x = 15, so centre.x is -15, while a reference column of 7
    // lies at -16.
    const int32_t halfN = grid.n / 2;
    node->half =
        KedoVector3(mpg * float(x1 - x0) * 0.5f, hg * float(hi - lo) * 0.5f, mpg * float(z1 - z0) * 0.5f);
    node->centre = KedoVector3(mpg * float(x0 - halfN) + node->half.x, hg * float(mid),
                               mpg * float(z0 - halfN) + node->half.z);
    node->reference = KedoVector3(mpg * float(cx - halfN), hg * float(mid), mpg * float(cz - halfN));

    if (!node->IsLeaf()) {
        for (int i = 0; i < 4; ++i) {
            if (!(node->childMask & kBits[i])) continue;
            bool childOk = false;
            _QTreeNode* child = Load(in, grid, depth + 1, childOk);
            if (!childOk) {
                // The children read so far hang in this node, so the whole branch is freed. The
                // failure then passes up level by level, each parent freeing its own.
                QTerrain_RFree(node);
                return nullptr;
            }
            // May be null for a dropped leaf; code that walks the tree has to accept empty slots
            // in spite of the mask bit.
            node->children[kSlotOfBit[i]] = child;
        }
        ok = true;
        return node;
    }

    int32_t layerCount = 0;
    const uint8_t* layers = nullptr;
    // All 16 layer bytes are in the record whatever the count says, so they are always taken.
    if (!in.Word(layerCount) || !in.Take(16, layers)) {
        FreeNode(node);
        return nullptr;
    }
    if (layerCount < 0 || layerCount > 16) {
        in.error = "terrain leaf has " + std::to_string(layerCount) + " texture layers (at most 16)";
        FreeNode(node);
        return nullptr;
    }
    // Only the layers in use are checked; the bytes after them are copied along unchecked.
    for (int32_t i = 0; i < layerCount; ++i) {
        if (layers[i] >= 16) {
            in.error = "terrain leaf layer names tile " + std::to_string(layers[i]) + " (tiles are 0 to 15)";
            FreeNode(node);
            return nullptr;
        }
    }
    node->layerCount = uint32_t(layerCount);
    std::copy(layers, layers + 16, node->layers);
    if (grid.lodIndices) {
        int32_t count = 0;
        const uint8_t* indices = nullptr;
        if (!in.Word(count)) {
            FreeNode(node);
            return nullptr;
        }
        // The sign is tested first, so the cast is exact, and the limit holds before the count is
        // used for reading or allocating.
        if (count < 0 || uint32_t(count) > kTerrainMaxLeafIndices) {
            in.error = "terrain leaf has " + std::to_string(count) + " LOD indices (at most " +
                       std::to_string(kTerrainMaxLeafIndices) + ")";
            FreeNode(node);
            return nullptr;
        }
        if (!in.Take(std::size_t(count), indices)) {
            FreeNode(node);
            return nullptr;
        }
        node->indexCount = uint32_t(count);
        // With a count of 0 the pointer stays null.
        if (count > 0) {
            node->indices = static_cast<uint8_t*>(KedoMalloc(uint32_t(count)));
            if (!node->indices) {
                in.error = "out of memory for the terrain quad tree";
                FreeNode(node);
                return nullptr;
            }
            std::copy(indices, indices + count, node->indices);
        }
    }
    int32_t section = 0;
    // The value is not used; reading it moves the offset to the next record.
    if (!in.Word(section)) {
        FreeNode(node);
        return nullptr;
    }
    // Set ahead of the size test, so a dropped patch becomes an empty slot in its parent and not
    // an error.
    ok = true;
    // Only whole 16 x 16 patches are drawn; the record was read in full, so the file stays in step.
    if (x1 - x0 != 15 || z1 - z0 != 15) {
        FreeNode(node);
        return nullptr;
    }
    return node;
}

// Only leaves widen the box. Inner nodes are passed through, since their own rectangles may cover
// patches that were dropped.
void Extents(const _QTreeNode* node, KedoVector3& min, KedoVector3& max) {
    if (!node) return;
    if (node->IsLeaf()) {
        const KedoVector3 lo = node->centre - node->half, hi = node->centre + node->half;
        min = KedoVector3(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
        max = KedoVector3(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
        return;
    }
    for (const _QTreeNode* child : node->children) Extents(child, min, max);
}

void Count(const _QTreeNode* node, int depth, TerrainTreeStats& stats) {
    if (!node) return;
    ++stats.nodes;
    stats.depth = std::max(stats.depth, depth);
    if (node->IsLeaf()) {
        ++stats.leaves;
        return;
    }
    for (const _QTreeNode* child : node->children) Count(child, depth + 1, stats);
}

} // namespace

// The caller owns the returned tree and frees it with QTerrain_RFree. The grid must hold n x n
// heights. A root that is itself a dropped leaf gives a null node with ok true, so test ok and not
// the pointer for failure.
TerrainTreeResult Terrain_LoadQuadTree(const uint8_t* bytes, std::size_t size, std::size_t& offset,
                                       const TerrainGrid& grid, std::string& error) {
    TerrainTreeResult result;
    if (!grid.heights || grid.n <= 0) {
        error = "terrain quad tree has no height grid";
        return result;
    }
    Reader in{bytes, size, offset, error};
    result.node = Load(in, grid, 0, result.ok);
    return result;
}

// Children go first, because freeing the node destroys the array that points to them.
void QTerrain_RFree(_QTreeNode* node) {
    if (!node) return;
    if (!node->IsLeaf())
        for (_QTreeNode* child : node->children) QTerrain_RFree(child);
    FreeNode(node);
}

// Starts with an inverted box that the first leaf replaces. A tree without leaves leaves it so,
// with min above max.
void TerrainGetExtents(KedoVector3& min, KedoVector3& max, const _QTreeNode* root) {
    min = KedoVector3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    max = KedoVector3(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    Extents(root, min, max);
}

// The root counts as depth 0, so a root with leaves directly below it has depth 1. Dropped leaves
// are not counted.
TerrainTreeStats TerrainTreeCount(const _QTreeNode* root) {
    TerrainTreeStats stats;
    Count(root, 0, stats);
    return stats;
}
