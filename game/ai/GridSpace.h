// The AI cell grid as a search space: nodes are cell indices, children the free cells among the
// eight around a cell (diagonals included whatever the cells beside them hold).
#pragma once

#include "game/ai/paths/SearchSpace.h"

class GridSpace : public SearchSpace {
public:
    bool GetNeighbor(int node, int n, int unitSize, int* child) override;
    int GetNeighbors(int node, int unitSize, int* children, int max) override;
    // 1 for a side step, 1.414 for a diagonal one, 0 within a cell.
    float CalculateActualCost(int from, int to) override;
    // 1.5 times the straight distance in cells: progress toward the goal is favoured over the
    // shortest route.
    float CalculateHeuristicCost(int node, int goal) override;
    KedoVector3 GetPosition(int node) override;
    // The three cells lie on one line.
    bool Skip(int a, int b, int c) override;
    // A negative radius asks for the goal cell itself; otherwise the cell centres must be strictly
    // closer than the radius, so a radius of 0 never holds.
    bool AtGoal(int node, int goal, float radius) override;

    static GridSpace sGridSpace;
};
