/*
 * Keeps one static grid of 2-bit cells, each 8 metres wide, and answers from it which cells stop a
 * unit of a given size, where a ray first meets a blocked or a free cell, and which free cell lies
 * near a blocked one. Loading sets the shape first, which zeroes the cells, and then copies the
 * packed bytes over them, so whatever the data lacks reads as free. Queries turn world positions
 * or indices into cell coordinates and clamp them to the grid before a cell is read. The two ray
 * queries share one walk and hand it their unit size through sUnitSize.
 */
#include "game/ai/AiMap.h"

#include "engine/core/KedoFile.h"
#include "host/os/OS.h"

#include <cmath>
#include <cstring>

int AiMap::sCellCount = 0;
int AiMap::sTerMinX = 0;
int AiMap::sTerMaxX = 0;
int AiMap::sTerDX = 0;
int AiMap::sTerMinZ = 0;
int AiMap::sTerMaxZ = 0;
int AiMap::sTerDZ = 0;
int AiMap::FUDGE_FACTOR = 0;
int AiMap::sUnitSize = 1;
uint8_t AiMap::sAiMap[AiMap::kBytes];

namespace {

// The bit of each 2-bit cell value, and the bits that block each unit size.
constexpr int kValueBits[4] = {0, 1, 2, 4};

// The masks nest, so a cell that stops a small unit stops the larger ones too: value 1 blocks
// sizes 1, 2 and 4, value 2 blocks 2 and 4, value 3 blocks only 4. Another size gets no mask,
// which IsCellBlocked takes as blocked everywhere.
int SizeMask(int unitSize) {
    switch (unitSize) {
    case 1:
        return 1;
    case 2:
        return 3;
    case 4:
        return 7;
    default:
        return 0;
    }
}

// Truncation toward 0 of a cell coordinate, kept inside a range that the integer stepping and the
// clipping products cannot overflow (far beyond any grid).
long TruncCell(float v) {
    constexpr float kLimit = 1 << 20;
    // The negated comparison is also true for NaN, which therefore becomes the lower limit instead
    // of reaching the cast.
    if (!(v > -kLimit)) return -long(kLimit);
    if (!(v < kLimit)) return long(kLimit);
    return long(v);
}

// The product is formed in 64 bits, since two cell differences of up to 2^21 would overflow 32.
// The quotient is cut toward 0.
long MulDiv(long a, long b, long c) {
    return long(int32_t(int64_t(a) * int64_t(b) / int64_t(c)));
}

} // namespace

void AiMap::Clear() {
    std::memset(sAiMap, 0, sizeof sAiMap);
    sCellCount = sTerMinX = sTerMaxX = sTerDX = sTerMinZ = sTerMaxZ = sTerDZ = 0;
}

// Scales terrain columns and rows to 8-metre cells: at 16 metres per column the factor is 2, so
// columns -10 to 10 become cells -20 to 20, 40 wide. A spacing that is not finite, below 8 or from
// 1e6 up gives factor 0, hence a grid of no cells, and still returns true. On false the grid stays
// cleared.
bool AiMap::SetShape(int minColumn, int maxColumn, int minRow, int maxRow, float metersPerGrid) {
    Clear();
    FUDGE_FACTOR = std::isfinite(metersPerGrid) && metersPerGrid >= 8.0f && metersPerGrid < 1e6f
                       ? int(metersPerGrid) / 8
                       : 0;
    const int64_t f = FUDGE_FACTOR;
    const int64_t minX = f * minColumn, maxX = f * maxColumn, minZ = f * minRow, maxZ = f * maxRow;
    const int64_t dx = maxX - minX, dz = maxZ - minZ;
    if (dx < 0 || dz < 0 || dx * dz > kMaxCells) {
        host::os::Report(
            "AI grid: a terrain of %lld x %lld cells does not fit the grid of %d cells; no grid\n",
            (long long)dx, (long long)dz, kMaxCells);
        return false;
    }
    sTerMinX = int(minX);
    sTerMaxX = int(maxX);
    sTerDX = int(dx);
    sTerMinZ = int(minZ);
    sTerMaxZ = int(maxZ);
    sTerDZ = int(dz);
    sCellCount = int(dx * dz);
    return true;
}

// Must follow SetShape, whose Clear leaves zeros behind any data shorter than the array.
void AiMap::CopyCells(const uint8_t* data, int size) {
    const int n = size < kBytes ? size : kBytes;
    if (data && n > 0) std::memcpy(sAiMap, data, size_t(n));
}

bool AiMap::LoadBytes(int minColumn, int maxColumn, int minRow, int maxRow, float metersPerGrid,
                      const uint8_t* data, int size) {
    if (!SetShape(minColumn, maxColumn, minRow, maxRow, metersPerGrid)) return false;
    CopyCells(data, size);
    // False reports a wrong size only; the cells that were copied stay in use.
    return size == kBytes;
}

