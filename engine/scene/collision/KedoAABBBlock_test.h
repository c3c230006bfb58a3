// Test helpers for collision trees: polygon lists into builders, an "ABT1" writer written from the
// block's layout (independent of the tools' writer), and loading bytes as a block.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/KedoFile.h"
#include "engine/scene/collision/KedoAABB.h"
#include "host/os/Endian.h"

namespace aabbtest {

struct Polygon {
    int id;
    std::vector<int> vertices;
};

// Lays each polygon out as its id followed by its vertex indices, the order that leaves and
// GetPolygonId rely on. Vertex numbers are not checked against the list.
inline KedoPolySoupBuilder MakeBuilder(const std::vector<KedoVector3>& vertices,
                                       const std::vector<Polygon>& polygons) {
    KedoPolySoupBuilder b;
    b.vertices = vertices;
    b.vertexCount = int(vertices.size());
    for (const Polygon& p : polygons) {
        // The id counts as one of the face's words, so a triangle gives 4 and two triangles make
        // indexCount 8.
        b.faceWords.push_back(int(p.vertices.size()) + 1);
        b.indices.push_back(p.id);
        b.indices.insert(b.indices.end(), p.vertices.begin(), p.vertices.end());
    }
    b.faceCount = int(polygons.size());
    b.indexCount = int(b.indices.size());
    return b;
}

struct NodeRecord {
    int8_t cellMin[3];
    int8_t cellMax[3];
    uint32_t child[2];
};

// The parts of a block as written, so that tests can spoil any of them.
struct BlockParts {
    std::vector<float> vertices; // x, y, z per vertex
    std::vector<int32_t> indices;
    float scale[3] = {1.0f, 1.0f, 1.0f};
    // Written as it stands, apart from the size of nodes: 5 here with two records claims 70 bytes
    // where 28 follow, and Load___ rejects the block.
    int32_t nodeCount = 0;
    std::vector<NodeRecord> nodes;
};

// Copies everything, so the soup may change or go afterwards. A soup without a tree has node count
// 0, so its null node array is never read.
inline BlockParts PartsOf(const KedoAABB& soup) {
    BlockParts p;
    p.vertices.assign(soup.GetVertices(), soup.GetVertices() + 3 * soup.GetVertexCount());
    p.indices.assign(soup.GetIndices(), soup.GetIndices() + soup.GetIndexCount());
    p.scale[0] = soup.GetScale().x;
    p.scale[1] = soup.GetScale().y;
    p.scale[2] = soup.GetScale().z;
    p.nodeCount = soup.GetNodeArrayCount();
    for (int n = 0; n < soup.GetNodeArrayCount(); ++n) {
        const KedoAABBTree& node = soup.GetNodes()[n];
        NodeRecord r;
        for (int k = 0; k < 3; ++k) {
            r.cellMin[k] = node.cellMin[k];
            r.cellMax[k] = node.cellMax[k];
        }
        // Child words go over unchanged because the block and the tree share one encoding.
        r.child[0] = node.child[0];
        r.child[1] = node.child[1];
        p.nodes.push_back(r);
    }
    return p;
}

inline void PutWord(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    host::os::StoreLE32(b, v);
    out.insert(out.end(), b, b + 4);
}

inline void PutFloat(std::vector<uint8_t>& out, float v) {
    uint8_t b[4];
    host::os::StoreLEFloat(b, v);
    out.insert(out.end(), b, b + 4);
}

// Checks nothing, so spoilt parts reach the reader as given. The vertex count is rounded down: 10
// floats give a count of 3, and the tenth float is then read as the index count.
inline std::vector<uint8_t> Write(const BlockParts& p) {
    std::vector<uint8_t> out = {'A', 'B', 'T', '1'};
    PutWord(out, uint32_t(p.vertices.size() / 3));
    for (float f : p.vertices) PutFloat(out, f);
    PutWord(out, uint32_t(p.indices.size()));
    for (int32_t i : p.indices) PutWord(out, uint32_t(i));
    for (float f : p.scale) PutFloat(out, f);
    PutWord(out, uint32_t(p.nodeCount));
    // Field by field, since a record takes 14 bytes in the block but alignment pads the struct to
    // 16.
    for (const NodeRecord& r : p.nodes) {
        for (int8_t c : r.cellMin) out.push_back(uint8_t(c));
        for (int8_t c : r.cellMax) out.push_back(uint8_t(c));
        PutWord(out, r.child[0]);
        PutWord(out, r.child[1]);
    }
    return out;
}

// False when the file does not take the bytes or the block is rejected; either way the soup keeps
// what it held.
inline bool Load(KedoAABB& soup, const std::vector<uint8_t>& bytes) {
    KedoFile file(nullptr, "rb");
    if (!file.LoadBytesForTests(bytes.data(), int32_t(bytes.size()))) return false;
    return soup.Load___(file);
}

} // namespace aabbtest
