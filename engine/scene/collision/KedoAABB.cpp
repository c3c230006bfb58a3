// Collision trees: storage, the box and segment walks, the "ABT1" block reader and the text dump.
#include "engine/scene/collision/KedoAABB.h"

#include <bit>
#include <memory>
#include <new>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoFile.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"

KedoAllocator* clsnAlloc = nullptr;

KEDO_TYPE_DEFINE(KedoAABB);

void InternalAABB::Startup() {
    clsnAlloc = KedoAllocator::GetGenericAllocator();
}

// ---- Nodes --------------------------------------------------------------------------------------

void KedoAABBTree::GetBox(const KedoVector3& scale, KedoVector3& min, KedoVector3& max) const {
    min = KedoVector3(float(cellMin[0]) * scale.x, float(cellMin[1]) * scale.y, float(cellMin[2]) * scale.z);
    max = KedoVector3(float(cellMax[0] + 1) * scale.x, float(cellMax[1] + 1) * scale.y,
                      float(cellMax[2] + 1) * scale.z);
}

bool KedoAABBTree::Overlaps(const KedoVector3& scale, const KedoVector3& min, const KedoVector3& max) const {
    KedoVector3 lo, hi;
    GetBox(scale, lo, hi);
    return !(min.x > hi.x || max.x < lo.x || min.z > hi.z || max.z < lo.z || min.y > hi.y || max.y < lo.y);
}

