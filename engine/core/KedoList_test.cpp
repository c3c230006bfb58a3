/*
 * Checks KedoList through its public calls: linking, moving and removing nodes, reference counts,
 * iteration and the pool-backed variants. Order is read along both link chains, because the next
 * and prev pointers are set separately and a wrong one shows in one direction only. The tests with
 * a CountingAllocator also compare its live count with the nodes still held. They declare the
 * allocator before the list, since locals are destroyed in reverse order and the list's destructor
 * still gives nodes back to it.
 */
#include "engine/core/KedoList.h"

#include "engine/core/CountingAllocator_test.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using IntList = KedoList<int>;

std::vector<int> Forward(const IntList& list) {
    std::vector<int> out;
    for (auto* n = list.GetFirst(); n; n = n->GetNext()) out.push_back(n->GetValue());
    return out;
}

std::vector<int> Backward(const IntList& list) {
    std::vector<int> out;
    for (auto* n = list.GetLast(); n; n = n->GetPrev()) out.push_back(n->GetValue());
    return out;
}

TEST(KedoList, AppendOnEmptyMakesFirstAndLast) {
    CountingAllocator alloc;
    IntList list(&alloc);
    // With both ends null, the null last node that Append passes on stays null, so InsertAfter
    // sets mFirst as well as mLast.
    auto* node = list.Append(7);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(list.GetFirst(), node);
    EXPECT_EQ(list.GetLast(), node);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(node->IsLive());
    // The single reference is the list's own, set by the node's constructor; InsertAfter adds
    // none.
    EXPECT_EQ(node->GetRefCount(), 1);
    // Release finds the allocator to free into through this index, kept in the top 8 bits of the
    // node's header.
    EXPECT_EQ(node->GetAllocatorIndex(), alloc.GetIndex());
    EXPECT_EQ(node->GetPrev(), nullptr);
    EXPECT_EQ(node->GetNext(), nullptr);
}

TEST(KedoList, AppendAndPrependKeepLinksBothWays) {
    CountingAllocator alloc;
    IntList list(&alloc);
    list.Append(2);
    list.Append(3);
    list.Prepend(1);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Backward(list), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(alloc.live, 3);
}

// Index 2 and the null node take the same path: null is replaced by the last node, so both give 1,
// 2, 3, 9 and move the last end. Indexes 0 and 1 must leave it alone.
TEST(KedoList, InsertAfterLinksRightBehindTheNode) {
    struct Case {
        int after; // index into {1, 2, 3}; -1 for a null node
        std::vector<int> order;
    } cases[] = {{0, {1, 9, 2, 3}}, {1, {1, 2, 9, 3}}, {2, {1, 2, 3, 9}}, {-1, {1, 2, 3, 9}}};
    for (const Case& c : cases) {
        CountingAllocator alloc;
        IntList list(&alloc);
        std::vector<IntList::KedoListNode*> nodes{list.Append(1), list.Append(2), list.Append(3)};
        auto* node = list.InsertAfter(c.after < 0 ? nullptr : nodes[c.after], 9);
        ASSERT_NE(node, nullptr) << c.after;
        EXPECT_EQ(Forward(list), c.order) << c.after;
        EXPECT_EQ(Backward(list), std::vector<int>(c.order.rbegin(), c.order.rend())) << c.after;
        EXPECT_EQ(list.GetFirst(), nodes[0]) << c.after;
        // Compares two truths: the new node is last exactly when the expected order ends in 9.
        EXPECT_EQ(list.GetLast() == node, c.order.back() == 9) << c.after;
        EXPECT_EQ(list.GetCount(), 4) << c.after;
        EXPECT_EQ(alloc.live, 4) << c.after;
        EXPECT_TRUE(node->IsLive()) << c.after;
        EXPECT_EQ(node->GetRefCount(), 1) << c.after;
        EXPECT_EQ(node->GetAllocatorIndex(), alloc.GetIndex()) << c.after;
    }
}

