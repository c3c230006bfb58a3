// The AI's static picture of where ground units may go: a grid of 8 m cells over the mission's
// terrain, each with a 2-bit value saying which unit sizes it blocks, read once per mission from the
// mission's ".AIM" file. Cell (x, z) covers [8x, 8x + 8) x [8z, 8z + 8) metres.
//
// A unit size is 1 (small), 2 (medium) or 4 (large); every other size finds every cell blocked.
// Cell values: 0 free; 1 blocks every size; 2 blocks sizes 2 and 4; 3 blocks size 4.
//
// Before any grid is loaded, and after a grid is refused, the valid range is empty: cell queries
// then answer as for free cells and never read the buffer.
#pragma once

#include "engine/core/KedoVector.h"

#include <cstdint>

class KedoCamera;
class Terrain;

class AiMap {
public:
    static constexpr int kBytes = 262144;
    static constexpr int kMaxCells = kBytes * 4;
    static constexpr float kCellSize = 8.0f;

    // Clears the grid, takes its shape from the terrain's extents (in terrain grid cells of
    // metersPerGrid metres: minimum and maximum column, minimum and maximum row) and reads the cells
    // from the file. A grid with more cells than the buffer holds is refused (empty grid). A missing
    // or short file leaves the cells it does not hold free. Each of these is reported; false then.
    static bool Load(int minColumn, int maxColumn, int minRow, int maxRow, float metersPerGrid,
                     const char* fileName);
    // The same over bytes in memory (at most kBytes of them are used).
    static bool LoadBytes(int minColumn, int maxColumn, int minRow, int maxRow, float metersPerGrid,
                          const uint8_t* data, int size);
    // Back to the state before the first load: no cells, every query answers free.
    static void Clear();

    static bool IsCellBlocked(long x, long z, int unitSize);
    // The cell value (0..3) of a clamped cell; 0 for an empty grid.
    static int GetCellValue(long x, long z);
    static int GetCellIndex(float x, float z);
    // floor(X / 8), floor(Z / 8); not moved into the valid range.
    static void GetGridCoord(const KedoVector3& position, long* x, long* z);
    static void GetGridCoord(int index, long* x, long* z);
    // The centre of the clamped cell, y = 0.
    static KedoVector3 GetWorldCoord(long x, long z);
    static bool MoveToClosestValidLocation(int& index, const int& target, int unitSize);
    // Walks from (x, z) along (dx, dz) up to parameter t; true at the first cell free for the unit
    // size, with t lowered to where it is entered.
    static bool FindClosestValidLocation(float x, float z, float dx, float dz, float& t, int unitSize);
    // The same walk, stopping at the first cell blocked for the unit size.
    static bool RayCast(float x, float z, float dx, float dz, float& t, int unitSize);
    // Debug drawing of the cells around a point within the half sizes: draws nothing in this game.
    static void Display(Terrain*, KedoCamera*, const KedoVector3&, const KedoVector3&) {}

    static bool IsEmpty() { return sTerDX <= 0 || sTerDZ <= 0; }
    static bool InRange(long x, long z) {
        return x >= sTerMinX && x < sTerMaxX && z >= sTerMinZ && z < sTerMaxZ;
    }
    static int CellIndex(long x, long z) { return int((x - sTerMinX) + long(sTerDX) * (z - sTerMinZ)); }
    static void Clamp(long& x, long& z);

    static int sCellCount, sTerMinX, sTerMaxX, sTerDX, sTerMinZ, sTerMaxZ, sTerDZ;
    static int FUDGE_FACTOR;
    static uint8_t sAiMap[kBytes];

private:
    static bool SetShape(int minColumn, int maxColumn, int minRow, int maxRow, float metersPerGrid);
    static void CopyCells(const uint8_t* data, int size);
    using CellTest = bool (*)(long x, long z);
    static bool sRayCast(float x, float z, float dx, float dz, float& t, CellTest test);
    static bool sIsValidCell(long x, long z);
    static bool sTestCellSize(long x, long z);
    static bool sMoveToClosestValidLocation(long x, long z, long tx, long tz, int step, int unitSize,
                                            int& index);
    static int sUnitSize;
};
