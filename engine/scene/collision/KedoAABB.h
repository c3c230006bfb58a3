// The polygon soup of every collision mesh: vertices and polygons plus a tree of axis-aligned boxes,
// two children per node, one polygon per leaf, the boxes quantised to signed bytes against one scale
// per axis. Trees arrive as "ABT1" blocks (the reader is in KedoAABB.cpp); the builder that makes
// them from a polygon list is in KedoAABBBuild.cpp.
//
// Invariants of a filled tree: every inner child has a higher node number than its parent and one
// parent only, so the nodes form a tree; it has at most kMaxLevels levels of nodes, so a walk's
// pending nodes never exceed its fixed stack; each leaf's vertex indices lie in the index array,
// after the polygon's id, and name vertices of the array. A soup without a tree holds the vertex
// indices of one polygon and no id.
#pragma once

#include <cstdint>

#include "engine/scene/collision/KedoPolySoup.h"

class KedoAllocator;
class KedoAABB;

// Engine start-up points it at the generic allocator; the game points it at its paging allocator
// while it runs and back at the end.
extern KedoAllocator* clsnAlloc;

namespace InternalAABB {

// Engine start-up step: points clsnAlloc at the generic allocator.
void Startup();

} // namespace InternalAABB

// One node: its box in cells of the soup's scale, and two children. A child word with bit 0 set is a
// leaf: bits 1 to 7 hold the polygon's vertex count, bits 8 to 31 the position of its first vertex
// index in the index array. A word with bit 0 clear is twice the child's node number.
struct KedoAABBTree {
    using TreeNode = uint32_t;

    static constexpr int kMaxLeafIndices = 127;
    // Leaf positions have 24 bits.
    static constexpr int kMaxLeafOffset = (1 << 24) - 1;

    int8_t cellMin[3];
    int8_t cellMax[3];
    TreeNode child[2]; // 0 "back", 1 "front"

    static bool IsLeafNode(TreeNode word) { return (word & 1u) != 0; }
    static int GetIndexCount(TreeNode word) { return int((word >> 1) & 0x7Fu); }
    // Position of the leaf's first vertex index.
    static int GetFaceIndices(TreeNode word) { return int(word >> 8); }
    static int GetNodeIndex(TreeNode word) { return int(word >> 1); }
    static TreeNode LeafWord(int offset, int count) {
        return (uint32_t(offset) << 8) | (uint32_t(count) << 1) | 1u;
    }
    static TreeNode NodeWord(int index) { return uint32_t(index) << 1; }

    // The node's box in the soup's space: cells from min to max inclusive.
    void GetBox(const KedoVector3& scale, KedoVector3& min, KedoVector3& max) const;
    // Whether the box meets the node's (touching counts).
    bool Overlaps(const KedoVector3& scale, const KedoVector3& min, const KedoVector3& max) const;
    // Whether the segment may cross the node's box: clipped against the side planes (x and z), then
    // tested against the height range.
    bool RayIntersect(const KedoVector3& scale, const KedoVector3& p0, const KedoVector3& p1) const;
};

// One polygon during a build: its bounds grown by 0.25, and its run of vertex indices.
struct KedoAABBBuilderBox {
    KedoVector3 min;
    KedoVector3 max;
    int offset; // position of the first vertex index
    int count;
};

class KedoAABB : public KedoPolySoup {
public:
    KEDO_TYPE(KedoAABB, KedoPolySoup)

    // Levels of nodes a tree may have: with a node's two children pushed after one pending sibling per
    // level above it, a walk then never holds more than this many pending nodes.
    static constexpr int kMaxLevels = 32;

    // Empty: no vertices, no polygons, no tree.
    KedoAABB() = default;
    KedoAABB(const KedoAABB&) = delete;
    KedoAABB& operator=(const KedoAABB&) = delete;
    // The arrays go back to the allocator that made them, wherever clsnAlloc points by then.
    ~KedoAABB() override;

    void Create___(const KedoPolySoupBuilder& builder, Progress progress) override;
    bool Load___(KedoFile& file) override;
    // Blocks are written by the tools, never by the game.
    void Save___(KedoFile&) const override {}
    void DebugSave(KedoFile& file) const override;
    // The word before the given first vertex index; 0 for a soup without a tree, which keeps no id.
    int GetPolygonId(const int* indices) const override;
    // Without a tree, one call with the whole index array.
    void ForAllSectors(const KedoVector3& min, const KedoVector3& max, KedoSectorCallback callback,
                       void* context) const override;
    void ForAllSectorsRayHit(const KedoVector3& p0, const KedoVector3& p1, KedoSectorCallback callback,
                             void* context) const override;

    // The root and every inner node below it.
    int CalcNodeCount() const;

    int GetVertexCount() const { return mVertexCount; }
    int GetIndexCount() const { return mIndexCount; }
    // Three floats a vertex: x, y, z.
    const float* GetVertices() const { return mVertices; }
    KedoVector3 GetVertex(int i) const {
        return {mVertices[3 * i], mVertices[3 * i + 1], mVertices[3 * i + 2]};
    }
    const int* GetIndices() const { return mIndices; }
    const KedoVector3& GetScale() const { return mScale; }
    // The node array, the root first; null without a tree.
    const KedoAABBTree* GetNodes() const { return mNodes; }
    int GetNodeArrayCount() const { return mNodeCount; }

private:
    // Everything a soup holds, so that a load or build can fill one aside and commit it whole.
    struct Contents {
        int vertexCount = 0;
        int indexCount = 0;
        float* vertices = nullptr; // three floats a vertex
        int* indices = nullptr;
        KedoVector3 scale{0.0f, 0.0f, 0.0f};
        KedoAABBTree* nodes = nullptr;
        int nodeCount = 0;
        KedoAllocator* allocator = nullptr; // made the two arrays
    };
    // Arrays from clsnAlloc (the generic allocator before start-up has run); null for 0 bytes or when
    // the allocator has no memory.
    static void* Allocate(Contents& c, unsigned int bytes);
    static void Free(Contents& c);
    // Replaces what the soup holds by c.
    void Commit(Contents& c);

    template <class Test>
    void Walk(const Test& meets, KedoSectorCallback callback, void* context) const;

    // Builder steps, in KedoAABBBuild.cpp.
    struct Build;

    int mVertexCount = 0;
    int mIndexCount = 0;
    float* mVertices = nullptr; // three floats a vertex
    int* mIndices = nullptr;
    KedoVector3 mScale{0.0f, 0.0f, 0.0f};
    KedoAABBTree* mNodes = nullptr;
    int mNodeCount = 0;
    KedoAllocator* mAllocator = nullptr;
};
