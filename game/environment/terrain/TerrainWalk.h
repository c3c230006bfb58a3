// The ray walk over the terrain's height grid, shared by the terrain's own queries and its
// collision shape, which walks a height table in line rather than through a call: most of its
// walks test a cell or two, and the call would cost as much as the test.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "engine/core/KedoVector.h"
#include "game/environment/WorldGrid.h"

namespace TerrainWalk {

// floor(v) as an integer, without the library call the floor function costs without SSE4.1.
// Beyond 2^24 cells (far outside the largest world, where every cell reads the edge heights) the
// result saturates, and a value that is no number counts as 0: a grid file can make a metre
// almost any number of cells, and the conversion must never leave the integers' range.
inline int FloorInt(float v) {
    constexpr float kLimit = 16777216.0f;
    // One test sends every such value aside.
    if (!(std::fabs(v) < kLimit)) return v != v ? 0 : v < 0.0f ? -(1 << 24) : 1 << 24;
    const int i = int(v);
    // The truncation rounds a negative fraction up: one less then, without a branch (its sign is
    // the walk's direction, which changes from one ray to the next).
    return i - int(float(i) > v);
}

// A grid coordinate held to the range FloorInt saturates at (no number counts as 0), so that the
// coordinate and its cell agree: a sample beyond it lies on the saturated cell's corner, not at a
// fraction of millions of cells from it.
inline float ClampToGrid(float v) {
    constexpr float kLimit = 16777216.0f;
    if (std::fabs(v) < kLimit) return v;
    return v != v ? 0.0f : v < 0.0f ? -kLimit : kLimit;
}

// -v when `flip`, else v: the sign bit turned, as negation turns it.
inline float FlipIf(float v, bool flip) {
    return std::bit_cast<float>(std::bit_cast<uint32_t>(v) ^ (uint32_t(flip) << 31));
}

// A ray in grid units with what every cell test of one walk shares: the height step in grid units
// and its inverse, the parameter limit and the start tolerance. The world's scale globals are read
// once here rather than again after every height read.
struct GridRay {
    KedoVector3 P, D;
    float s, k, dk, limit, tolerance;

