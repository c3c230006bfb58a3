#include "engine/core/KedoPathFinder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using CloseList = KedoPathCloseList<int, float>;

TEST(KedoPathCloseList, FindsEveryNodeUntilEmptiedAndRefusesPastItsPool) {
    CloseList list(100);
    // Ids that crowd into few table slots, and far apart ones.
    std::vector<int> ids;
    for (int i = 0; i < 100; ++i) ids.push_back(i % 2 ? i * 65536 : -i * 7);
    for (int id : ids) {
        ASSERT_EQ(list.Find(id), nullptr) << id;
        ASSERT_NE(list.Insert({id, float(id), 0.0f, nullptr}), nullptr) << id;
    }
    EXPECT_EQ(list.Insert({12345, 0.0f, 0.0f, nullptr}), nullptr); // the pool is full
    for (int id : ids) {
        ASSERT_NE(list.Find(id), nullptr) << id;
        EXPECT_EQ(list.Find(id)->cost, float(id));
    }
    EXPECT_EQ(list.Find(12345), nullptr);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    for (int id : ids) EXPECT_EQ(list.Find(id), nullptr) << id;
    EXPECT_NE(list.Insert({ids[5], 1.0f, 0.0f, nullptr}), nullptr);
    EXPECT_EQ(list.Find(ids[5])->cost, 1.0f);
}

// A line of nodes 0 .. 9, each joined to its neighbours; the goal test is the node itself.
class LineFinder : public KedoPathFinder<int, float> {
public:
    LineFinder(int nodeLimit) : KedoPathFinder(16, nodeLimit) {}

protected:
    float GetNodeCost(const PathNode&) override { return 1.0f; }
    float GetNodeHeuristicCost(int) override { return 0.0f; }
    int EnumerateChildren(int node, int* children) override {
        int n = 0;
        if (node > 0) children[n++] = node - 1;
        if (node < 9) children[n++] = node + 1;
        return n;
    }
    bool AtGoal(int node, int goal) override { return node == goal; }
};

// The same line, whose goal test accepts any node within one of the goal.
class NearFinder : public LineFinder {
public:
    using LineFinder::LineFinder;

protected:
    bool AtGoal(int node, int goal) override { return node >= goal - 1 && node <= goal + 1; }
};

std::vector<int> Nodes(const KedoPathNode<int, float>* first) {
    std::vector<int> path;
    for (const auto* n = first; n; n = n->parent) path.push_back(n->node);
    return path;
}

TEST(KedoPathFinder, SlicesAndTheFoundPathRunFromStartToGoal) {
    LineFinder finder(64);
    finder.PathRequest(2, 7);
    EXPECT_FALSE(finder.Update(0)); // one expansion a slice
    EXPECT_EQ(finder.GetNodesExplored(), 1);
    while (!finder.Update(0)) {
    }
    EXPECT_EQ(Nodes(finder.GetResult()), (std::vector<int>{2, 3, 4, 5, 6, 7}));

    // A pool too small for the way: the search runs out and fails.
    LineFinder small(4);
    small.PathRequest(0, 9);
    while (!small.Update(10)) {
    }
    EXPECT_EQ(small.GetResult(), nullptr);
}

// The whole search in one call ends on the goal node itself, whatever the goal test of the slices
// says, and counts no expansions.
TEST(KedoPathFinder, TheWholeSearchEndsOnTheGoalNodeItself) {
    NearFinder sliced(64);
    sliced.PathRequest(2, 7);
    while (!sliced.Update(0)) {
    }
    EXPECT_EQ(Nodes(sliced.GetResult()), (std::vector<int>{2, 3, 4, 5, 6}));

    NearFinder whole(64);
    const auto* first = whole.CalculatePath(2, 7);
    EXPECT_EQ(first, whole.GetResult());
    EXPECT_EQ(Nodes(first), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(whole.GetNodesExplored(), 0);
    EXPECT_EQ(Nodes(whole.CalculatePath(9, 0)), (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(Nodes(whole.CalculatePath(4, 4)), (std::vector<int>{4}));

    // A goal off the line is never reached: the search runs out.
    EXPECT_EQ(whole.CalculatePath(0, 12), nullptr);
    EXPECT_EQ(whole.GetResult(), nullptr);
}

} // namespace
