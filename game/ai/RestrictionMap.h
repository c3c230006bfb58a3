// Ground cells where player-driven units may not go: 1024 x 1024 cells of 8 m, one bit each, built
// by the terrain from its no-go layer. Row i follows world x, column j world z; cell i covers
// x from 8i - 4092 up to 8i - 4084. Positions outside the map are restricted, which keeps players in
// the playing area; before any terrain has built a map nothing is.
#pragma once

#include <cstdint>

class RestrictionMap {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kBytes = kWidth * kWidth / 8;
    static constexpr int kLayerBytes = kWidth * kWidth / 4;

    // Builds the map from the terrain's layer: 1024 rows of 256 bytes, four 2-bit fields a byte,
    // the first in bits 7-6; a field whose low bit is set restricts its cell. A null layer leaves
    // every cell of the map free.
    static void Init(const unsigned char* layer);
    static bool GetCellRestriction(float x, float z);
    // Back to no map (start-up state).
    static void Reset();

    // Tests of callers may answer in place of the map.
    using Query = bool (*)(float x, float z);
    static inline Query sQuery = nullptr;

    static uint8_t sMap[kBytes];
    static int mWidth;
    static int mNumCells;
    static float mCellSize;
    static float mCellSizeAspect;
};