TEST(KedoList, InsertAfterNullOnEmptyListMakesFirstAndLast) {
    CountingAllocator alloc;
    IntList list(&alloc);
    auto* node = list.InsertAfter(nullptr, 5);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(list.GetFirst(), node);
    EXPECT_EQ(list.GetLast(), node);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(node->GetPrev(), nullptr);
    EXPECT_EQ(node->GetNext(), nullptr);
}

TEST(KedoList, NoNodeStorageLeavesTheListAsItWas) {
    CountingAllocator alloc;
    IntList list(&alloc);
    auto* first = list.Append(1);
    auto* last = list.Append(2);
    // Both allowed blocks are already in use, so the next node request fails.
    alloc.cap = 2;
    // The node is made before any link is changed, so a failure has nothing to undo.
    EXPECT_EQ(list.InsertAfter(first, 9), nullptr);
    EXPECT_EQ(list.InsertAfter(nullptr, 9), nullptr);
    EXPECT_EQ(list.Append(9), nullptr);
    EXPECT_EQ(list.Prepend(9), nullptr);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(Backward(list), (std::vector<int>{2, 1}));
    EXPECT_EQ(list.GetLast(), last);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(KedoList, RemoveFixesCountEndsAndNeighbours) {
    struct Case {
        int removeAt;
        std::vector<int> left;
    } cases[] = {{0, {2, 3}}, {1, {1, 3}}, {2, {1, 2}}};
    for (const Case& c : cases) {
        CountingAllocator alloc;
        IntList list(&alloc);
        std::vector<IntList::KedoListNode*> nodes{list.Append(1), list.Append(2), list.Append(3)};
        // The list must move its ends before the node removes itself, since that clears the node's
        // links and may free it. Removing index 0 moves first to 2, index 2 moves last to 2, and
        // index 1 moves neither.
        list.Remove(nodes[c.removeAt]);
        EXPECT_EQ(list.GetCount(), 2) << c.removeAt;
        EXPECT_EQ(Forward(list), c.left) << c.removeAt;
        EXPECT_EQ(Backward(list), std::vector<int>(c.left.rbegin(), c.left.rend())) << c.removeAt;
        EXPECT_EQ(alloc.live, 2) << c.removeAt;
    }
}

TEST(KedoList, MoveToFrontRelinksTheSameNodeFirst) {
    struct Case {
        int moveAt;
        std::vector<int> order;
    } cases[] = {{0, {1, 2, 3}}, {1, {2, 1, 3}}, {2, {3, 1, 2}}};
    for (const Case& c : cases) {
        CountingAllocator alloc;
        IntList list(&alloc);
        std::vector<IntList::KedoListNode*> nodes{list.Append(1), list.Append(2), list.Append(3)};
        // Index 0 returns early. Index 2 has no next node, so the last end steps back to 2 before
        // 3 is linked ahead of 1.
        list.MoveToFront(nodes[c.moveAt]);
        EXPECT_EQ(list.GetFirst(), nodes[c.moveAt]) << c.moveAt;
        EXPECT_EQ(list.GetCount(), 3) << c.moveAt;
        EXPECT_EQ(Forward(list), c.order) << c.moveAt;
        EXPECT_EQ(Backward(list), std::vector<int>(c.order.rbegin(), c.order.rend())) << c.moveAt;
        // Removing and prepending again would kill the node; a live node shows that only its links
        // changed.
        EXPECT_TRUE(nodes[c.moveAt]->IsLive()) << c.moveAt;
        EXPECT_EQ(nodes[c.moveAt]->GetRefCount(), 1) << c.moveAt;
        EXPECT_EQ(alloc.live, 3) << c.moveAt;
    }
}

TEST(KedoList, RemovingOnlyNodeClearsBothEnds) {
    CountingAllocator alloc;
    IntList list(&alloc);
    list.Remove(list.Append(1));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetLast(), nullptr);
    EXPECT_EQ(alloc.live, 0);
}

