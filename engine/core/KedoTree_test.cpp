/*
 * Checks a red-black tree by walking all of it and by comparing it with an ordinary set fed the
 * same operations. CheckTree gathers the keys in order through CheckSubtree, which tests links,
 * colours and black heights on the way, and hands the keys back for the caller to compare. Except
 * in the last test, which uses the pooled tree types, nodes come from a counting allocator, so the
 * live count shows whether a node was freed, kept by an outside reference or never made.
 */
#include "engine/core/KedoTree.h"

#include "engine/core/CountingAllocator_test.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

template <class T, class Key>
using Node = typename KedoTree<T, Key>::KedoTreeNode;

// Checks every red-black and bookkeeping rule; returns the black height of the subtree.
template <class T, class Key>
int CheckSubtree(const Node<T, Key>* n, const Node<T, Key>* parent, std::vector<Key>& keys) {
    // An empty subtree has black height 1, so a lone black node returns 2 and a lone red one
    // returns 1.
    if (!n) return 1;
    EXPECT_EQ(n->GetParent(), parent) << "parent link of key " << n->GetKey();
    EXPECT_TRUE(n->IsInTree());
    EXPECT_TRUE(n->IsLive());
    if (n->IsRed()) {
        EXPECT_FALSE(n->GetLeft() && n->GetLeft()->IsRed()) << "red child under red key " << n->GetKey();
        EXPECT_FALSE(n->GetRight() && n->GetRight()->IsRed()) << "red child under red key " << n->GetKey();
    }
    int left = CheckSubtree<T, Key>(n->GetLeft(), n, keys);
    keys.push_back(n->GetKey());
    int right = CheckSubtree<T, Key>(n->GetRight(), n, keys);
    EXPECT_EQ(left, right) << "black heights differ under key " << n->GetKey();
    return left + (n->IsBlack() ? 1 : 0);
}

template <class T, class Key>
std::vector<Key> CheckTree(const KedoTree<T, Key>& tree) {
    std::vector<Key> keys;
    if (tree.GetRoot()) {
        EXPECT_TRUE(tree.GetRoot()->IsBlack());
    }
    CheckSubtree<T, Key>(tree.GetRoot(), nullptr, keys);
    EXPECT_EQ(int(keys.size()), tree.GetCount());
    // Strictly less, so a duplicate key fails as well as a misplaced one; with fewer than two keys
    // nothing is compared.
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1], keys[i]);
    // Iteration by Minimum and Next agrees with the in-order walk.
    std::vector<Key> walked;
    for (auto* n = tree.GetFirst(); n; n = n->Next()) walked.push_back(n->GetKey());
    EXPECT_EQ(walked, keys);
    return keys;
}

// Measures the number of nodes on each path from the root to a null link. The caller starts
// shortest high and longest low, so that the first null link sets both.
void Depths(const RedBlackNode* n, int depth, int& shortest, int& longest) {
    if (!n) {
        shortest = std::min(shortest, depth);
        longest = std::max(longest, depth);
        return;
    }
    Depths(n->GetLeft(), depth + 1, shortest, longest);
    Depths(n->GetRight(), depth + 1, shortest, longest);
}

// A value that counts its destructions, to see the node destroy its value.
struct Tracked {
    static int destroyed;
    int v = 0;
    Tracked(int x = 0) : v(x) {}
    // Copying adds nothing to the count, but the copy's own destruction does, so temporaries
    // passed to Insert are counted too.
    Tracked(const Tracked&) = default;
    ~Tracked() { ++destroyed; }
};
int Tracked::destroyed = 0;

TEST(KedoTree, KeepsInvariantsUnderRandomInsertsAndRemovals) {
    CountingAllocator alloc;
    {
        KedoTree<int, unsigned int> tree(&alloc);
        std::set<unsigned int> model;
        // The fixed seed makes a failing step number repeatable.
        std::mt19937 rng(12345);
        // 401 possible keys over 4000 steps, so duplicate inserts and successful finds both come
        // up often.
        std::uniform_int_distribution<unsigned int> keyDist(0, 400);
        for (int step = 0; step < 4000; ++step) {
            unsigned int key = keyDist(rng);
            if (rng() % 3 != 0) {
                auto* node = tree.Insert(int(key) * 2, key);
                // The set reports whether the key was new, and Insert must agree by returning null
                // just for a duplicate.
                bool fresh = model.insert(key).second;
                EXPECT_EQ(node != nullptr, fresh) << "step " << step;
                if (node) {
                    EXPECT_EQ(node->GetValue(), int(key) * 2);
                }
            } else {
                auto* node = tree.Find(key);
                EXPECT_EQ(node != nullptr, model.count(key) == 1) << "step " << step;
                if (node) {
                    tree.Remove(node);
                    model.erase(key);
                }
            }
            std::vector<unsigned int> keys = CheckTree(tree);
            ASSERT_EQ(keys, std::vector<unsigned int>(model.begin(), model.end())) << "step " << step;
            ASSERT_EQ(alloc.live, int(model.size()));
        }
        // Empty it by removals alone, which exercises every fix-up case on the way down.
        while (auto* first = tree.GetFirst()) {
            tree.Remove(first);
            CheckTree(tree);
        }
        EXPECT_EQ(tree.GetRoot(), nullptr);
    }
    // The inner scope has destroyed the tree by now, so a block it failed to give back would still
    // count.
    EXPECT_EQ(alloc.live, 0);
}