    GridRay(const KedoVector3& start, const KedoVector3& direction, const float* t)
        : P(start), D(direction), s(HEIGHT_GRANULARITY * GRIDS_PER_METER), k(1.0f / s), dk(D.y * k),
          limit(t ? *t : HUGE_VALF), tolerance(-0.01f * METERS_PER_GRID) {}
};

// Tests the two triangles of cell (x, z) with corner heights h00 (x, z), h10 (x + 1, z), h01
// (x, z + 1) and h11 (x + 1, z + 1).
[[gnu::always_inline]] inline bool CellHit(const GridRay& r, int x, int z, int h00, int h10, int h01, int h11,
                                           float* t, KedoVector3* normal) {
    const float u0 = r.P.x - float(x), w0 = r.P.z - float(z);
    // Both faces hold corner (x, z): the start's height above it in the faces' measure is shared.
    const float above = (r.P.y - float(h00) * r.s) * r.k;

    // One triangle: its normal n in height steps, and whether a hit at local (u, w) is inside it.
    auto face = [&](float nX, float nZ, bool first) {
        const float d = r.D.x * nX + r.dk + r.D.z * nZ;
        if (d >= 0.0f) return false; // along or away from the face: only faces met from above count
        const float dist = u0 * nX + above + w0 * nZ;
        // A start below the face by up to a hundredth of a cell in the face's measure still counts.
        if (dist < r.tolerance) return false;
        const float th = dist / -d;
        if (th >= r.limit) return false;
        const float u = u0 + th * r.D.x, w = w0 + th * r.D.z;
        const bool inside =
            first ? (w <= u) & (w >= 0.0f) & (u <= 1.0f) : (u <= w) & (u >= 0.0f) & (w <= 1.0f);
        if (!inside) return false;
        if (t) *t = th;
        if (normal) {
            const float inv = 1.0f / std::sqrt(nX * nX + r.k * r.k + nZ * nZ);
            *normal = KedoVector3(nX * inv, r.k * inv, nZ * inv);
        }
        return true;
    };
    if (face(float(h00 - h10), float(h10 - h11), true)) return true;
    return face(float(h01 - h11), float(h00 - h01), false);
}

// The cell walk of Intersect over the whole of its segment.
template <class Height>
[[gnu::always_inline]] inline bool WalkCells(const Height& height, const KedoVector3& start,
                                             const KedoVector3& direction, float* t, KedoVector3* normal) {
    const KedoVector3 P(start.x * GRIDS_PER_METER, start.y * GRIDS_PER_METER, start.z * GRIDS_PER_METER);
    const KedoVector3 D(direction.x * GRIDS_PER_METER, direction.y * GRIDS_PER_METER,
                        direction.z * GRIDS_PER_METER);
    int x = FloorInt(P.x), z = FloorInt(P.z);
    const int xEnd = FloorInt(P.x + *t * D.x), zEnd = FloorInt(P.z + *t * D.z);
    const GridRay ray(P, D, t);
    // A ray that stays clear above every vertex of the cells it could cross meets none of their
    // faces: most shots fly so, and their walks are spared. The cells take a cell more on every
    // side, for the crossings the walk's error term might add, and the height a margin far above
    // the rounding of the face tests.
    if constexpr (requires(int h) { height.Highest(x, z, x, z, h); }) {
        constexpr float kClearance = 1.0f / 32.0f; // in grid units
        int highest;
        if (height.Highest(std::min(x, xEnd) - 1, std::min(z, zEnd) - 1, std::max(x, xEnd) + 2,
                           std::max(z, zEnd) + 2, highest) &&
            std::min(P.y, P.y + *t * D.y) > float(highest) * ray.s + kClearance)
            return false;
    }
    int nx = xEnd - x, nz = zEnd - z;
    // A walk backwards along an axis mirrors it: the signs are turned without a branch, since the
    // directions of a turn's rays come in any mix.
    const bool backX = D.x < 0.0f, backZ = D.z < 0.0f;
    const float ex = FlipIf((P.x - 0.5f) - float(x), backX), ez = FlipIf((P.z - 0.5f) - float(z), backZ);
    const float ax = FlipIf(D.x, backX), az = FlipIf(D.z, backZ);
    nx = backX ? -nx : nx;
    nz = backZ ? -nz : nz;
    const int stepX = 1 - 2 * int(backX), stepZ = 1 - 2 * int(backZ);
    // The corner heights of the cell under test. Neighbouring cells share an edge: a step keeps the
    // two corners on it and reads only the two across. The steps are forced inline: called, they
    // would keep the walk's state in memory and build their closures on every call of the walk.
    int h00, h10, h01, h11;
    if constexpr (requires { height.Corners(x, z, h00, h10, h01, h11); }) {
        height.Corners(x, z, h00, h10, h01, h11);
    } else {
        h00 = height(x, z);
        h10 = height(x + 1, z);
        h01 = height(x, z + 1);
        h11 = height(x + 1, z + 1);
    }
    auto moveX = [&]() __attribute__((always_inline)) {
        x += stepX;
        if (stepX > 0) {
            h00 = h10;
            h01 = h11;
            h10 = height(x + 1, z);
            h11 = height(x + 1, z + 1);
        } else {
            h10 = h00;
            h11 = h01;
            h00 = height(x, z);
            h01 = height(x, z + 1);
        }
    };
    auto moveZ = [&]() __attribute__((always_inline)) {
        z += stepZ;
        if (stepZ > 0) {
            h00 = h01;
            h10 = h11;
            h01 = height(x, z + 1);
            h11 = height(x + 1, z + 1);
        } else {
            h01 = h00;
            h11 = h10;
            h00 = height(x, z);
            h10 = height(x + 1, z);
        }
    };
    // A line walk over the cells: the error term says when the segment crosses into the next row
    // across the minor axis; that cell is tested before the walk moves on along the major axis, so
    // both cells at a crossing are tested in the order the segment meets them. Each major axis has
    // one loop with a single cell test, a crossing's cell being tested on the next pass: most walks
    // test a cell or two, and the walk's code is fetched afresh far more often than it loops.
    auto walk = [&](auto major) __attribute__((always_inline)) {
        constexpr bool xMajor = decltype(major)::value;
        const int n = xMajor ? nx : nz;
        const float aMajor = xMajor ? ax : az, aMinor = xMajor ? az : ax;
        float e = xMajor ? (0.5f - ex) * az - (0.5f - ez) * ax : (0.5f - ez) * ax - (0.5f - ex) * az;
        if (n < 0) return false;
        int i = 0;
        bool crossed = false; // the move across for major step i has been made
        for (;;) {
            if (CellHit(ray, x, z, h00, h10, h01, h11, t, normal)) return true;
            if (!crossed && e > 0.0f) {
                e -= aMajor;
                crossed = true;
                if (xMajor)
                    moveZ();
                else
                    moveX();
                continue;
            }
            if (i == n) return false;
            ++i;
            crossed = false;
            if (xMajor)
                moveX();
            else
                moveZ();
            e += aMinor;
        }
    };
    if (ax > az) return walk(std::true_type());
    return walk(std::false_type());
}

// The longest walk, in cells along either axis: twice the world's side, which crosses the whole
// world from any point of it.
inline float LongestWalk() {
    return 2.0f * float(WORLD_SIZE);
}

// The cell walk of GetIntersection, reading corner heights through `height` (int(int x, int z)),
// over the segment from `start` to `start + *t * direction`: on a hit, true with *t the hit's
// parameter. A segment reaching farther than LongestWalk() cells is walked that far and meets
// nothing beyond, so that its work is bounded by the world and not by an outside number (a camera
// class set a hundred thousand kilometres back).
template <class Height>
[[gnu::always_inline]] inline bool Intersect(const Height& height, const KedoVector3& start,
                                             const KedoVector3& direction, float* t, KedoVector3* normal) {
    const float reach = std::max(std::fabs(direction.x), std::fabs(direction.z)) * GRIDS_PER_METER * *t;
    const float longest = LongestWalk();
    if (!(reach > longest)) return WalkCells(height, start, direction, t, normal);
    const float whole = *t;
    *t = whole * (longest / reach);
    if (WalkCells(height, start, direction, t, normal)) return true;
    *t = whole;
    return false;
}

} // namespace TerrainWalk