TEST(KedoList, RemoveAllFreesNodesButHeldNodeSurvivesDead) {
    CountingAllocator alloc;
    IntList list(&alloc);
    list.Append(1);
    auto* held = list.Append(2);
    list.Append(3);
    // The count is now 2, so RemoveAll's release leaves 1 and the node is unlinked and killed but
    // not destroyed.
    held->AddRef();
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetLast(), nullptr);
    EXPECT_EQ(alloc.live, 1);
    EXPECT_FALSE(held->IsLive());
    // The value is destroyed only when the count reaches 0, so the holder may still read it.
    EXPECT_EQ(held->GetValue(), 2);
    EXPECT_EQ(held->GetNext(), nullptr);
    EXPECT_EQ(held->GetPrev(), nullptr);
    // This drops the last reference and frees the node; held must not be used afterwards.
    EXPECT_EQ(held->Release(), 0);
    EXPECT_EQ(alloc.live, 0);
}

TEST(KedoList, DestructorEmptiesTheList) {
    CountingAllocator alloc;
    {
        IntList list(&alloc);
        for (int i = 0; i < 5; ++i) list.Append(i);
        EXPECT_EQ(alloc.live, 5);
    }
    EXPECT_EQ(alloc.live, 0);
}

TEST(KedoList, IteratorWalksBothWays) {
    CountingAllocator alloc;
    IntList list(&alloc);
    // An iterator takes the first node when it is built, so this one stays at the end even after
    // the appends below until Begin is called.
    IntList::Iterator empty(list);
    EXPECT_FALSE(empty);

    for (int i = 1; i <= 3; ++i) list.Append(i * 10);
    IntList::Iterator it(list);
    std::vector<int> seen;
    for (; it; it++) seen.push_back(*it);
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30}));

    // The loop left the iterator on null, from where neither step operator may be used because
    // both read the current node; Begin starts again from the list.
    it.Begin();
    ASSERT_TRUE(it);
    EXPECT_EQ(*it, 10);
    IntList::Iterator was = it++;
    EXPECT_EQ(*was, 10); // the post-increment gives the iterator as it was
    EXPECT_EQ(*it, 20);
    it--;
    EXPECT_EQ(*it, 10);
    it--; // before the first node
    EXPECT_FALSE(it);
}

TEST(KedoList, VariantsTakeNodesFromTheirPools) {
    int nodeSize = int(sizeof(KedoList<void*>::KedoListNode));
    KedoVisList<void*> vis;
    KedoSimList<void*> sim;
    KedoTempList<void*> temp;
    // One pool per element size serves all three kinds.
    EXPECT_EQ(vis.GetNodeAllocator(), KedoAllocator::GetVisAllocator(32, nodeSize));
    EXPECT_EQ(sim.GetNodeAllocator(), KedoAllocator::GetSimAllocator(32, nodeSize));
    EXPECT_EQ(temp.GetNodeAllocator(), KedoAllocator::GetTempAllocator(32, nodeSize));
    auto* node = vis.Append(nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetAllocatorIndex(), vis.GetNodeAllocator()->GetIndex());

    // A deleted list object goes back to its pool and is the next one handed out.
    auto* list = new KedoSimList<int>;
    // The address is saved now because the list pointer may not be used after the delete.
    void* storage = list;
    // Gives the destructor a node to free. It goes back before the list object does, so the list's
    // block is the last one returned, which matters if both share a pool: with 8-byte pointers and
    // 4-byte ints each takes 32 bytes.
    list->Append(1);
    delete list;
    auto* again = new KedoSimList<int>;
    EXPECT_EQ(static_cast<void*>(again), storage);
    // The reused block must hold a newly constructed list, with nothing left of the old count.
    EXPECT_EQ(again->GetCount(), 0);
    delete again;
}

} // namespace
