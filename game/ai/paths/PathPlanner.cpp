/*
 * Runs one search at a time through static state: FindPath stores the space, the path and both
 * ends, and each Update call advances the shared finder by a slice. The finder puts its questions
 * about costs, neighbours and the goal to sSearchSpace, so that must be set before a search is
 * started. When a search ends with a result, ConstructPath walks the parent links and appends
 * points to sPath, on which the planner holds a reference until ReleasePath.
 */
#include "game/ai/paths/PathPlanner.h"

#include "game/ai/paths/AiPath.h"
#include "game/ai/paths/SearchSpace.h"

SearchSpace* PathPlanner::sSearchSpace = nullptr;
AiPath* PathPlanner::sPath = nullptr;
int PathPlanner::sSrcLoc = 0;
int PathPlanner::sDestLoc = 0;

float PathPlanner::PathFinder::GetNodeCost(const PathNode& node) {
    // Reads through the parent link, so it may be asked only of a node that has one.
    return sSearchSpace->CalculateActualCost(node.parent->node, node.node);
}

float PathPlanner::PathFinder::GetNodeHeuristicCost(int node) {
    return sSearchSpace->CalculateHeuristicCost(node, sDestLoc);
}

int PathPlanner::PathFinder::EnumerateChildren(int node, int* children) {
    return sSearchSpace->GetNeighbors(node, unitSize, children, kMaxChildren);
}

bool PathPlanner::PathFinder::AtGoal(int node, int goal) {
    return sSearchSpace->AtGoal(node, goal, goalRadius);
}

PathPlanner::PathFinder& PathPlanner::Finder() {
    // Made on first use: its heap and node pool come from the engine's allocators.
    static PathFinder finder;
    return finder;
}

void PathPlanner::ReleasePath() {
    if (sPath) sPath->Release();
    sPath = nullptr;
    Finder().Reset();
}

void PathPlanner::Reset() {
    sSearchSpace = nullptr;
    ReleasePath();
}

void PathPlanner::FindPath(SearchSpace* space, int& src, int& dest, int unitSize, AiPath* path,
                           float radius) {
    Reset();
    sSearchSpace = space;
    sPath = path;
    if (sPath) {
        sPath->AddRef();
        sPath->RemoveAllPoints();
    }
    sSrcLoc = src;
    sDestLoc = dest;
    Finder().unitSize = unitSize;
    Finder().goalRadius = radius;
    Finder().PathRequest(src, dest);
}

// Needs the space and path left by FindPath and does nothing without them. The stored ends are
// swapped before the request because the heuristic reads sDestLoc.
void PathPlanner::FindReversePath() {
    if (!sPath || !sSearchSpace) return;
    sPath->RemoveAllPoints();
    Finder().goalRadius = -1.0f;
    const int old = sSrcLoc;
    sSrcLoc = sDestLoc;
    sDestLoc = old;
    Finder().PathRequest(sSrcLoc, sDestLoc);
}

int PathPlanner::GetNodesExplored() {
    return Finder().GetNodesExplored();
}

void PathPlanner::ConstructPath(const KedoPathNode<int, float>* first) {
    if (!sPath || !sSearchSpace || !first) return;
    auto append = [](const KedoPathNode<int, float>* n) {
        sPath->Append(PathPoint(sSearchSpace->GetPosition(n->node), 0.0f, 0u, 1.0f, 0.0f, KedoQuaternion()));
        sPath->totalCost = n->cost;
    };
    const KedoPathNode<int, float>* a = first;
    const KedoPathNode<int, float>* b = a->parent;
    const KedoPathNode<int, float>* c = b ? b->parent : nullptr;
    // With n0 to n3 straight and a turn before n4, n0 is appended, the inner loop slides to a =
    // n2, b = n3, and n3 and n4 follow after the loop.
    while (c) {
        append(a);
        while (c && sSearchSpace->Skip(a->node, b->node, c->node)) {
            a = b;
            b = c;
            c = c->parent;
        }
        a = b;
        b = c;
        if (c) c = c->parent;
    }
    append(a);
    if (b) append(b);
}

bool PathPlanner::Update(int steps) {
    if (!sPath) return true;
    const bool done = Finder().Update(steps);
    if (done && Finder().GetResult()) ConstructPath(Finder().GetResult());
    return done;
}
