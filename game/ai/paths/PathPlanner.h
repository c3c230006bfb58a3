// The one path planner of the game: an A* search over a search space run in slices, whose result
// becomes a path of world points with the straight runs collapsed.
#pragma once

#include "engine/core/KedoPathFinder.h"

class AiPath;
class KedoCamera;
class Path;
class SearchSpace;

class PathPlanner {
public:
    // The search answered through the current search space.
    class PathFinder : public KedoPathFinder<int, float> {
    public:
        static constexpr int kHeapLimit = 10000;
        // The manager ends a search after at most 3,420 expansions (45 slices of 76), each
        // generating at most 8 nodes.
        static constexpr int kNodeLimit = 32768;
        PathFinder() : KedoPathFinder(kHeapLimit, kNodeLimit) {}

        int unitSize = 1;
        // Metres; negative asks for the goal node itself.
        float goalRadius = -1.0f;

    protected:
        float GetNodeCost(const PathNode& node) override;
        float GetNodeHeuristicCost(int node) override;
        int EnumerateChildren(int node, int* children) override;
        bool AtGoal(int node, int goal) override;
    };

    // Resets the planner and starts a forward search whose result goes into path (which gets a
    // reference and loses its points).
    static void FindPath(SearchSpace* space, int& src, int& dest, int unitSize, AiPath* path, float radius);
    // Restarts the current search from its goal back to its start, with an exact goal.
    static void FindReversePath();
    // At most steps + 1 expansions; true when the search has finished (the path is filled on
    // success), false when it needs more slices. True when nothing is being planned.
    static bool Update(int steps);
    static int GetNodesExplored();
    // Appends the points of a found path (first node onward) to the current path.
    static void ConstructPath(const KedoPathNode<int, float>* first);
    static void ReleasePath();
    static void Reset();
    static void Clean() { Reset(); }
    // Debug drawing of a planned path: draws nothing in this game.
    static void Display(KedoCamera*, const Path*) {}

    static PathFinder& Finder();
    static SearchSpace* sSearchSpace;
    static AiPath* sPath;
    static int sSrcLoc, sDestLoc;
};