TEST(KedoTree, AscendingInsertsStayBalanced) {
    CountingAllocator alloc;
    KedoTree<int, int> tree(&alloc);
    // Ascending keys are the worst case for a plain search tree, which would become a chain 1000
    // nodes deep.
    for (int k = 1; k <= 1000; ++k) ASSERT_NE(tree.Insert(k, k), nullptr);
    std::vector<int> keys = CheckTree(tree);
    ASSERT_EQ(keys.size(), 1000u);
    EXPECT_EQ(keys.front(), 1);
    EXPECT_EQ(keys.back(), 1000);
    int shortest = 1 << 30, longest = 0;
    Depths(tree.GetRoot(), 0, shortest, longest);
    // With equal black heights and no red child under a red node, the longest path can at most
    // alternate red and black: if the shortest has 8 nodes, all black, the longest has 16 at most.
    EXPECT_LE(longest, 2 * shortest);
}

TEST(KedoTree, DuplicateKeyIsRejected) {
    CountingAllocator alloc;
    KedoTree<int, unsigned int> tree(&alloc);
    auto* first = tree.Insert(1, 7);
    ASSERT_NE(first, nullptr);
    // A different value is offered, so that the later check for 1 shows the first value was not
    // overwritten.
    EXPECT_EQ(tree.Insert(2, 7), nullptr);
    EXPECT_EQ(tree.GetCount(), 1);
    EXPECT_EQ(tree.Find(7), first);
    EXPECT_EQ(first->GetValue(), 1);
    EXPECT_EQ(alloc.live, 1);
}

TEST(KedoTree, NewNodeState) {
    CountingAllocator alloc;
    KedoTree<int, int> tree(&alloc);
    auto* node = tree.Insert(5, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetAllocatorIndex(), alloc.GetIndex());
    EXPECT_TRUE(node->IsLive());
    EXPECT_TRUE(node->IsInTree());
    // This one reference is the tree's; a caller that wants the node to outlive its removal must
    // add its own.
    EXPECT_EQ(node->GetRefCount(), 1);
    EXPECT_TRUE(node->IsBlack()); // the root is always black
    EXPECT_EQ(tree.GetFirst(), node);
    EXPECT_EQ(node->Minimum(), node);
    EXPECT_EQ(node->Next(), nullptr);
}

TEST(KedoTree, RemovingOnlyNodeEmptiesTree) {
    CountingAllocator alloc;
    KedoTree<int, int> tree(&alloc);
    tree.Remove(tree.Insert(5, 1));
    EXPECT_EQ(tree.GetRoot(), nullptr);
    EXPECT_EQ(tree.GetCount(), 0);
    EXPECT_EQ(tree.GetFirst(), nullptr);
    EXPECT_EQ(alloc.live, 0);
}

TEST(KedoTree, TwoChildRemovalKeepsNodeIdentity) {
    CountingAllocator alloc;
    KedoTree<int, int> tree(&alloc);
    std::vector<Node<int, int>*> nodes;
    for (int k = 1; k <= 15; ++k) nodes.push_back(tree.Insert(k * 10, k));
    Node<int, int>* victim = tree.GetRoot();
    ASSERT_TRUE(victim->GetLeft() && victim->GetRight());
    // With a right child present, the successor is the leftmost node of that subtree. A removal
    // that copied its key and value into the victim's node would keep the order right but leave
    // outside pointers at the wrong object.
    Node<int, int>* successor = victim->Next();
    int victimKey = victim->GetKey();
    victim->AddRef(); // held from outside, like the path search's open heap does
    tree.Remove(victim);
    CheckTree(tree);
    // Every surviving key is still served by the node object that was made for it.
    for (auto* n : nodes) {
        if (n == victim) continue;
        EXPECT_EQ(tree.Find(n->GetKey()), n);
        EXPECT_EQ(n->GetValue(), n->GetKey() * 10);
    }
    EXPECT_EQ(tree.Find(successor->GetKey()), successor);
    // The removed node keeps its own key and value, and has left the tree.
    EXPECT_EQ(victim->GetKey(), victimKey);
    EXPECT_EQ(victim->GetValue(), victimKey * 10);
    EXPECT_FALSE(victim->IsLive());
    EXPECT_FALSE(victim->IsInTree());
    EXPECT_EQ(victim->GetLeft(), nullptr);
    EXPECT_EQ(victim->GetRight(), nullptr);
    EXPECT_EQ(victim->GetParent(), nullptr);
    // Fourteen nodes in the tree plus the held victim; the Release below drops the last reference
    // and frees its block.
    EXPECT_EQ(alloc.live, 15);
    EXPECT_EQ(victim->Release(), 0);
    EXPECT_EQ(alloc.live, 14);
}