namespace {

// The point of the segment a-b where coordinate k equals p, with that coordinate set to p exactly.
KedoVector3 OnPlane(const KedoVector3& a, const KedoVector3& b, float KedoVector3::*k, float p) {
    const float t = (p - a.*k) / (b.*k - a.*k);
    KedoVector3 v(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
    v.*k = p;
    return v;
}

// Clips the segment a-b to the inside of one side plane (value p on axis k; inside is below p for a
// max plane, above it for a min plane). False when nothing of it is inside.
bool Clip(KedoVector3& a, KedoVector3& b, float KedoVector3::*k, float p, bool maxPlane) {
    const float da = p - a.*k, db = p - b.*k;
    const bool aInside = maxPlane ? da > 0.0f : da < 0.0f;
    const bool bInside = maxPlane ? db > 0.0f : db < 0.0f;
    if (aInside) {
        if (!bInside && db != 0.0f) b = OnPlane(a, b, k, p);
        return true;
    }
    if (!bInside) return false;
    a = OnPlane(a, b, k, p);
    return true;
}

} // namespace

bool KedoAABBTree::RayIntersect(const KedoVector3& scale, const KedoVector3& p0,
                                const KedoVector3& p1) const {
    KedoVector3 lo, hi;
    GetBox(scale, lo, hi);
    KedoVector3 a = p0, b = p1;
    if (!Clip(a, b, &KedoVector3::x, hi.x, true) || !Clip(a, b, &KedoVector3::x, lo.x, false) ||
        !Clip(a, b, &KedoVector3::z, hi.z, true) || !Clip(a, b, &KedoVector3::z, lo.z, false))
        return false;
    // Heights are not clipped: what is left of the segment only has to reach into the height range.
    if (hi.y - a.y < 0.0f && hi.y - b.y < 0.0f) return false;
    return lo.y - a.y < 0.0f || lo.y - b.y < 0.0f || (lo.y - a.y == 0.0f && lo.y - b.y == 0.0f);
}

// ---- Storage ------------------------------------------------------------------------------------

void* KedoAABB::Allocate(Contents& c, unsigned int bytes) {
    if (!c.allocator) c.allocator = clsnAlloc ? clsnAlloc : KedoAllocator::GetGenericAllocator();
    return bytes ? c.allocator->malloc(bytes) : nullptr;
}

void KedoAABB::Free(Contents& c) {
    if (c.allocator) {
        if (c.vertices) c.allocator->free(c.vertices);
        if (c.indices) c.allocator->free(c.indices);
    }
    delete[] c.nodes;
    c = Contents();
}

void KedoAABB::Commit(Contents& c) {
    Contents old{mVertexCount, mIndexCount, mVertices, mIndices, mScale, mNodes, mNodeCount, mAllocator};
    Free(old);
    mVertexCount = c.vertexCount;
    mIndexCount = c.indexCount;
    mVertices = c.vertices;
    mIndices = c.indices;
    mScale = c.scale;
    mNodes = c.nodes;
    mNodeCount = c.nodeCount;
    mAllocator = c.allocator;
    c = Contents();
}

KedoAABB::~KedoAABB() {
    Contents none;
    Commit(none);
}

// ---- Walks --------------------------------------------------------------------------------------

// Each walk keeps its own pending nodes, so a callback may walk this tree or another one.
template <class Test>
void KedoAABB::Walk(const Test& meets, KedoSectorCallback callback, void* context) const {
    if (!mNodes) {
        callback(context, mIndices, mIndexCount, mVertices, 12);
        return;
    }
    const KedoAABBTree* pending[kMaxLevels];
    int top = 0;
    pending[top++] = mNodes;
    while (top > 0) {
        const KedoAABBTree& node = *pending[--top];
        if (!meets(node)) continue;
        for (const KedoAABBTree::TreeNode word : node.child) {
            if (KedoAABBTree::IsLeafNode(word)) {
                if (callback(context, mIndices + KedoAABBTree::GetFaceIndices(word),
                             KedoAABBTree::GetIndexCount(word), mVertices, 12) == 0)
                    return;
            } else {
                // Loading and building keep trees within kMaxLevels levels, which bounds the stack.
                if (top == kMaxLevels) {
                    host::os::Report("KedoAABB: tree deeper than %d levels; walk ended\n", kMaxLevels);
                    return;
                }
                pending[top++] = mNodes + KedoAABBTree::GetNodeIndex(word);
            }
        }
    }
}

void KedoAABB::ForAllSectors(const KedoVector3& min, const KedoVector3& max, KedoSectorCallback callback,
                             void* context) const {
    const KedoVector3 scale = mScale;
    Walk([&](const KedoAABBTree& node) { return node.Overlaps(scale, min, max); }, callback, context);
}

void KedoAABB::ForAllSectorsRayHit(const KedoVector3& p0, const KedoVector3& p1, KedoSectorCallback callback,
                                   void* context) const {
    const KedoVector3 scale = mScale;
    Walk([&](const KedoAABBTree& node) { return node.RayIntersect(scale, p0, p1); }, callback, context);
}

int KedoAABB::GetPolygonId(const int* indices) const {
    return mNodes && indices != mIndices ? indices[-1] : 0;
}

namespace {

int CountNodes(const KedoAABBTree* nodes, const KedoAABBTree& node) {
    int count = 1;
    for (const KedoAABBTree::TreeNode word : node.child)
        if (!KedoAABBTree::IsLeafNode(word))
            count += CountNodes(nodes, nodes[KedoAABBTree::GetNodeIndex(word)]);
    return count;
}

} // namespace

int KedoAABB::CalcNodeCount() const {
    // The recursion is as deep as the tree: kMaxLevels at most.
    return mNodes ? CountNodes(mNodes, *mNodes) : 0;
}

// ---- The "ABT1" block ---------------------------------------------------------------------------
//
// Every 4-byte unit is little-endian (read with Read32); V, I and N are the counts read.
//   4 bytes at 0x0:           tag, the bytes "ABT1"
//   4 bytes at 0x4:           vertex count V (u32)
//   12V bytes at 0x8:         vertices: x, y, z (f32 each)
//   4 bytes at 8+12V:         index count I (u32)
//   4I bytes at 12+12V:       index words (s32): per polygon its id, then its vertex indices
//   12 bytes at 12+12V+4I:    scale x, y, z (f32): the size of one cell on each axis
//   4 bytes at 24+12V+4I:     node count N (s32; below 1: no tree)
//   14N bytes at 28+12V+4I:   nodes, the root first, each:
//     3 bytes at 0x0: min cells x, y, z (s8)      3 bytes at 0x3: max cells x, y, z (s8)
//     4 bytes at 0x6: child 0 word (u32)          4 bytes at 0xA: child 1 word (u32)
// A child word with bit 0 set is a leaf (see KedoAABBTree); with bit 0 clear it is twice the child's
// node number.
//
// Nothing in a block is taken on trust: counts against the bytes left, child numbers against the
// node count and their parent (children come after their parent, each node has one parent, at
// most kMaxLevels levels), leaf runs against the index array and their vertex indices against the
// vertex count. Any failure leaves the soup as it was.

namespace {

constexpr uint32_t kTag = 0x31544241u; // "ABT1" read as a little-endian word

constexpr int kNodeRecordBytes = 14;

// Reads 4-byte little-endian units at the file's cursor, keeping count of the bytes left.
class BlockReader {
public:
    explicit BlockReader(const KedoFile& file) : mFile(file) {
        const int64_t left = int64_t(file.Size()) - file.Tell();
        mLeft = mSize = left > 0 ? left : 0;
    }

