/*
 * Presents the AI cell grid to a path search. Nodes are cell indices, which each method turns back
 * into column and row through AiMap, so the object holds no state of its own and follows whatever
 * grid is loaded. Both neighbour methods scan in the same order, x outer and z inner, so the n-th
 * child of one is entry n of the other.
 */
#include "game/ai/GridSpace.h"

#include "game/ai/AiMap.h"

#include <cmath>
#include <cstdint>

GridSpace GridSpace::sGridSpace;

bool GridSpace::GetNeighbor(int node, int n, int unitSize, int* child) {
    long cx, cz;
    AiMap::GetGridCoord(node, &cx, &cz);
    int count = 0;
    for (long x = cx - 1; x <= cx + 1; ++x) {
        for (long z = cz - 1; z <= cz + 1; ++z) {
            // Without the range test, CellIndex would turn a column just past the right edge into
            // the first cell of the next row.
            if ((x == cx && z == cz) || !AiMap::InRange(x, z)) continue;
            if (AiMap::IsCellBlocked(x, z, unitSize)) continue;
            // Counts free neighbours from 1 while n starts at 0; each call rescans from the
            // beginning.
            if (++count == n + 1) {
                *child = AiMap::CellIndex(x, z);
                return true;
            }
        }
    }
    return false;
}

int GridSpace::GetNeighbors(int node, int unitSize, int* children, int max) {
    long cx, cz;
    AiMap::GetGridCoord(node, &cx, &cz);
    int count = 0;
    for (long x = cx - 1; x <= cx + 1; ++x) {
        for (long z = cz - 1; z <= cz + 1; ++z) {
            if ((x == cx && z == cz) || !AiMap::InRange(x, z) || AiMap::IsCellBlocked(x, z, unitSize))
                continue;
            if (count == max) return count;
            children[count++] = AiMap::CellIndex(x, z);
        }
    }
    return count;
}

float GridSpace::CalculateActualCost(int from, int to) {
    // An empty grid has no width to divide by.
    if (AiMap::sTerDX <= 0) return from == to ? 0.0f : 1.0f;
    const int dz = std::abs(to / AiMap::sTerDX - from / AiMap::sTerDX);
    const int dx = std::abs(to % AiMap::sTerDX - from % AiMap::sTerDX);
    // Meaningful for adjacent cells only: a longer jump also costs 1.414.
    return dx + dz < 2 ? float(dx + dz) : 1.414f;
}

float GridSpace::CalculateHeuristicCost(int node, int goal) {
    if (node == goal) return 0.0f;
    long nx, nz, gx, gz;
    AiMap::GetGridCoord(node, &nx, &nz);
    AiMap::GetGridCoord(goal, &gx, &gz);
    const float dx = float(gx - nx), dz = float(gz - nz);
    return 1.5f * std::sqrt(dx * dx + dz * dz);
}

KedoVector3 GridSpace::GetPosition(int node) {
    long x, z;
    AiMap::GetGridCoord(node, &x, &z);
    return AiMap::GetWorldCoord(x, z);
}

bool GridSpace::Skip(int a, int b, int c) {
    long ax, az, bx, bz, cx, cz;
    AiMap::GetGridCoord(a, &ax, &az);
    AiMap::GetGridCoord(b, &bx, &bz);
    AiMap::GetGridCoord(c, &cx, &cz);
    // 32-bit wrapping products, done unsigned so that wrapping is defined.
    const uint32_t ux = uint32_t(bx - ax), uz = uint32_t(bz - az);
    const uint32_t vx = uint32_t(cx - ax), vz = uint32_t(cz - az);
    const uint32_t uu = ux * ux + uz * uz, vv = vx * vx + vz * vz, uv = ux * vx + uz * vz;
    // Equality holds when the two vectors from a are parallel. For offsets (1, 0) and (2, 1), 1 *
    // 5 differs from 2 * 2, a bend; for (1, 0) and (2, 0), 1 * 4 equals 2 * 2. When c equals a,
    // both sides are 0 and the answer is true.
    return uu * vv == uv * uv;
}

bool GridSpace::AtGoal(int node, int goal, float radius) {
    if (radius < 0.0f) return node == goal;
    const KedoVector3 a = GetPosition(node), b = GetPosition(goal);
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz < radius * radius;
}
