// Tests and benchmarks only: a rectangular cloth sheet as the mesh file's cloth data, with its
// half-edges paired as twins (fibres 2k and 2k + 1) and linked into face and boundary cycles.
#pragma once

#include <array>
#include <map>
#include <utility>
#include <vector>

#include "engine/scene/mesh/KedoMeshContext.h"

namespace clothtest {

struct ClothSheet {
    int columns = 0;
    int rows = 0;
    std::vector<float> positions; // three floats a particle
    std::vector<int> fixed;
    std::vector<int> triangles;
    std::vector<int> render;
    std::vector<KedoUV> uvs;
    std::vector<KedoClothVertexEdge> edges;
    std::vector<KedoClothCollisionVolume> volumes;

    int Particle(int column, int row) const { return row * columns + column; }

    // A sphere on the node at `objectIndex` (pre-order in the tree), centred at (x, y, z) in that
    // node's frame.
    void AddSphere(uint32_t objectIndex, float radius, float x, float y, float z) {
        KedoClothCollisionVolume v{};
        v.objectIndex = objectIndex;
        v.radius = radius;
        for (int i = 0; i < 16; ++i) v.matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
        v.matrix[12] = x;
        v.matrix[13] = y;
        v.matrix[14] = z;
        volumes.push_back(v);
    }

    KedoClothData Data() const {
        KedoClothData d{};
        d.edgeCount = int(edges.size());
        d.particleCount = int(positions.size() / 3);
        d.fixedCount = int(fixed.size());
        d.triangleCount = int(triangles.size() / 3);
        d.renderIndexCount = int(render.size());
        d.volumeCount = int(volumes.size());
        d.triangles = triangles.data();
        d.renderIndices = render.data();
        d.fixedIndices = fixed.data();
        d.uvs = uvs.data();
        d.positions = positions.data();
        d.edges = edges.data();
        d.volumes = volumes.data();
        return d;
    }
};

// Half-edges of a triangle list: each face's three in a cycle, each undirected edge once as a twin
// pair, and the boundary half-edges (those without a face) linked around the boundary.
inline std::vector<KedoClothVertexEdge> HalfEdges(const std::vector<int>& triangles) {
    std::map<std::pair<int, int>, int> pairOf; // undirected edge -> k
    std::vector<std::pair<int, int>> first;    // the direction fibre 2k runs in
    auto id = [&](int u, int v) {
        const auto key = std::make_pair(u < v ? u : v, u < v ? v : u);
        auto it = pairOf.find(key);
        if (it == pairOf.end()) {
            it = pairOf.emplace(key, int(first.size())).first;
            first.emplace_back(u, v);
        }
        const int k = it->second;
        return first[size_t(k)] == std::make_pair(u, v) ? 2 * k : 2 * k + 1;
    };
    std::vector<std::array<int, 3>> faces;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        faces.push_back({id(a, b), id(b, c), id(c, a)});
    }
    std::vector<KedoClothVertexEdge> edges(2 * first.size());
    std::vector<bool> inFace(edges.size(), false);
    for (size_t k = 0; k < first.size(); ++k) {
        edges[2 * k] = {int16_t(first[k].first), 0, uint16_t(2 * k + 1)};
        edges[2 * k + 1] = {int16_t(first[k].second), 0, uint16_t(2 * k)};
    }
    for (const auto& f : faces)
        for (int j = 0; j < 3; ++j) {
            edges[size_t(f[size_t(j)])].next = uint16_t(f[size_t((j + 1) % 3)]);
            inFace[size_t(f[size_t(j)])] = true;
        }
    std::map<int, int> boundaryFrom; // particle -> the boundary half-edge that starts there
    for (size_t e = 0; e < edges.size(); ++e)
        if (!inFace[e]) boundaryFrom[edges[e].particle] = int(e);
    for (size_t e = 0; e < edges.size(); ++e)
        if (!inFace[e]) edges[e].next = uint16_t(boundaryFrom[edges[edges[e].twin].particle]);
    return edges;
}

// columns x rows particles in the x-z plane at height 0, `spacing` apart; two triangles a cell,
// wound so that the normals point up (+y). Every particle is drawn once, in order.
inline ClothSheet MakeSheet(int columns, int rows, float spacing) {
    ClothSheet s;
    s.columns = columns;
    s.rows = rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            s.positions.insert(s.positions.end(), {float(c) * spacing, 0.0f, float(r) * spacing});
            s.render.push_back(s.Particle(c, r));
            s.uvs.push_back({float(c), float(r)});
        }
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            const int a = s.Particle(c, r), b = s.Particle(c + 1, r), cc = s.Particle(c, r + 1),
                      d = s.Particle(c + 1, r + 1);
            s.triangles.insert(s.triangles.end(), {a, cc, b, b, cc, d});
        }
    s.edges = HalfEdges(s.triangles);
    return s;
}

} // namespace clothtest
