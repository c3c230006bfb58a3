// The AI's restriction map of cells units may not enter. (Stand-in: the map is not built; no cell
// is restricted.)
#pragma once

class RestrictionMap {
public:
    // Builds the 1024 x 1024 bit map from layer 0 of the terrain's no-go zone grid.
    static void Init(unsigned char* noGoGrid) { (void)noGoGrid; }
    static bool GetCellRestriction(float, float) { return false; }
};
