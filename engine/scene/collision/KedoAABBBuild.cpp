// Building a collision tree from a polygon list: one box per face, split top-down at the middle of
// each node's quantised box on the axis that divides the faces best, then the vertices renumbered in
// the order the leaves use them, so that the polygons of one subtree use neighbouring vertices.
//
// Builds run in the tools, not in the game, so their scratch arrays come from the heap: a large
// soup's boxes would not fit the scratch stack.
#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "engine/scene/collision/KedoAABB.h"
#include "host/os/OS.h"

namespace {

// Cells are quantised outward: the cell holding the lower bound, clamped to a signed byte (NaN gives
// the lowest cell)...
int8_t CellBelow(float v) {
    const float f = std::floor(v);
    if (!(f >= -128.0f)) return -128;
    return f > 127.0f ? int8_t(127) : int8_t(int(f));
}

// ...and the last cell below the upper bound (NaN gives the highest cell).
int8_t CellAbove(float v) {
    const float f = std::ceil(v) - 1.0f;
    if (!(f <= 127.0f)) return 127;
    return f < -128.0f ? int8_t(-128) : int8_t(int(f));
}

// Levels of nodes that a subtree of `count` polygons needs at the least (halving at every node).
int LevelsNeeded(int count) {
    int levels = 0;
    for (long long reach = 1; reach < count; reach *= 2) ++levels;
    return levels;
}

float Axis(const KedoVector3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

} // namespace

struct KedoAABB::Build {
    KedoAABBTree* nodes;
    int nextFree; // the next node not yet taken
    float* vertices;
    int* indices;
    KedoVector3 scale;
    Progress progress;

    void Report() const {
        if (progress) progress(1, 0);
    }

    // Whether the builder's faces can be encoded: each has an id and at most kMaxLeafIndices vertex
    // indices, each naming a vertex, all within the index words given, each run starting where a
    // leaf word can say.
    static bool Check(const KedoPolySoupBuilder& b) {
        const int faces = b.faceCount;
        if (b.faceWords.size() < size_t(faces) || b.vertexCount < 0 ||
            size_t(b.vertexCount) > b.vertices.size() || b.indexCount < 0 ||
            size_t(b.indexCount) > b.indices.size()) {
            host::os::Report("KedoAABB: the builder's counts exceed its arrays\n");
            return false;
        }
        long long r = 0;
        for (int f = 0; f < faces; ++f) {
            const int words = b.faceWords[size_t(f)];
            if (words < 1 || words - 1 > KedoAABBTree::kMaxLeafIndices) {
                host::os::Report("KedoAABB: face %d has %d vertex indices; a leaf holds 0 to %d\n", f,
                                 words - 1, KedoAABBTree::kMaxLeafIndices);
                return false;
            }
            if (r + words > b.indexCount || r + 1 > KedoAABBTree::kMaxLeafOffset) {
                host::os::Report("KedoAABB: face %d lies beyond the index words a leaf can reach\n", f);
                return false;
            }
            for (long long i = r + 1; i < r + words; ++i) {
                const int v = b.indices[size_t(i)];
                if (v < 0 || v >= b.vertexCount) {
                    host::os::Report("KedoAABB: face %d names vertex %d of %d\n", f, v, b.vertexCount);
                    return false;
                }
            }
            r += words;
        }
        return true;
    }

