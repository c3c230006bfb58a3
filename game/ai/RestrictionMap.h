// The AI's restriction map of cells units may not enter. (Stand-in: the map is not built; no cell
// is restricted.)
#pragma once

class RestrictionMap {
public:
    // Builds the 1024 x 1024 bit map from layer 0 of the terrain's no-go zone grid.
    static void Init(unsigned char* noGoGrid) { (void)noGoGrid; }
    // Whether the world position lies in a restricted cell or outside the map. (Stand-in: a query
    // that a test may install; without one nothing is restricted.)
    static bool GetCellRestriction(float x, float z) { return sQuery && sQuery(x, z); }
    using Query = bool (*)(float x, float z);
    static inline Query sQuery = nullptr;
};