    // Bytes of the block read so far.
    long long Offset() const { return mSize - mLeft; }

    // Whether `count` records of `bytes` each are there; false also for a negative count.
    bool Has(int64_t count, int64_t bytes) const { return count >= 0 && count <= mLeft / bytes; }

    bool Word(uint32_t& word) {
        if (!Has(1, 4)) return false;
        uint8_t bytes[4];
        mFile.Read32(bytes, 4, 1);
        word = host::os::LoadBE32(bytes); // Read32 has turned the unit around
        mLeft -= 4;
        return true;
    }

    // `count` words into `words` in host order; the caller has checked they are there.
    void Words(uint32_t* words, int count) {
        if (count <= 0) return;
        mFile.Read32(words, 4, count);
        auto* bytes = reinterpret_cast<const uint8_t*>(words);
        for (int i = 0; i < count; ++i) words[i] = host::os::LoadBE32(bytes + 4 * i);
        mLeft -= int64_t(count) * 4;
    }

    // `count` floats; the caller has checked they are there.
    void Floats(float* out, int count) {
        for (int i = 0; i < count; ++i) {
            uint32_t word = 0;
            Word(word);
            out[i] = std::bit_cast<float>(word);
        }
    }

    void Bytes(uint8_t* out, int count) {
        mFile.Read8(out, 1, count);
        mLeft -= count;
    }

private:
    const KedoFile& mFile;
    int64_t mSize;
    int64_t mLeft;
};

} // namespace

bool KedoAABB::Load___(KedoFile& file) {
    BlockReader in(file);
    uint32_t word;
    if (!in.Word(word) || word != kTag) {
        host::os::Report("KedoAABB: not an \"ABT1\" block\n");
        return false;
    }

    Contents c;
    auto fail = [&c](const char* format, long long value) {
        Free(c);
        host::os::Report("KedoAABB: \"ABT1\" block rejected: ");
        host::os::Report(format, value);
        return false;
    };

    if (!in.Word(word)) return fail("it ends at byte %lld, before the vertex count\n", in.Offset());
    if (!in.Has(word, 12)) return fail("%lld vertices run past its end\n", word);
    c.vertexCount = int(word);
    c.vertices = static_cast<float*>(Allocate(c, 12u * word));
    if (word && !c.vertices) return fail("no memory for %lld vertices\n", word);
    in.Floats(c.vertices, 3 * c.vertexCount);

    if (!in.Word(word)) return fail("it ends at byte %lld, before the index count\n", in.Offset());
    if (!in.Has(word, 4)) return fail("%lld index words run past its end\n", word);
    c.indexCount = int(word);
    c.indices = static_cast<int*>(Allocate(c, 4u * word));
    if (word && !c.indices) return fail("no memory for %lld index words\n", word);
    // Two's complement: the unsigned words are the signed ones' bits.
    in.Words(reinterpret_cast<uint32_t*>(c.indices), c.indexCount);

    if (!in.Has(3, 4)) return fail("it ends at byte %lld, before the scale\n", in.Offset());
    float scale[3];
    in.Floats(scale, 3);
    c.scale = KedoVector3(scale[0], scale[1], scale[2]);

    if (!in.Word(word)) return fail("it ends at byte %lld, before the node count\n", in.Offset());
    const int32_t nodeCount = int32_t(word);
    if (nodeCount < 1) {
        // Without a tree the whole index array is one polygon's vertex indices.
        for (int i = 0; i < c.indexCount; ++i)
            if (c.indices[i] < 0 || c.indices[i] >= c.vertexCount)
                return fail("index word %lld names no vertex\n", i);
        Commit(c);
        return true;
    }
    if (!in.Has(nodeCount, kNodeRecordBytes)) return fail("%lld nodes run past its end\n", nodeCount);
    c.nodes = new (std::nothrow) KedoAABBTree[size_t(nodeCount)];
    // Level of each node (1 for the root); 0 while no parent has named it.
    std::unique_ptr<uint8_t[]> level(new (std::nothrow) uint8_t[size_t(nodeCount)]());
    if (!c.nodes || !level) return fail("no memory for %lld nodes\n", nodeCount);
    c.nodeCount = nodeCount;
    for (int n = 0; n < nodeCount; ++n) {
        KedoAABBTree& node = c.nodes[n];
        uint8_t cells[6];
        in.Bytes(cells, 6);
        for (int k = 0; k < 3; ++k) {
            node.cellMin[k] = int8_t(cells[k]);
            node.cellMax[k] = int8_t(cells[3 + k]);
        }
        in.Words(node.child, 2);
    }

    for (int n = 0; n < nodeCount; ++n) {
        const int nodeLevel = level[n] ? level[n] : 1;
        for (const KedoAABBTree::TreeNode child : c.nodes[n].child) {
            if (KedoAABBTree::IsLeafNode(child)) {
                const int offset = KedoAABBTree::GetFaceIndices(child);
                const int count = KedoAABBTree::GetIndexCount(child);
                // The word before the run is the polygon's id.
                if (offset < 1 || offset + count > c.indexCount)
                    return fail("a leaf of node %lld lies outside the index array\n", n);
                for (int i = offset; i < offset + count; ++i)
                    if (c.indices[i] < 0 || c.indices[i] >= c.vertexCount)
                        return fail("index word %lld names no vertex\n", i);
                continue;
            }
            const int index = KedoAABBTree::GetNodeIndex(child);
            if (index <= n || index >= nodeCount) return fail("node %lld names a child out of order\n", n);
            if (level[index]) return fail("node %lld has two parents\n", index);
            if (nodeLevel + 1 > kMaxLevels) return fail("node %lld lies too deep in its tree\n", index);
            level[index] = uint8_t(nodeLevel + 1);
        }
    }
    Commit(c);
    return true;
}

// ---- Text dump ----------------------------------------------------------------------------------

void KedoAABB::DebugSave(KedoFile& file) const {
    file.Print("Vertex Count %d\n", mVertexCount);
    for (int i = 0; i < mVertexCount; ++i)
        file.Print("%d: %f %f %f\n", i, double(mVertices[3 * i]), double(mVertices[3 * i + 1]),
                   double(mVertices[3 * i + 2]));
    file.Print("\n");
    file.Print("Index Count %d\n", mIndexCount);
    for (int i = 0; i < mIndexCount; i += 3) {
        file.Print("%d: ", i);
        // The last line stops at the end of the array.
        for (int j = i; j < i + 3 && j < mIndexCount; ++j) file.Print("%d ", mIndices[j]);
        file.Print("\n");
    }
    file.Print("\n");
    if (mNodes) {
        file.Print("\n");
        file.Print("Nodes Count %d\n", CalcNodeCount());
        for (int n = 0; n < mNodeCount; ++n) {
            const KedoAABBTree& node = mNodes[n];
            KedoVector3 lo, hi;
            node.GetBox(mScale, lo, hi);
            file.Print("node: %d\n", n);
            file.Print("min %f %f %f\n", double(lo.x), double(lo.y), double(lo.z));
            file.Print("max %f %f %f\n", double(hi.x), double(hi.y), double(hi.z));
            const char* names[2] = {"backNode", "frontNode"};
            for (int i = 0; i < 2; ++i) {
                const KedoAABBTree::TreeNode word = node.child[i];
                if (KedoAABBTree::IsLeafNode(word))
                    file.Print("leaf %d %d\n", KedoAABBTree::GetIndexCount(word),
                               KedoAABBTree::GetFaceIndices(word));
                else
                    file.Print("%s %d\n", names[i], KedoAABBTree::GetNodeIndex(word));
            }
            file.Print("\n");
        }
    }
    file.Flush();
}