TEST(KedoTree, HeldNodeOutlivesRemoveAll) {
    CountingAllocator alloc;
    Tracked::destroyed = 0;
    KedoTree<Tracked, int> tree(&alloc);
    for (int k = 0; k < 10; ++k) tree.Insert(Tracked(k), k);
    // Reset after the inserts, whose temporaries have already added to the count.
    Tracked::destroyed = 0;
    auto* held = tree.Find(4);
    held->AddRef();
    tree.RemoveAll();
    EXPECT_EQ(tree.GetCount(), 0);
    EXPECT_EQ(tree.GetRoot(), nullptr);
    EXPECT_EQ(alloc.live, 1);
    EXPECT_EQ(Tracked::destroyed, 9); // each dropped node destroyed its value
    EXPECT_FALSE(held->IsLive());
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(held->GetKey(), 4);
    EXPECT_EQ(held->GetValue().v, 4);
    EXPECT_EQ(held->Release(), 0);
    EXPECT_EQ(alloc.live, 0);
    EXPECT_EQ(Tracked::destroyed, 10);
}

TEST(KedoTree, KeyOrderFollowsKeySignedness) {
    CountingAllocator alloc;
    KedoTree<int, int> signedTree(&alloc);
    signedTree.Insert(0, 3);
    signedTree.Insert(0, -5);
    EXPECT_EQ(signedTree.GetFirst()->GetKey(), -5);

    KedoTree<int, unsigned int> unsignedTree(&alloc);
    unsignedTree.Insert(0, 3u);
    // 4294967291 is 2^32 - 5, the same 32 bits as -5, yet as an unsigned key it must sort after 3.
    unsignedTree.Insert(0, 4294967291u);
    EXPECT_EQ(unsignedTree.GetFirst()->GetKey(), 3u);
    EXPECT_EQ(unsignedTree.GetFirst()->Next()->GetKey(), 4294967291u);
}

TEST(KedoTree, IteratorVisitsAscendingAndSurvivesRemovalOfCurrent) {
    CountingAllocator alloc;
    KedoTree<int, int> tree(&alloc);
    for (int k : {30, 10, 20, 50, 40}) tree.Insert(k + 1, k);
    std::vector<int> seen;
    for (KedoTree<int, int>::Iterator it(tree); it; it++) seen.push_back(*it);
    EXPECT_EQ(seen, (std::vector<int>{11, 21, 31, 41, 51}));

    for (auto* n = tree.GetFirst(); n;) {
        // Read before Remove, which drops the node's only reference and so frees n.
        auto* next = n->Next();
        // Picks 10, 30 and 50, since 30 % 20 is 10 while 20 and 40 leave 0.
        if (n->GetKey() % 20 == 10) tree.Remove(n);
        n = next;
    }
    EXPECT_EQ(CheckTree(tree), (std::vector<int>{20, 40}));
}

TEST(KedoTree, VisAndSimTreesUseTheirPools) {
    using VisNode = KedoTree<void*, unsigned int>::KedoTreeNode;
    auto* vis = new KedoVisTree<void*, unsigned int>;
    // The same two arguments must return the very allocator the tree takes its nodes from.
    EXPECT_EQ(vis->GetNodeAllocator(), KedoAllocator::GetVisAllocator(32, int(sizeof(VisNode))));
    auto* node = vis->Insert(nullptr, 9);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetAllocatorIndex(), vis->GetNodeAllocator()->GetIndex());
    // Deleting gives the tree object back to its pool: the next one takes the same storage.
    void* storage = vis;
    delete vis;
    auto* again = new KedoVisTree<void*, unsigned int>;
    EXPECT_EQ(static_cast<void*>(again), storage);
    delete again;

    auto* sim = new KedoSimTree<int, int>;
    EXPECT_EQ(sim->GetNodeAllocator(),
              KedoAllocator::GetSimAllocator(32, int(sizeof(KedoTree<int, int>::KedoTreeNode))));
    delete sim;
}

} // namespace