bool AiMap::Load(int minColumn, int maxColumn, int minRow, int maxRow, float metersPerGrid,
                 const char* fileName) {
    if (!fileName) fileName = "";
    // The shape is set before the file is opened, so a missing file still leaves a grid of the
    // right extent with free cells.
    if (!SetShape(minColumn, maxColumn, minRow, maxRow, metersPerGrid)) return false;
    KedoFile file(fileName, "rb");
    if (file.GetEntry() < 0) {
        host::os::Report("AI grid '%s' is missing; every cell counts as free\n", fileName);
        return false;
    }
    const int size = file.Size();
    CopyCells(file.GetData(), size);
    if (size == kBytes) return true;
    host::os::Report("AI grid '%s' holds %d bytes instead of %d; %s\n", fileName, size, kBytes,
                     size < kBytes ? "the cells it lacks count as free" : "the rest is ignored");
    return false;
}

void AiMap::Clamp(long& x, long& z) {
    if (IsEmpty()) return;
    if (x < sTerMinX) x = sTerMinX;
    if (x > sTerMaxX - 1) x = sTerMaxX - 1;
    if (z < sTerMinZ) z = sTerMinZ;
    if (z > sTerMaxZ - 1) z = sTerMaxZ - 1;
}

int AiMap::GetCellValue(long x, long z) {
    if (IsEmpty()) return 0;
    Clamp(x, z);
    const int i = CellIndex(x, z);
    // Four cells share a byte, the first in the top two bits: index 5 is in byte 1, shifted down
    // by 4.
    return (sAiMap[i >> 2] >> (6 - 2 * (i & 3))) & 3;
}

bool AiMap::IsCellBlocked(long x, long z, int unitSize) {
    const int mask = SizeMask(unitSize);
    if (mask == 0) return true;
    return (kValueBits[GetCellValue(x, z)] & mask) != 0;
}

int AiMap::GetCellIndex(float x, float z) {
    if (IsEmpty()) return 0;
    long cx, cz;
    GetGridCoord(KedoVector3(x, 0.0f, z), &cx, &cz);
    Clamp(cx, cz);
    return CellIndex(cx, cz);
}

// The floor comes before the truncation so that negative positions land in the right cell: -4
// metres is -0.5 cells, which must give -1 and not 0.
void AiMap::GetGridCoord(const KedoVector3& position, long* x, long* z) {
    *x = TruncCell(std::floor(position.x * 0.125f));
    *z = TruncCell(std::floor(position.z * 0.125f));
}

void AiMap::GetGridCoord(int index, long* x, long* z) {
    // With no columns, the division by sTerDX below would be by zero.
    if (IsEmpty()) {
        *x = sTerMinX;
        *z = sTerMinZ;
        return;
    }
    *x = sTerMinX + index % sTerDX;
    *z = sTerMinZ + index / sTerDX;
}

// Gives the cell's centre at height 0: cell -1 is centred at -4 metres.
KedoVector3 AiMap::GetWorldCoord(long x, long z) {
    Clamp(x, z);
    return KedoVector3(8.0f * (float(x) + 0.5f), 0.0f, 8.0f * (float(z) + 0.5f));
}

// Tries the four corners and four side middles of a square step cells away, beginning at the
// chosen corner; the first free one wins. With (1, 1) picked the order is (1, 1), (1, 0), (1, -1),
// (0, 1), (0, -1), then the three at -1.
bool AiMap::sMoveToClosestValidLocation(long x, long z, long tx, long tz, int step, int unitSize,
                                        int& index) {
    // The corner nearest the target picks the side the search starts from; ties go to the first
    // corner of this order.
    static constexpr int kCorners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    long best = -1;
    int pick = 0;
    for (int c = 0; c < 4; ++c) {
        const long ddx = x + kCorners[c][0] - tx, ddz = z + kCorners[c][1] - tz;
        const long d = ddx * ddx + ddz * ddz;
        if (best < 0 || d < best) {
            best = d;
            pick = c;
        }
    }
    const int si = kCorners[pick][0], sj = kCorners[pick][1];
    for (int a = 0; a < 3; ++a) {
        const int i = si * (1 - a);
        for (int b = 0; b < 3; ++b) {
            const int j = sj * (1 - b);
            if (i == 0 && j == 0) continue;
            const long cx = x + long(i) * step, cz = z + long(j) * step;
            // IsCellBlocked clamps, so without the range test a place off the grid would pass as
            // its edge cell.
            if (InRange(cx, cz) && !IsCellBlocked(cx, cz, unitSize)) {
                index = CellIndex(cx, cz);
                return true;
            }
        }
    }
    return false;
}

// Leaves index alone when its cell is already free or when no candidate at steps 1 to 3 is.
bool AiMap::MoveToClosestValidLocation(int& index, const int& target, int unitSize) {
    long x, z, tx, tz;
    GetGridCoord(index, &x, &z);
    if (!IsCellBlocked(x, z, unitSize)) return true;
    GetGridCoord(target, &tx, &tz);
    for (int step = 1; step <= 3; ++step) {
        if (sMoveToClosestValidLocation(x, z, tx, tz, step, unitSize, index)) return true;
    }
    return false;
}

bool AiMap::sIsValidCell(long x, long z) {
    return !IsCellBlocked(x, z, sUnitSize);
}

