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

TEST(KedoPathFinder, SlicesAndTheFoundPathRunFromStartToGoal) {
    LineFinder finder(64);
    finder.PathRequest(2, 7);
    EXPECT_FALSE(finder.Update(0)); // one expansion a slice
    EXPECT_EQ(finder.GetNodesExplored(), 1);
    while (!finder.Update(0)) {
    }
    std::vector<int> path;
    for (const auto* n = finder.GetResult(); n; n = n->parent) path.push_back(n->node);
    EXPECT_EQ(path, (std::vector<int>{2, 3, 4, 5, 6, 7}));

    // A pool too small for the way: the search runs out and fails.
    LineFinder small(4);
    small.PathRequest(0, 9);
    while (!small.Update(10)) {
    }
    EXPECT_EQ(small.GetResult(), nullptr);
}

} // namespace
