// What the path planner sees of a searchable graph: nodes are integers, steps have costs, the goal
// test may accept a neighbourhood of the goal.
#pragma once

#include "engine/core/KedoVector.h"

class SearchSpace {
public:
    virtual ~SearchSpace() = default;
    // Writes the n-th child (from 0) of node for the unit size and returns true; false when there
    // are no more.
    virtual bool GetNeighbor(int node, int n, int unitSize, int* child) = 0;
    // Every child of node in GetNeighbor's order, at most max of them; their number. Spaces that
    // can list them in one pass override it.
    virtual int GetNeighbors(int node, int unitSize, int* children, int max) {
        int n = 0;
        while (n < max && GetNeighbor(node, n, unitSize, &children[n])) ++n;
        return n;
    }
    virtual float CalculateActualCost(int from, int to) = 0;
    virtual float CalculateHeuristicCost(int node, int goal) = 0;
    virtual KedoVector3 GetPosition(int node) = 0;
    // True when b can be dropped from a path running a -> b -> c.
    virtual bool Skip(int a, int b, int c) = 0;
    virtual bool AtGoal(int node, int goal, float radius) = 0;
};