bool AiMap::sTestCellSize(long x, long z) {
    return IsCellBlocked(x, z, sUnitSize);
}

// Uses the ray walk with the test reversed, so it stops at the first free cell.
bool AiMap::FindClosestValidLocation(float x, float z, float dx, float dz, float& t, int unitSize) {
    sUnitSize = unitSize;
    return sRayCast(x, z, dx, dz, t, sIsValidCell);
}

bool AiMap::RayCast(float x, float z, float dx, float dz, float& t, int unitSize) {
    sUnitSize = unitSize;
    return sRayCast(x, z, dx, dz, t, sTestCellSize);
}

// On entry t is the ray's length in multiples of (dx, dz); a hit can only shorten it, and a miss
// leaves it as it was.
bool AiMap::sRayCast(float x, float z, float dx, float dz, float& t, CellTest test) {
    const float px = x * 0.125f, pz = z * 0.125f;
    const float ddx = dx * 0.125f, ddz = dz * 0.125f;
    long x0 = TruncCell(px), z0 = TruncCell(pz);
    long x1 = TruncCell(px + t * ddx), z1 = TruncCell(pz + t * ddz);
    float fx = (px - 0.5f) - float(x0), fz = (pz - 0.5f) - float(z0);

    // Clip the cell segment to the grid rectangle (maxima inclusive).
    auto code = [](long cx, long cz) {
        return (cx < sTerMinX ? 8 : 0) | (cx > sTerMaxX ? 4 : 0) | (cz < sTerMinZ ? 2 : 0) |
               (cz > sTerMaxZ ? 1 : 0);
    };
    int c0 = code(x0, z0), c1 = code(x1, z1);
    while (c0 | c1) {
        // Both ends lie beyond the same side. Past this check the ends differ along the clipped
        // axis, so the divisors below are not zero.
        if (c0 & c1) return false;
        const int c = c0 ? c0 : c1;
        long nx, nz;
        if (c & 8) {
            nx = sTerMinX;
            nz = z0 + MulDiv(z1 - z0, nx - x0, x1 - x0);
        } else if (c & 4) {
            nx = sTerMaxX;
            nz = z0 + MulDiv(z1 - z0, nx - x0, x1 - x0);
        } else if (c & 2) {
            nz = sTerMinZ;
            nx = x0 + MulDiv(x1 - x0, nz - z0, z1 - z0);
        } else {
            nz = sTerMaxZ;
            nx = x0 + MulDiv(x1 - x0, nz - z0, z1 - z0);
        }
        if (c == c0) {
            x0 = nx;
            z0 = nz;
            c0 = code(x0, z0);
        } else {
            x1 = nx;
            z1 = nz;
            c1 = code(x1, z1);
        }
    }

    long deltaX = x1 - x0, deltaZ = z1 - z0;
    int stepX = 1, stepZ = 1;
    float ax = ddx, az = ddz;
    // Mirrors a negative direction so that the walk handles only growing distances; the step keeps
    // the sign.
    if (ddx < 0.0f) {
        fx = -fx;
        deltaX = -deltaX;
        ax = -ax;
        stepX = -1;
    }
    if (ddz < 0.0f) {
        fz = -fz;
        deltaZ = -deltaZ;
        az = -az;
        stepZ = -1;
    }

    long cx = x0, cz = z0;
    bool hitOnX = false, hit = false;
    if (ax > az) {
        // Positive e means the ray reaches the z border before the x border. From a cell centre
        // with ax 1 and az 0.5, e starts at -0.25, so x steps first; e is then 0.25 and z steps.
        float e = (0.5f - fx) * az - (0.5f - fz) * ax;
        long zLeft = deltaZ;
        for (long n = 0; n <= deltaX && !hit; ++n) {
            if (test(cx, cz)) {
                hit = hitOnX = true;
                break;
            }
            if (e > 0.0f && zLeft-- > 0) {
                cz += stepZ;
                e -= ax;
                if (test(cx, cz)) {
                    hit = true;
                    break;
                }
            }
            cx += stepX;
            e += az;
        }
    } else {
        float e = (0.5f - fz) * ax - (0.5f - fx) * az;
        long xLeft = deltaX;
        for (long n = 0; n <= deltaZ && !hit; ++n) {
            if (test(cx, cz)) {
                hit = true;
                break;
            }
            if (e > 0.0f && xLeft-- > 0) {
                cx += stepX;
                e -= az;
                if (test(cx, cz)) {
                    hit = hitOnX = true;
                    break;
                }
            }
            cz += stepZ;
            e += ax;
        }
    }
    if (!hit) return false;

    const float c = hitOnX ? float(cx) : float(cz);
    const float p = hitOnX ? px : pz;
    const float d = hitOnX ? ddx : ddz;
    // The hit point is set a tenth of a cell inside the near side: from 2.5 into cell 5 the entry
    // is 5.1, and at one cell per unit of t that gives 2.6.
    const float entry = c > p ? c + 0.1f : c + 0.9f;
    const float tHit = d == 0.0f ? 1e30f : (entry - p) / d;
    if (tHit < 0.0f)
        t = 0.0f;
    else if (tHit < t)
        t = tHit;
    return true;
}