    // Fills `node` for the given boxes and builds its children; `levels` counts the levels of nodes
    // left to this subtree, this node's included.
    void Node(KedoAABBTree& node, KedoAABBBuilderBox* boxes, int count, int levels) {
        KedoVector3 lo(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
        KedoVector3 hi(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
        for (int i = 0; i < count; ++i) {
            lo = KedoVector3(min(lo.x, boxes[i].min.x), min(lo.y, boxes[i].min.y), min(lo.z, boxes[i].min.z));
            hi = KedoVector3(max(hi.x, boxes[i].max.x), max(hi.y, boxes[i].max.y), max(hi.z, boxes[i].max.z));
        }
        const float s[3] = {scale.x, scale.y, scale.z};
        for (int k = 0; k < 3; ++k) {
            node.cellMin[k] = CellBelow(Axis(lo, k) / s[k]);
            node.cellMax[k] = CellAbove(Axis(hi, k) / s[k]);
        }

        int split = SpliteBoxArray(node, boxes, count);
        Report();
        // A lopsided split must still leave both sides room for a tree within the levels left; the
        // walks' fixed stacks rely on it. Halving always does.
        if (LevelsNeeded(split) > levels - 1 || LevelsNeeded(count - split) > levels - 1) split = count / 2;

        // Both children are taken before either subtree is built.
        const int back = split > 1 ? nextFree++ : -1;
        const int front = count - split > 1 ? nextFree++ : -1;
        if (back >= 0) {
            node.child[0] = KedoAABBTree::NodeWord(back);
            Node(nodes[back], boxes, split, levels - 1);
        } else {
            node.child[0] = KedoAABBTree::LeafWord(boxes[0].offset, boxes[0].count);
        }
        if (front >= 0) {
            node.child[1] = KedoAABBTree::NodeWord(front);
            Node(nodes[front], boxes + split, count - split, levels - 1);
        } else {
            node.child[1] = KedoAABBTree::LeafWord(boxes[split].offset, boxes[split].count);
        }
    }

    // Moves the boxes that lie wholly below the middle of the node's box, on the axis that divides
    // them most evenly with the fewest straddling, to the front; returns how many went (half of
    // them when none or all would).
    int SpliteBoxArray(const KedoAABBTree& node, KedoAABBBuilderBox* boxes, int count) const {
        const float s[3] = {scale.x, scale.y, scale.z};
        float middle[3];
        int best = 0, bestCost = 0;
        for (int k = 0; k < 3; ++k) {
            middle[k] = 0.5f * (float(node.cellMin[k]) * s[k] + float(node.cellMax[k] + 1) * s[k]);
            int left = 0, right = 0, straddling = 0;
            for (int i = 0; i < count; ++i) {
                if (Axis(boxes[i].max, k) < middle[k])
                    ++left;
                else if (Axis(boxes[i].min, k) >= middle[k])
                    ++right;
                else
                    ++straddling;
            }
            const int cost = straddling + (right > left ? right - left : left - right);
            if (k == 0 || cost < bestCost) {
                best = k;
                bestCost = cost;
            }
        }
        int moved = 0;
        for (int i = 0; i < count; ++i)
            if (Axis(boxes[i].max, best) < middle[best]) std::swap(boxes[i], boxes[moved++]);
        return moved == 0 || moved == count ? count / 2 : moved;
    }

    // Renumbers the vertices in the order in which the leaves, back child first, first use them.
    // Slots past the last vertex used keep what they held.
    bool SortVertexArray(int vertexCount) {
        std::unique_ptr<int[]> remap(new (std::nothrow) int[size_t(vertexCount)]);
        std::unique_ptr<float[]> copy(new (std::nothrow) float[size_t(vertexCount) * 3]);
        if (vertexCount > 0 && (!remap || !copy)) return false;
        for (int i = 0; i < vertexCount; ++i) remap[i] = -1;
        for (int i = 0; i < 3 * vertexCount; ++i) copy[i] = vertices[i];
        int next = 0;
        SortVertexArray(nodes[0], remap.get(), next, copy.get());
        RemapIndex(nodes[0], remap.get());
        return true;
    }

    void SortVertexArray(const KedoAABBTree& node, int* remap, int& next, const float* copy) const {
        for (const KedoAABBTree::TreeNode word : node.child) {
            if (KedoAABBTree::IsLeafNode(word))
                ShufleVertexAndIndices(word, remap, next, copy);
            else
                SortVertexArray(nodes[KedoAABBTree::GetNodeIndex(word)], remap, next, copy);
        }
    }

    void ShufleVertexAndIndices(KedoAABBTree::TreeNode leaf, int* remap, int& next, const float* copy) const {
        Report();
        const int* run = indices + KedoAABBTree::GetFaceIndices(leaf);
        for (int j = 0; j < KedoAABBTree::GetIndexCount(leaf); ++j) {
            const int i = run[j];
            if (remap[i] != -1) continue;
            for (int k = 0; k < 3; ++k) vertices[3 * next + k] = copy[3 * i + k];
            remap[i] = next++;
        }
    }

    // Every vertex index of every leaf becomes its new number; the ids stay.
    void RemapIndex(const KedoAABBTree& node, const int* remap) const {
        for (const KedoAABBTree::TreeNode word : node.child) {
            if (!KedoAABBTree::IsLeafNode(word)) {
                RemapIndex(nodes[KedoAABBTree::GetNodeIndex(word)], remap);
                continue;
            }
            int* run = indices + KedoAABBTree::GetFaceIndices(word);
            for (int j = 0; j < KedoAABBTree::GetIndexCount(word); ++j) run[j] = remap[run[j]];
        }
    }
};

void KedoAABB::Create___(const KedoPolySoupBuilder& b, Progress progress) {
    const int faces = b.faceCount;
    if (faces <= 0 || !Build::Check(b)) return;
    if (progress) progress(0, 3 * faces);

    std::unique_ptr<KedoAABBBuilderBox[]> boxes(new (std::nothrow) KedoAABBBuilderBox[size_t(faces)]);
    if (!boxes) {
        host::os::Report("KedoAABB: no memory for %d faces\n", faces);
        return;
    }
    int r = 0;
    for (int f = 0; f < faces; ++f) {
        const int words = b.faceWords[size_t(f)];
        KedoAABBBuilderBox& box = boxes[f];
        box.offset = r + 1; // past the id
        box.count = words - 1;
        KedoVector3 lo(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
        KedoVector3 hi(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
        for (int j = 0; j < box.count; ++j) {
            const KedoVector3& v = b.vertices[size_t(b.indices[size_t(box.offset + j)])];
            lo = KedoVector3(min(lo.x, v.x), min(lo.y, v.y), min(lo.z, v.z));
            hi = KedoVector3(max(hi.x, v.x), max(hi.y, v.y), max(hi.z, v.z));
        }
        const KedoVector3 grow(0.25f, 0.25f, 0.25f);
        box.min = lo - grow;
        box.max = hi + grow;
        r += words;
        if (progress) progress(1, 0);
    }

    // A soup of one face gets no tree; the walks then hand its index array over whole, so it keeps
    // the face's vertex indices alone, without the id.
    const int indexStart = faces == 1 ? 1 : 0;
    Contents c;
    c.vertexCount = b.vertexCount;
    c.indexCount = faces == 1 ? b.faceWords[0] - 1 : b.indexCount;
    c.vertices = static_cast<float*>(Allocate(c, 12u * unsigned(c.vertexCount)));
    c.indices = static_cast<int*>(Allocate(c, 4u * unsigned(c.indexCount)));
    if ((c.vertexCount && !c.vertices) || (c.indexCount && !c.indices)) {
        host::os::Report("KedoAABB: no memory for %d vertices and %d index words\n", c.vertexCount,
                         c.indexCount);
        Free(c);
        return;
    }
    float largest[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < c.vertexCount; ++i) {
        const KedoVector3& v = b.vertices[size_t(i)];
        const float xyz[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            c.vertices[3 * i + k] = xyz[k];
            largest[k] = max(largest[k], std::fabs(xyz[k]));
        }
    }
    for (int i = 0; i < c.indexCount; ++i) c.indices[i] = b.indices[size_t(indexStart + i)];
    c.scale = KedoVector3(largest[0] * 0.0078125f, largest[1] * 0.0078125f, largest[2] * 0.0078125f);

    if (faces > 1) {
        c.nodeCount = faces - 1;
        c.nodes = new (std::nothrow) KedoAABBTree[size_t(c.nodeCount)]();
        bool built = c.nodes != nullptr;
        if (built) {
            Build build{c.nodes, 1, c.vertices, c.indices, c.scale, progress};
            build.Node(c.nodes[0], boxes.get(), faces, kMaxLevels);
            built = build.SortVertexArray(c.vertexCount);
        }
        if (!built) {
            host::os::Report("KedoAABB: no memory for the tree of %d faces\n", faces);
            Free(c);
            return;
        }
    }
    Commit(c);
}
